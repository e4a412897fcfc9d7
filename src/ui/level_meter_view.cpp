/*
 * Shows a LevelReading as a painted bar beside a text label. LevelBar keeps the last reading and
 * paints a white background, an RMS fill coloured by the advice, a dark peak tick and a dotted
 * mark at kTooLowDbfs. LevelMeterView hands each reading to the bar and changes the label and the
 * tooltip only when their text differs. Clear shows a floor reading with no advice, so the bar is
 * empty and the label says "no audio".
 */
#include "ui/level_meter_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace okris {
namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QColor AdviceColour(LevelAdvice advice) {
    switch (advice) {
        case LevelAdvice::kGood:
            return QColor(0, 160, 0);
        case LevelAdvice::kTooLow:
            return QColor(230, 160, 0);
        case LevelAdvice::kClipping:
            return QColor(210, 0, 0);
        case LevelAdvice::kNone:
            break;
    }
    // kNone, and any value the switch does not list, paints grey.
    return QColor(150, 150, 150);
}

// Share of the bar's width for `dbfs`.
double BarShare(double dbfs) {
    // Linear from kLowestDbfs to 0: -60 gives 0, -30 gives 0.5, 0 gives 1, and -80 is clamped to
    // 0.
    return std::clamp((dbfs - LevelBar::kLowestDbfs) / -LevelBar::kLowestDbfs, 0.0, 1.0);
}

}  // namespace

QString LevelMeterWords(const LevelReading& reading) {
    if (reading.advice == LevelAdvice::kNone) return QStringLiteral("no audio");
    // At or below the floor the level reads "silence"; otherwise it is rounded, -23.4 giving "-23
    // dBFS".
    const QString level = reading.rms_dbfs <= kFloorDbfs
                              ? QStringLiteral("silence")
                              : QStringLiteral("%1 dBFS").arg(std::lround(reading.rms_dbfs));
    return level + QStringLiteral("  ") + FromUtf8(LevelAdviceText(reading.advice));
}

LevelBar::LevelBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("levelBar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize LevelBar::sizeHint() const {
    return {160, 14};
}
QSize LevelBar::minimumSizeHint() const {
    return {60, 10};
}

void LevelBar::Show(const LevelReading& reading) {
    reading_ = reading;
    update();
}

void LevelBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // One pixel off the right and bottom keeps the outline drawn by drawRect inside the widget.
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    painter.fillRect(frame, QColor(255, 255, 255));
    // Without a reading neither fill nor peak tick is drawn; the threshold mark and the outline
    // always are.
    if (reading_.advice != LevelAdvice::kNone) {
        const int width =
            static_cast<int>(std::lround(BarShare(reading_.rms_dbfs) * frame.width()));
        painter.fillRect(QRect(frame.left(), frame.top(), width, frame.height()),
                         AdviceColour(reading_.advice));
        const int peak =
            frame.left() +
            static_cast<int>(std::lround(BarShare(reading_.peak_dbfs) * frame.width()));
        painter.setPen(QPen(QColor(60, 60, 60), 2));
        painter.drawLine(peak, frame.top(), peak, frame.bottom());
    }
    const int too_low =
        frame.left() + static_cast<int>(std::lround(BarShare(kTooLowDbfs) * frame.width()));
    painter.setPen(QPen(QColor(120, 120, 120), 1, Qt::DotLine));
    painter.drawLine(too_low, frame.top(), too_low, frame.bottom());
    painter.setPen(QColor(120, 120, 120));
    painter.drawRect(frame);
}

LevelMeterView::LevelMeterView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("levelMeter"));
    bar_ = new LevelBar(this);
    words_ = new QLabel(this);
    words_->setObjectName(QStringLiteral("levelWords"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(6);
    layout->addWidget(bar_, 1);
    layout->addWidget(words_, 2);
    Clear();
}

void LevelMeterView::Show(const LevelReading& reading) {
    bar_->Show(reading);
    const QString words = LevelMeterWords(reading);
    // Setting the same text again would cost a relayout and a repaint for nothing.
    if (words != words_->text()) words_->setText(words);
    const QString tooltip = FromUtf8(LevelText(reading));
    if (tooltip != toolTip()) setToolTip(tooltip);
}

void LevelMeterView::Clear() {
    // A reading at the floor with kNone: an empty bar, the words "no audio".
    Show(LevelReading{kFloorDbfs, kFloorDbfs, 0, LevelAdvice::kNone});
}

QString LevelMeterView::Words() const {
    return words_->text();
}

}  // namespace okris
