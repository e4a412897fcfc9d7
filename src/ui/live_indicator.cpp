#include "ui/live_indicator.h"

#include <QHBoxLayout>
#include <QLabel>

namespace okris {
namespace {

QColor LightColour(LiveIndicator::Light light) {
    switch (light) {
        case LiveIndicator::Light::Waiting:
            return QColor(230, 160, 0);
        case LiveIndicator::Light::On:
            return QColor(0, 160, 0);
        case LiveIndicator::Light::Trouble:
            return QColor(210, 0, 0);
        case LiveIndicator::Light::Off:
            break;
    }
    return QColor(150, 150, 150);
}

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

LiveIndicator::View LiveIndicatorView(const LiveStatus* status, const std::string& records_text) {
    if (!status) return {LiveIndicator::Light::Off, QStringLiteral("off"), FromUtf8(records_text)};
    return {LiveIndicatorLight(*status), FromUtf8(LiveIndicatorLine(*status)),
            FromUtf8(LiveIndicatorTooltip(*status) + "\n\n" + records_text)};
}

LiveIndicator::LiveIndicator(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("LiveIndicator"));
    light_ = new QLabel(QStringLiteral("\u25cf"), this);  // a filled circle
    light_->setObjectName(QStringLiteral("LiveIndicatorLight"));
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("LiveIndicatorText"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(4);
    layout->addWidget(light_);
    layout->addWidget(text_);
    Show(View{Light::Off, QStringLiteral("off"), QString()});
}

void LiveIndicator::Show(const View& view) {
    if (shown_once_ && view == shown_) return;
    shown_once_ = true;
    if (view.light != shown_.light || !light_->property("light").isValid()) {
        QPalette palette = light_->palette();
        palette.setColor(QPalette::WindowText, LightColour(view.light));
        light_->setPalette(palette);
        light_->setProperty("light", static_cast<int>(view.light));
    }
    text_->setText(view.text);
    setToolTip(view.tooltip);
    shown_ = view;
}

}  // namespace okris
