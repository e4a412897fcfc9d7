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
    std::string caption;    // Option1(i)
    std::string tooltip;    // Option1(i)
    bool selected = false;  // Option1(i) on
    std::string value;      // Text1(i)
    ValueBoxColour colour = ValueBoxColour::Initial;
    std::string unit;  // Label2(i)
};

inline constexpr std::string_view kLabel4Prefix = "HSKP PWR 1 Timestamp: ";
inline constexpr std::string_view kLabel7Prefix = "ACB PC Data 1 Timestamp: ";
inline constexpr std::string_view kLabel9Prefix = "HSKP PWR 2 Timestamp: ";
inline constexpr std::string_view kLabel8Prefix = "ACB PC Data 2 Timestamp: ";

struct DisplayState {
    std::array<ChannelControls, kChannelCount> channels;

    std::string Label3;  // capture time of the shown record
    std::string Label4 = "HSKP PWR 1 Timestamp:";
    std::string Label7 = std::string(kLabel7Prefix);
    std::string Label9 = std::string(kLabel9Prefix);
    std::string Label8 = std::string(kLabel8Prefix);
    std::string Label5;  // time span of the chart
    std::string Label6;  // satellite identification
    std::string Frame1;  // caption naming the selected channel
    std::string Text2;   // record indicator
    std::string Text4;   // status line (UTF-8)

    int HScroll1Value = 1;
    int HScroll1Min = 1;
    int HScroll1Max = 1;  // no records yet: no positions beyond the first to step to

    bool Check1 = true;           // bars (checked) or line
    bool Command1Visible = true;  // snapshot button

    std::vector<std::string> List3;  // chosen files, sorted

    DecodedFrameLog log;  // List5 and Text5

    ChartDescription chart;  // MSChart1
};

// Captions, units and tooltips from the channel table onto the channel controls.
void InitChannelCatalogue(DisplayState& display);

}  // namespace okris
