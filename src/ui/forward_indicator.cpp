#include "ui/forward_indicator.h"

#include <QHBoxLayout>
#include <QLabel>

#include "ui/status_light_dot.h"

namespace okris {
namespace {

// The status bar widens the fixed-size window to fit its widgets: a long line is cut instead,
// and the tooltip has it whole.
constexpr int kLongestTextPx = 300;

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

ForwardIndicator::ForwardIndicator(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ForwardIndicator"));
    light_ = new StatusLightDot(this);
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
    light_->Show(texts.light);
    shown_once_ = true;
    // The whole line stays the label's text (what screen readers read); only the painted part
    // is cut.
    text_->setText(FromUtf8(texts.text));
    setToolTip(FromUtf8(texts.tooltip));
    shown_ = texts;
}

}  // namespace okris
