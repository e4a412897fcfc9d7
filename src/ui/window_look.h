// The window's look, shared by the files that build and show its controls: the fonts the form
// was laid out for, its grey, and the status line's text.
#pragma once

#include <QColor>
#include <QFont>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>

#include <string>

namespace okris {

inline const QColor kWindowGrey(240, 240, 240);

QFont SansFont(qreal points, bool bold = false);
// The boxes were laid out for a narrower sans than today's defaults: values and the record counter
// use a small, semi-condensed face (the family's own condensed one where it has it).
QFont DisplayFont();
// How far the record counter may be narrowed further before its text goes to the tooltip.
inline constexpr int kNarrowestCounterStretch = QFont::ExtraCondensed;
// Columns of the hex dump and the log line up only in a face whose glyphs all advance alike.
QFont FixedFont();

void SetColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour);

// The status line carries paths: UTF-8, cut at the end to the line's width.
void ShowStatusText(QLineEdit& line, const std::string& text);

}  // namespace okris
