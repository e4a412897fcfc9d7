#include "ui/text_fit.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace okris {
namespace {

// QLineEdit's own margin beside its text, fixed in the toolkit.
constexpr int kLineEditHorizontalMargin = 2;

}  // namespace

int TextRoom(const QLineEdit& box) {
    QStyleOptionFrame option;
    option.initFrom(&box);
    option.rect = box.contentsRect();
    option.lineWidth =
        box.hasFrame() ? box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &box) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (box.isReadOnly()) option.state |= QStyle::State_ReadOnly;
    const QRect contents = box.style()->subElementRect(QStyle::SE_LineEditContents, &option, &box);
    const QMargins margins = box.textMargins();
    return contents.width() - margins.left() - margins.right() - 2 * kLineEditHorizontalMargin;
}

int TextWidthUsed(const QFont& font, const QString& text) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return static_cast<int>(std::lround(line.isValid() ? line.naturalTextWidth() : 0.0)) + 1;
}

bool TextFits(const QLineEdit& box, const QFont& font, const QString& text) {
    return TextWidthUsed(font, text) <= TextRoom(box);
}

QFont NarrowedToFit(const QLineEdit& box, QFont font, const QString& text, int min_stretch) {
    const int room = TextRoom(box);
    const int used = TextWidthUsed(font, text);
    if (used <= room) return font;
    const int stretch = font.stretch() > 0 ? font.stretch() : 100;
    // Widths scale about linearly with the stretch; hinting may round a step either way.
    for (int s = std::max(min_stretch, std::min(stretch - 1, stretch * room / used));
         s >= min_stretch; --s) {
        font.setStretch(s);
        if (TextWidthUsed(font, text) <= room) return font;
    }
    font.setStretch(min_stretch);
    return font;
}

void ShowWithTooltipWhenCut(QLineEdit& box, const QString& text) {
    box.setText(text);
    box.setCursorPosition(0);  // a text wider than its box shows its start
    box.setToolTip(TextFits(box, box.font(), text) ? QString() : text);
}

void ShowElidedWithTooltip(QLineEdit& box, const QString& text) {
    const QFontMetrics metrics(box.font());
    // The metrics count advances, the box a laid-out width rounded plus the cursor: narrower
    // until the box takes it whole.
    QString shown = text;
    for (int width = TextRoom(box); !TextFits(box, box.font(), shown); --width) {
        if (width <= 0) {
            shown.clear();  // no room for any of it
            break;
        }
        shown = metrics.elidedText(text, Qt::ElideRight, width);
    }
    box.setText(shown);
    box.setCursorPosition(0);
    box.setToolTip(shown == text ? QString() : text);
}

}  // namespace okris
