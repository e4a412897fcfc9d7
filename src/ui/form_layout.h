// Where every control of the main window and the About box sits, in twips (1/1440 inch) as
// left, top, width, height. At 96 dpi 15 twips make one pixel; the toolkit's device pixel ratio
// scales the pixels on high-dpi screens.
#pragma once

#include <QRect>
#include <QSize>

#include <algorithm>
#include <array>

#include "model/channel_catalogue.h"

namespace okris::form {

struct TwipRect {
    int left, top, width, height;
};

inline constexpr int kTwipsPerPixel = 15;
constexpr int Px(int twips) {
    return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel;
}
inline QRect ToPixels(TwipRect r) {
    return QRect(Px(r.left), Px(r.top), Px(r.width), Px(r.height));
}

// The client area as the form was drawn; the window never gets smaller than this.
inline constexpr QSize kClientAreaPx{Px(10770), Px(10425)};  // 718 x 695

// The tab panel; positions on its pages count from its own top left corner, tab strip included.
inline constexpr TwipRect kTabPanel{120, 120, 10575, 4695};
inline constexpr int kTabStripHeight = 295;

// Tab order of the panel.
enum class Page { Board1 = 0, Board2 = 1, FcCounterRadio = 2, Hexdump = 3 };
constexpr Page PageOf(Tab tab) {
    switch (tab) {
        case Tab::Board1:
            return Page::Board1;
        case Tab::Board2:
            return Page::Board2;
        case Tab::FcCounterRadio:
            break;
    }
    return Page::FcCounterRadio;
}

// One row per channel: option button, value box and unit label at the same top.
inline constexpr QSize kOptionSize{1935, 255};
inline constexpr QSize kValueBoxSize{735, 285};
inline constexpr QSize kUnitLabelSize{375, 255};
inline constexpr int kValueBoxOffset = 2040;  // from the option button's left edge
inline constexpr int kUnitLabelOffset = 2880;
inline constexpr int kRowPitch = 240;
inline constexpr std::array<int, 3> kColumnLefts = {120, 3720, 7200};

// Channels fill a block three to a row, left to right.
struct ChannelBlock {
    Page page;
    ChannelIndex first, last;
    int top;  // of the first row
};
inline constexpr std::array<ChannelBlock, 5> kChannelBlocks = {{
    {Page::Board1, 0, 29, 720},
    {Page::Board1, 30, 39, 3600},
    {Page::Board2, 61, 90, 720},
    {Page::Board2, 91, 100, 3600},
    {Page::FcCounterRadio, 40, 60, 480},
}};

struct ChannelRow {
    Page page;
    TwipRect option, value_box, unit_label;
};
constexpr ChannelRow ChannelRowOf(ChannelIndex channel) {
    for (const ChannelBlock& block : kChannelBlocks) {
        if (channel < block.first || channel > block.last) continue;
        const int n = channel - block.first;
        const int left = kColumnLefts[static_cast<std::size_t>(n % 3)];
        const int top = block.top + (n / 3) * kRowPitch;
        return {block.page,
                {left, top, kOptionSize.width(), kOptionSize.height()},
                {left + kValueBoxOffset, top, kValueBoxSize.width(), kValueBoxSize.height()},
                {left + kUnitLabelOffset, top, kUnitLabelSize.width(), kUnitLabelSize.height()}};
    }
    return {};
}

// On the tab pages.
inline constexpr TwipRect kLabel4{120, 360, 5175, 255};  // Board 1
inline constexpr TwipRect kLabel7{120, 3240, 5175, 255};
inline constexpr TwipRect kLabel9{120, 360, 5295, 255};  // Board 2
inline constexpr TwipRect kLabel8{120, 3240, 5415, 255};
inline constexpr TwipRect kList5{120, 2400, 10335, 2205};  // FC Counter / Radio
inline constexpr TwipRect kText5{120, 480, 10335, 4095};   // Hexdump

// Below the tab panel, on the client area.
inline constexpr TwipRect kLabel5{120, 4920, 5655, 255};
inline constexpr TwipRect kLabel6{5880, 4920, 2415, 255};
inline constexpr TwipRect kLabel3{8400, 4920, 2295, 255};
inline constexpr TwipRect kFrame1{120, 5160, 10575, 4695};
inline constexpr TwipRect kCommand1{120, 9960, 495, 315};
inline constexpr TwipRect kText4{720, 9960, 7575, 285};
inline constexpr TwipRect kText2{8400, 9960, 975, 285};
inline constexpr TwipRect kHScroll1{9480, 9960, 1215, 375};

// Inside Frame1.
inline constexpr TwipRect kMSChart1{120, 240, 10335, 4335};
inline constexpr TwipRect kCheck1{10080, 4320, 375, 255};
inline constexpr TwipRect kCheck2{9690, 4320, 375, 255};  // "T", just left of "B"

// Pixels added to a control placed at a twip rectangle, when the window is larger than drawn.
struct Growth {
    int move_x = 0, move_y = 0, grow_width = 0, grow_height = 0;
};
inline QRect ToPixels(TwipRect r, Growth g) {
    const QRect p = ToPixels(r);
    return QRect(p.x() + g.move_x, p.y() + g.move_y, p.width() + g.grow_width,
                 p.height() + g.grow_height);
}

// Where the controls below the tab panel go in a client area of `client` pixels. The tab panel
// and the captions left of Label3 stay where they are drawn; the chart frame and the chart take
// the extra width and height, the controls right of and below the chart move with it, and the
// status line and the record scroll bar share the extra width. At kClientAreaPx (or smaller)
// every control is where the twip rectangles put it.
struct LowerControlRects {
    QRect label3, frame1, command1, text4, text2, hscroll1;
    QRect ms_chart1, check1, check2;  // inside Frame1
};
inline LowerControlRects LowerControlRectsFor(QSize client) {
    const int dx = std::max(0, client.width() - kClientAreaPx.width());
    const int dy = std::max(0, client.height() - kClientAreaPx.height());
    const int status_share = dx / 2;
    const int scroll_share = dx - status_share;
    return {ToPixels(kLabel3, {dx, 0, 0, 0}),
            ToPixels(kFrame1, {0, 0, dx, dy}),
            ToPixels(kCommand1, {0, dy, 0, 0}),
            ToPixels(kText4, {0, dy, status_share, 0}),
            ToPixels(kText2, {status_share, dy, 0, 0}),
            ToPixels(kHScroll1, {status_share, dy, scroll_share, 0}),
            ToPixels(kMSChart1, {0, 0, dx, dy}),
            ToPixels(kCheck1, {dx, dy, 0, 0}),
            ToPixels(kCheck2, {dx, dy, 0, 0})};
}

// The About box.
inline constexpr QSize kInfoClientAreaPx{Px(8310), Px(5310)};
inline constexpr TwipRect kInfoLabel1{120, 120, 3495, 375};
inline constexpr TwipRect kInfoFrame1{120, 1440, 3375, 615};
inline constexpr TwipRect kInfoLabel2{120, 240, 3135, 255};  // inside the About box's Frame1
inline constexpr TwipRect kInfoLabel11{120, 3840, 8055, 1335};
inline constexpr TwipRect kInfoImage1{3720, 120, 4500, 3585};

}  // namespace okris::form
