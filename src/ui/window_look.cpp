/*
 * Builds the window's fonts from the system's general and fixed faces at set point sizes. It also
 * sets single palette colours on widgets and shows status text cut to fit, with a tooltip.
 */
#include "ui/window_look.h"

#include <QFontDatabase>

#include "ui/text_fit.h"

namespace okris {

QFont SansFont(qreal points, bool bold) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QFont DisplayFont() {
    // 7 points, then a stretch of SemiCondensed, which is 87 percent.
    QFont font = SansFont(7.0);
    font.setStretch(QFont::SemiCondensed);
    return font;
}

// The hints make the matcher pass over a default "monospace" that is not marked monospaced.
QFont FixedFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPointSizeF(8.25);
    return font;
}

void SetColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    // The role is set on a copy of the widget's current palette, so its other roles stay as they
    // were.
    widget->setPalette(palette);
}

void ShowStatusText(QLineEdit& line, const std::string& text) {
    ShowElidedWithTooltip(line,
                          QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace okris
