// The window showing the display state: only controls whose text or state changed are touched.
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>

#include "ui/chart_view.h"
#include "ui/hex_dump_view.h"
#include "ui/log_list_model.h"
#include "ui/main_window.h"
#include "ui/text_fit.h"
#include "ui/window_look.h"
#include "ui/windows1252.h"
#include "window_state/status_line.h"

namespace okris {
namespace {

// Runs `apply` and remembers `now` when the control does not show it yet.
template <typename Apply>
void UpdateIfChanged(std::string& shown, const std::string& now, Apply apply) {
    // shown is updated before apply runs. An equal value returns at once, so an unchanged control
    // gets no widget call and emits no change signal.
    if (shown == now) return;
    shown = now;
    apply(now);
}

}  // namespace

void MainWindow::ShowChart() {
    // Renders from the whole session. ShowDisplayState calls this only when the chart's revision
    // number changes.
    chart_->render(session_);
}

// Each channel's caption, tooltip, value, unit and colour are compared with the copy kept in
// shown_.channels. Only controls whose value differs are set.
void MainWindow::ShowChannels() {
    const DisplayState& d = session_.display;
    for (ChannelIndex i = 0; i < kChannelCount; ++i) {
        const ChannelControls& c = d.channels[static_cast<std::size_t>(i)];
        const ChannelWidgets& w = channels_[static_cast<std::size_t>(i)];
        ShownChannel& s = shown_.channels[static_cast<std::size_t>(i)];
        UpdateIfChanged(s.caption, c.caption,
                        [&](const std::string& t) { w.option->setText(FromWindows1252(t)); });
        UpdateIfChanged(s.tooltip, c.tooltip,
                        [&](const std::string& t) { w.option->setToolTip(FromWindows1252(t)); });
        UpdateIfChanged(s.value, c.value, [&](const std::string& t) {
            // If the value is cut off by the box's width, the full text is also given as a
            // tooltip.
            ShowWithTooltipWhenCut(*w.value_box, FromWindows1252(t));
        });
        UpdateIfChanged(s.unit, c.unit,
                        [&](const std::string& t) { w.unit_label->setText(FromWindows1252(t)); });
        // The colour is compared as an int and used as the index into value_box_palettes_, which
        // BuildTabs filled in ValueBoxColour order.
        const int colour = static_cast<int>(c.colour);
        if (s.colour != colour) {
            s.colour = colour;
            w.value_box->setPalette(value_box_palettes_[static_cast<std::size_t>(colour)]);
        }
    }
    // Buttons turned off first: an exclusive group refuses to turn its checked button off.
    for (ChannelIndex i = 0; i < kChannelCount; ++i) {
        // Skips buttons that should stay checked and buttons that are already off. Only a checked,
        // unselected button has exclusivity lifted for the moment it is unchecked.
        QRadioButton* option = channels_[static_cast<std::size_t>(i)].option;
        if (d.channels[static_cast<std::size_t>(i)].selected || !option->isChecked()) continue;
        option_group_->setExclusive(false);
        option->setChecked(false);
        option_group_->setExclusive(true);
    }
    // Checking a button in the exclusive group unchecks the others. If channels 2 and 5 were both
    // selected, channel 5 would end up checked. setChecked does not emit clicked, so
    // OnOptionClicked is not called.
    for (ChannelIndex i = 0; i < kChannelCount; ++i) {
        QRadioButton* option = channels_[static_cast<std::size_t>(i)].option;
        if (d.channels[static_cast<std::size_t>(i)].selected && !option->isChecked())
            option->setChecked(true);
    }
}

// Shows the channels first, then the labels, frame caption, counter and status line, then syncs
// the scroll bar and check boxes with signals blocked, then the snapshot button, the log and hex
// views, and last the chart when its revision changed.
void MainWindow::ShowDisplayState() {
    const DisplayState& d = session_.display;
    ShowChannels();
    // Builds the setter that UpdateIfChanged applies for a given label.
    auto label = [](QLabel* l) {
        return [l](const std::string& t) { l->setText(FromWindows1252(t)); };
    };
    UpdateIfChanged(shown_.reception_time, d.reception_time, label(reception_time_label_));
    UpdateIfChanged(shown_.pwr1_time_caption, d.pwr1_time_caption, label(pwr1_time_label_));
    UpdateIfChanged(shown_.chart_time_span, d.chart_time_span, label(chart_time_span_label_));
    UpdateIfChanged(shown_.satellite_identification, d.satellite_identification,
                    label(identification_label_));
    UpdateIfChanged(shown_.acb1_time_caption, d.acb1_time_caption, label(acb1_time_label_));
    UpdateIfChanged(shown_.acb2_time_caption, d.acb2_time_caption, label(acb2_time_label_));
    UpdateIfChanged(shown_.pwr2_time_caption, d.pwr2_time_caption, label(pwr2_time_label_));
    UpdateIfChanged(shown_.chart_caption, d.chart_caption,
                    [this](const std::string& t) { chart_frame_->setTitle(FromWindows1252(t)); });
    // The font is first narrowed, down to kNarrowestCounterStretch, to fit the whole count. A
    // tooltip is added only if the text is still cut.
    UpdateIfChanged(shown_.record_counter, d.record_counter, [this](const std::string& t) {
        const QString text = FromWindows1252(t);
        record_counter_->setFont(
            NarrowedToFit(*record_counter_, DisplayFont(), text, kNarrowestCounterStretch));
        ShowWithTooltipWhenCut(*record_counter_, text);
    });
    // The status line, the merge progress (empty when nothing is merging) and the commands'
    // refusal are compared as one composed string. A change in any of them shows the text again.
    UpdateIfChanged(
        shown_.status_line,
        StatusLineText(session_.display.status_line,
                       merging_ ? merging_->ProgressText() : std::string(), commands_.Refusal()),
        [this](const std::string& t) { ShowStatusText(*status_line_, t); });
    {
        // Setting the range may move the bar; that is no user's move.
        const QSignalBlocker block(record_scroll_bar_);
        // The range is set before the value, so the new position is not clamped to the old range.
        // With an old range of 0 to 10 and a new position of 50, setting the value first would
        // leave 10.
        record_scroll_bar_->setRange(d.first_record_position, d.last_record_position);
        record_scroll_bar_->setValue(d.record_position);
    }
    // Changed only when it differs. The blocker keeps the toggle signals from firing while it is
    // set.
    if (chart_style_box_->isChecked() != d.chart_as_bars) {
        const QSignalBlocker block(chart_style_box_);
        chart_style_box_->setChecked(d.chart_as_bars);
    }
    if (chart_axis_box_->isChecked() != (d.chart_axis == ChartAxis::Time)) {
        const QSignalBlocker block(chart_axis_box_);
        chart_axis_box_->setChecked(d.chart_axis == ChartAxis::Time);
    }
    // The bool is compared as an int with the int kept in shown_.
    if (shown_.command1_visible != static_cast<int>(d.snapshot_button_visible)) {
        shown_.command1_visible = d.snapshot_button_visible;
        snapshot_button_->setVisible(d.snapshot_button_visible);
    }
    // The log and hex views are refreshed every time, not compared first.
    log_model_->Refresh();
    hex_dump_->Refresh();
    if (shown_.chart_revision != d.chart.revision) {
        shown_.chart_revision = d.chart.revision;
        ShowChart();
    }
}

}  // namespace okris
