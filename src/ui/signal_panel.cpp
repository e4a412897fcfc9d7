/*
 * Stacks the level meter above the waterfall, which takes all spare height. Show hands each view
 * its data from the monitor (the waterfall also gets the modem for its marks and a count of rows
 * added); Clear empties both views.
 */
#include "ui/signal_panel.h"

#include <QVBoxLayout>

#include "signal_monitor/signal_monitor.h"
#include "ui/level_meter_view.h"
#include "ui/waterfall_view.h"

namespace okris {

SignalPanel::SignalPanel(QWidget* parent)
    : QWidget(parent), level_(new LevelMeterView(this)), waterfall_(new WaterfallView(this)) {
    setObjectName(QStringLiteral("signalPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(level_);
    layout->addWidget(waterfall_, 1);
}

void SignalPanel::Show(const SignalMonitor& monitor, audio::Modem modem) {
    level_->Show(monitor.Level());
    waterfall_->ShowMarks(modem);
    // The marks are set before the rows, so rows drawn in this call already carry this modem's
    // marks.
    waterfall_->Show(monitor.WaterfallRows(), monitor.RowsAdded());
}

void SignalPanel::Clear() {
    level_->Clear();
    waterfall_->Clear();
}

}  // namespace okris
