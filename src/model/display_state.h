// What the main window shows, as plain data. The core writes it; the window renders it and the
// exports read it back, so what is exported is what is shown. Member names are the window's
// control names. Texts are Windows-1252, except the status line, which carries paths and is UTF-8.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "model/channel_catalogue.h"
#include "model/chart_description.h"
#include "model/decoded_frame_log.h"

namespace okris {

enum class ValueBoxColour {
    Initial,      // 240, 240, 240 until the first selection
    NotSelected,  // 255, 255, 255
    Selected,     // 255, 255, 192
};

struct ChannelControls {
    std::string caption;    // the channel's option button
    std::string tooltip;    // the option button's tooltip
    bool selected = false;  // the option button on
    std::string value;      // the value box
    ValueBoxColour colour = ValueBoxColour::Initial;
    std::string unit;  // the unit label
};

inline constexpr std::string_view kPwr1TimeCaptionPrefix = "HSKP PWR 1 Timestamp: ";
inline constexpr std::string_view kAcb1TimeCaptionPrefix = "ACB PC Data 1 Timestamp: ";
inline constexpr std::string_view kPwr2TimeCaptionPrefix = "HSKP PWR 2 Timestamp: ";
inline constexpr std::string_view kAcb2TimeCaptionPrefix = "ACB PC Data 2 Timestamp: ";

struct DisplayState {
    std::array<ChannelControls, kChannelCount> channels;

    std::string reception_time;  // capture time of the shown record
    std::string pwr1_time_caption = "HSKP PWR 1 Timestamp:";
    std::string acb1_time_caption = std::string(kAcb1TimeCaptionPrefix);
    std::string pwr2_time_caption = std::string(kPwr2TimeCaptionPrefix);
    std::string acb2_time_caption = std::string(kAcb2TimeCaptionPrefix);
    std::string chart_time_span;           // time span of the chart
    std::string satellite_identification;  // satellite identification
    std::string chart_caption;             // caption naming the selected channel
    std::string record_counter;            // record indicator
    std::string status_line;               // status line (UTF-8)

    int record_position = 1;
    int first_record_position = 1;
    int last_record_position = 1;  // no records yet: no positions beyond the first to step to

    bool chart_as_bars = true;                  // bars (checked) or line
    ChartAxis chart_axis = ChartAxis::Records;  // the "T" box: records or reception time
    TimeRange chart_range;                      // the chart's range; unbounded: all records
    SatelliteSelection chart_satellites;        // the satellites the time axis shows
    bool snapshot_button_visible = true;        // snapshot button

    std::vector<std::string> chosen_files;  // chosen files, sorted

    DecodedFrameLog log;  // the log list and the hex dump

    ChartDescription chart;
};

// Captions, units and tooltips from the channel table onto the channel controls.
void InitChannelCatalogue(DisplayState& display);

}  // namespace okris
