// Channel selection and record browsing over the display state.
#pragma once

#include <cstdint>

#include "model/session.h"
#include "model/ui_host.h"

namespace okris {

// "#<scroll position> / <RecordCount>" and the scroll range. With no records the range is held
// at 1..1 rather than reversed.
void RefreshRecordIndicator(Session& session);

// The click handler of channel `index`'s option button: caption, colours, indicator, then the chart
// (a magnetometer triple when Shift or the right button was freshly pressed). With Ctrl down and a
// chart with records drawn, the channel is added to that chart instead (AddChartChannel; Ctrl
// outweighs Shift) and the selection stays as it was.
void SelectChannel(Session& session, ChannelIndex index, UiHost& host);

// A click on channel `index`'s option button: the button turns on and the handler runs, also when
// it was on.
void ClickChannelOption(Session& session, ChannelIndex index, UiHost& host);
// Selecting that option button by code: the handler runs only when the button was not on yet, and
// Ctrl adds nothing then.
void SetChannelOptionOn(Session& session, ChannelIndex index, UiHost& host);

// The change handler of the record scroll bar: shows the record under the scroll bar.
void ShowCurrentRecord(Session& session);
// Moves the scroll bar (clamped to its range) and shows the record there.
void ScrollTo(Session& session, std::int64_t position);

// Writes record n into the value boxes and the five timestamp labels. A number past the last
// record shows an empty record; one below 1 changes nothing.
void ShowRecord(Session& session, std::int64_t n);

// Click on the chart-style box (already in its new state): the single-channel chart of the selected
// channel, with the channels added to it when one was drawn.
void ToggleChartStyle(Session& session, bool bars);

// After live records arrived, `shown` of them shown before: the scroll bar follows the newest
// record when it was on the last one shown (or none was), and the chart takes them in. With no
// option button on yet, channel 5's comes on, as after a file; no key counts, no one clicked.
void ShowArrivedRecords(Session& session, std::int64_t shown);

// After each file a reader has read: channel 5's handler, then its button by code, then the record.
// Shift and the right button count as on a click; Ctrl (held for a shortcut) adds nothing: a new
// file starts the chart over.
void FinishFileLoad(Session& session, UiHost& host);

// The chart FinishFileLoad draws when no key is held, as far as its data goes (kind, channel,
// axis, range, the records in the store now): what a view may read ahead while a file merges.
ChartDescription ChartAfterFileLoad(const Session& session);

}  // namespace okris
