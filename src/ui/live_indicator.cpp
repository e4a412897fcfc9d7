/*
 * Shows a LiveStatus as a coloured dot and a label, with the details in the tooltip.
 * LiveIndicatorView turns an optional status and the records text into a View, which reads "off"
 * when there is no status, and Show applies a View unless it equals the one already shown.
 */
#include "ui/live_indicator.h"

#include <QHBoxLayout>
#include <QLabel>

#include "ui/status_light_dot.h"

namespace okris {
namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

LiveIndicator::View LiveIndicatorView(const LiveStatus* status, const std::string& records_text) {
    // No status: the light is off, the label says "off", and the tooltip holds only the records
    // text.
    if (!status) return {LiveIndicator::Light::Off, QStringLiteral("off"), FromUtf8(records_text)};
    // The tooltip is the status text, a blank line, then the records text.
    return {LiveIndicatorLight(*status), FromUtf8(LiveIndicatorLine(*status)),
            FromUtf8(LiveIndicatorTooltip(*status) + "\n\n" + records_text)};
}

LiveIndicator::LiveIndicator(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("LiveIndicator"));
    light_ = new StatusLightDot(this);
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
    // shown_once_ makes the first call apply even a view equal to the default shown_.
    if (shown_once_ && view == shown_) return;
    shown_once_ = true;
    light_->Show(view.light);
    text_->setText(view.text);
    setToolTip(view.tooltip);
    shown_ = view;
}

}  // namespace okris
