#include "model/record_browser.h"

#include <algorithm>
#include <limits>

#include "model/channel_chart.h"
#include "model/display_forms.h"

namespace okris {

void RefreshRecordIndicator(Session& session) {
    DisplayState& d = session.display;
    const std::int64_t count = session.store.RecordCount();
    d.last_record_position = static_cast<int>(
        std::clamp<std::int64_t>(count, d.first_record_position, std::numeric_limits<int>::max()));
    // A smaller range pulls the scroll bar back; the indicator names where it ends up.
    d.record_position = std::min(d.record_position, d.last_record_position);
    d.record_counter =
        "#" + std::to_string(d.record_position) + " / " + session.store.RecordCountText();
}

namespace {

// Shown first, before any click: Battery 1 Volt.
constexpr ChannelIndex kFirstShownChannel = 5;

// Whether Ctrl on an option button may add its channel to the chart: on a click (code selecting a
// button, as a file load does, starts over even while Ctrl is held for its shortcut).
enum class Origin { Click, Code };

// A chart with rows to add a series to; Ctrl+click without one is a plain click.
bool ChartToAddTo(const ChartDescription& chart) {
    return chart.kind != ChartKind::None && chart.row_count > 0;
}

void Select(Session& session, ChannelIndex index, UiHost& host, Origin origin) {
    DisplayState& d = session.display;
    if (!IsValidChannel(index)) {
        session.workspace.SelectedChannel = index;
        return;
    }
    // Both keys are queried every time: each query also clears that key's "pressed since" bit.
    // Ctrl counts while it is down; it is asked only when it could matter.
    constexpr std::int16_t kFreshlyPressed = -32767;
    const std::int16_t shift = host.QueryKeyState(ChartKey::Shift);
    const std::int16_t right = host.QueryKeyState(ChartKey::RightButton);
    if (origin == Origin::Click && ChartToAddTo(d.chart) &&
        IsValidChannel(session.workspace.SelectedChannel) &&
        host.QueryKeyState(ChartKey::Control) < 0) {
        // The selection stays with the first channel: its button goes back on.
        d.channels[static_cast<std::size_t>(index)].selected =
            index == session.workspace.SelectedChannel;
        d.channels[static_cast<std::size_t>(session.workspace.SelectedChannel)].selected = true;
        AddChartChannel(session, index);
        return;
    }

    session.workspace.SelectedChannel = index;
    ChannelControls& chosen = d.channels[static_cast<std::size_t>(index)];
    d.chart_caption =
        chosen.unit.empty() ? chosen.caption : chosen.caption + " (" + chosen.unit + ")";
    for (ChannelIndex i = 0; i < kChannelCount; ++i) {
        if (i == index) continue;
        d.channels[static_cast<std::size_t>(i)].colour = ValueBoxColour::NotSelected;
        d.channels[static_cast<std::size_t>(i)].selected = false;
    }
    RefreshRecordIndicator(session);
    chosen.colour = ValueBoxColour::Selected;

    if (shift == kFreshlyPressed || right == kFreshlyPressed) {
        const ChannelIndex first = TripleStart(index);
        if (first >= 0) DrawTripleChart(session, first, first + 1, first + 2);
    } else {
        DrawChannelChart(session, index);
    }
}

}  // namespace

void SelectChannel(Session& session, ChannelIndex index, UiHost& host) {
    Select(session, index, host, Origin::Click);
}

void ClickChannelOption(Session& session, ChannelIndex index, UiHost& host) {
    if (!IsValidChannel(index)) return;
    session.display.channels[static_cast<std::size_t>(index)].selected = true;
    SelectChannel(session, index, host);
}

void SetChannelOptionOn(Session& session, ChannelIndex index, UiHost& host) {
    if (!IsValidChannel(index)) return;
    ChannelControls& c = session.display.channels[static_cast<std::size_t>(index)];
    if (c.selected) return;
    c.selected = true;
    Select(session, index, host, Origin::Code);
}

void ShowRecord(Session& session, std::int64_t n) {
    if (n < 1) return;
    // Past the last record the boxes show a fresh record: zeros and empty texts.
    const TelemetryRecord r = session.store.Find(n).value_or(TelemetryRecord{});
    DisplayState& d = session.display;
    for (ChannelIndex i = 0; i < kChannelCount; ++i) {
        std::string& text = d.channels[static_cast<std::size_t>(i)].value;
        text.clear();
        const double v = r.Values[static_cast<std::size_t>(i)];
        if (DisplayFormOf(i) == DisplayForm::Fixed)
            AppendFixed(text, v, session.decimal_separator);
        else
            AppendGeneral(text, v, session.decimal_separator);
    }
    d.reception_time = r.CaptureTime.str();
    auto label = [](std::string& out, std::string_view prefix, const OnboardTime& t) {
        out.assign(prefix);
        t.AppendText(out);
    };
    label(d.pwr1_time_caption, kPwr1TimeCaptionPrefix, r.PwrTime1);
    label(d.acb1_time_caption, kAcb1TimeCaptionPrefix, r.AcbTime1);
    label(d.pwr2_time_caption, kPwr2TimeCaptionPrefix, r.PwrTime2);
    label(d.acb2_time_caption, kAcb2TimeCaptionPrefix, r.AcbTime2);
}

void ShowCurrentRecord(Session& session) {
    // Every channel refreshes the indicator; stopping at channel 50 left a stale record number.
    if (IsValidChannel(session.workspace.SelectedChannel)) RefreshRecordIndicator(session);
    ShowRecord(session, session.display.record_position);
}

void ScrollTo(Session& session, std::int64_t position) {
    DisplayState& d = session.display;
    d.record_position = static_cast<int>(
        std::clamp<std::int64_t>(position, d.first_record_position, d.last_record_position));
    ShowCurrentRecord(session);
}

void ToggleChartStyle(Session& session, bool bars) {
    session.display.chart_as_bars = bars;
    // Channels added to a single-channel chart stay; a triple gives way to the selected channel.
    if (session.display.chart.kind == ChartKind::SingleChannel)
        RedrawChart(session);
    else
        DrawChannelChart(session, session.workspace.SelectedChannel);
}

void ShowArrivedRecords(Session& session, std::int64_t shown) {
    DisplayState& d = session.display;
    const bool on_last = shown == 0 || d.record_position >= shown;
    RefreshRecordIndicator(session);
    if (on_last) ScrollTo(session, session.store.RecordCount());
    const bool none_on = std::none_of(d.channels.begin(), d.channels.end(),
                                      [](const ChannelControls& c) { return c.selected; });
    if (!none_on) return RedrawChart(session);
    UiHost no_keys;
    SetChannelOptionOn(session, kFirstShownChannel, no_keys);
}

void FinishFileLoad(Session& session, UiHost& host) {
    Select(session, kFirstShownChannel, host, Origin::Code);
    SetChannelOptionOn(session, kFirstShownChannel, host);
    ShowCurrentRecord(session);
}

ChartDescription ChartAfterFileLoad(const Session& session) {
    ChartDescription chart;
    chart.kind = ChartKind::SingleChannel;
    chart.row_count = session.store.RecordCount();
    chart.axis = session.display.chart_axis;
    chart.range = session.display.chart_range;
    chart.series_count = 1;
    chart.series[0].channel = kFirstShownChannel;
    return chart;
}

}  // namespace okris
