// Texts in boxes narrower than the texts can get: the room a line edit gives its text, the
// narrowest readable font for a text, and the whole text as a tooltip where it is cut.
#pragma once

#include <QFont>
#include <QString>

class QLineEdit;

namespace okris {

// Pixels a line edit's text may take before the box scrolls it: the contents rectangle the style
// leaves inside the frame, less the text margins and the two pixels QLineEdit keeps on each side.
int TextRoom(const QLineEdit& box);

// Pixels the box lays `text` out in with `font`, counted as QLineEdit does when it decides to
// scroll: the natural width rounded, plus one for the cursor.
int TextWidthUsed(const QFont& font, const QString& text);

bool TextFits(const QLineEdit& box, const QFont& font, const QString& text);

// `font` horizontally narrowed, no further than `min_stretch` percent, until `text` fits the box.
// The font matcher takes a family's own condensed face where it has one, else scales the glyphs.
QFont NarrowedToFit(const QLineEdit& box, QFont font, const QString& text, int min_stretch);

// Shows `text`; a text the box cannot show whole goes into its tooltip, any other clears it.
void ShowWithTooltipWhenCut(QLineEdit& box, const QString& text);

// Shows as much of `text` as the box holds, cut at the end with an ellipsis; a text cut so goes
// whole into the tooltip, any other clears it.
void ShowElidedWithTooltip(QLineEdit& box, const QString& text);

}  // namespace okris
