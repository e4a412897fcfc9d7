#include "ui/forward_indicator.h"

#include <QHBoxLayout>
#include <QLabel>

namespace okris {
namespace {

// The status bar widens the fixed-size window to fit its widgets: a long line is cut instead,
// and the tooltip has it whole.
constexpr int kLongestTextPx = 300;

QColor LightColour(ForwardLight light) {
    switch (light) {
        case ForwardLight::Busy:
            return QColor(230, 160, 0);
        case ForwardLight::Ok:
            return QColor(0, 160, 0);
        case ForwardLight::Trouble:
            return QColor(210, 0, 0);
        case ForwardLight::Off:
            break;
    }
    return QColor(150, 150, 150);
}

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

ForwardIndicator::ForwardIndicator(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ForwardIndicator"));
    light_ = new QLabel(QStringLiteral("\u25cf"), this);  // a filled circle
    light_->setObjectName(QStringLiteral("ForwardIndicatorLight"));
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("ForwardIndicatorText"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(4);
    layout->addWidget(light_);
    layout->addWidget(text_);
    text_->setMaximumWidth(kLongestTextPx);
    Show(ForwardIndicatorTextsOf({}));
}

void ForwardIndicator::Show(const ForwardIndicatorTexts& texts) {
    if (shown_once_ && texts == shown_) return;
    if (!shown_once_ || texts.light != shown_.light) {
        QPalette palette = light_->palette();
        palette.setColor(QPalette::WindowText, LightColour(texts.light));
        light_->setPalette(palette);
        light_->setProperty("light", static_cast<int>(texts.light));
    }
    shown_once_ = true;
    // The whole line stays the label's text (what screen readers read); only the painted part
    // is cut.
    text_->setText(FromUtf8(texts.text));
    setToolTip(FromUtf8(texts.tooltip));
    shown_ = texts;
}

}  // namespace okris
