// The 101 telemetry channels: what the user sees (caption, unit, tab, display form) and where each
// value sits in the beacon. Decoder, window and exports all read this one table.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace okris {

using ChannelIndex = int;
// Sizes kChannels and the per-channel arrays built from it, such as the decoder table, the span
// DecodeChannels fills and BeaconContent::raw. Valid indexes run 0 to 100, which IsValidChannel
// tests.
inline constexpr int kChannelCount = 101;

// In table order the tabs hold channels 0 to 39 (Board1), 40 to 60 (FcCounterRadio) and 61 to 100
// (Board2).
enum class Tab { Board1, FcCounterRadio, Board2 };
// The table marks channels 30 to 35 and 40 to 60 General and every other channel Fixed. That
// includes the Board2 magnetometer rows 91 to 96, although their Board1 counterparts 30 to 35 are
// General.
enum class DisplayForm { Fixed, General };
// How many bytes a field takes and how they are read. UInt8 is one unsigned byte, 0 to 255. Int16
// is two bytes, big-endian two's complement, -32768 to 32767. UInt32 is four bytes, big-endian
// unsigned, so bytes 80 00 00 00 give 2147483648 rather than a negative number.
enum class FieldWidth { UInt8, Int16, UInt32 };
// What ScaledValue does with the raw number: None leaves it as it is, Multiply multiplies it by
// factor, and Divide divides it by factor.
enum class Scaling { None, Multiply, Divide };

// Where one channel's value lies in the frame and how its raw number becomes the shown value. The
// decoders copy it as a compile-time constant, so width selects the read at compile time.
struct FrameField {
    // Every field in the table lies within cells 28 to 228; the UInt32 at 224 covers 224 to 227.
    // That is inside the beacon's cells 8 to 263, which BeaconCells maps by subtracting 8.
    int first_cell;  // FrameBuffer cell of the first (most significant) byte
    // Together with first_cell, this fixes the field's last cell: first_cell plus 0, 1 or 3.
    FieldWidth width;
    // Applied by ScaledValue after the raw read, always in double arithmetic.
    Scaling scaling;
    // Ignored for Scaling::None, where every row stores 1.0. Example: Int16 bytes FF 00 read as
    // -256, and dividing by 256.0 gives -1.0.
    double factor;  // multiplier or divisor, as the scaling says
};

// One row of kChannels. Its position in the table is its ChannelIndex, as the trailing comment of
// each row shows, and DecodeChannels returns values in this order.
struct Channel {
    // Captions repeat across tabs, for example "Solar 1/2 Volt" at 0 and 61, and "Batt 1 Temp" at
    // 12 and 23. A caption alone therefore does not identify a channel.
    std::string_view caption;
    // Empty for channels with no unit, such as the counters and the magnetometer axes.
    std::string_view unit;  // Windows-1252 text, like every text the core holds
    // The tab the channel is listed under; TabCaption gives its caption.
    Tab tab;
    DisplayForm form;
    FrameField field;
};

// "°C" in Windows-1252: one byte per character, so report columns line up in bytes.
inline constexpr std::string_view kDegreesCelsius =
    "\xB0"
    "C";

// The tooltip text that goes with HasTripleTooltip, which accepts channels 30 to 35 and 91 to 96.
inline constexpr std::string_view kTripleTooltip =
    "If you press Shift and Click you can see XYZ-Graphs";

// clang-format off
inline constexpr std::array<Channel, kChannelCount> kChannels = {{
    {"Solar 1/2 Volt", "V", Tab::Board1, DisplayForm::Fixed, {28, FieldWidth::Int16, Scaling::Multiply, 0.0043988}},  // 0
    {"Solar 3/4 Volt", "V", Tab::Board1, DisplayForm::Fixed, {30, FieldWidth::Int16, Scaling::Multiply, 0.0043988}},  // 1
    {"Solar 5/6 Volt", "V", Tab::Board1, DisplayForm::Fixed, {32, FieldWidth::Int16, Scaling::Multiply, 0.0043988}},  // 2
    {"SA ShortCirc Curr", "mA", Tab::Board1, DisplayForm::Fixed, {34, FieldWidth::Int16, Scaling::Multiply, 333.333}},  // 3
    {"Battery 2 Volt", "V", Tab::Board1, DisplayForm::Fixed, {36, FieldWidth::Int16, Scaling::Multiply, 0.0043988}},  // 4
    {"Battery 1 Volt", "V", Tab::Board1, DisplayForm::Fixed, {38, FieldWidth::Int16, Scaling::Multiply, 0.0043988}},  // 5
    {"Reg SA Volt 1", "V", Tab::Board1, DisplayForm::Fixed, {40, FieldWidth::Int16, Scaling::Multiply, 0.0043988}},  // 6
    {"Reg SA Volt 2", "V", Tab::Board1, DisplayForm::Fixed, {42, FieldWidth::Int16, Scaling::Multiply, 0.0043988}},  // 7
    {"Reg SA Volt 3", "V", Tab::Board1, DisplayForm::Fixed, {44, FieldWidth::Int16, Scaling::Multiply, 0.0043988}},  // 8
    {"Bus Curr 1", "mA", Tab::Board1, DisplayForm::Fixed, {46, FieldWidth::Int16, Scaling::None, 1.0}},  // 9
    {"Bus Curr 2", "mA", Tab::Board1, DisplayForm::Fixed, {48, FieldWidth::Int16, Scaling::None, 1.0}},  // 10
    {"Batt 1 Avg Curr", "mA", Tab::Board1, DisplayForm::Fixed, {50, FieldWidth::Int16, Scaling::Multiply, 0.065104167}},  // 11
    {"Batt 1 Temp", kDegreesCelsius, Tab::Board1, DisplayForm::Fixed, {52, FieldWidth::Int16, Scaling::Divide, 256.0}},  // 12
    {"Batt 1 Volt", "V", Tab::Board1, DisplayForm::Fixed, {54, FieldWidth::Int16, Scaling::Multiply, 0.0001525}},  // 13
    {"Batt 1 Curr", "mA", Tab::Board1, DisplayForm::Fixed, {56, FieldWidth::Int16, Scaling::Multiply, 0.065104167}},  // 14
    {"Batt 1 Acc Curr", "mA", Tab::Board1, DisplayForm::Fixed, {58, FieldWidth::Int16, Scaling::Multiply, 0.065104167}},  // 15
    {"Batt 2 Avg Curr", "mA", Tab::Board1, DisplayForm::Fixed, {60, FieldWidth::Int16, Scaling::Multiply, 0.065104167}},  // 16
    {"Batt 2 Temp", kDegreesCelsius, Tab::Board1, DisplayForm::Fixed, {62, FieldWidth::Int16, Scaling::Divide, 256.0}},  // 17
    {"Batt 2 Volt", "V", Tab::Board1, DisplayForm::Fixed, {64, FieldWidth::Int16, Scaling::Multiply, 0.0001525}},  // 18
    {"Batt 2 Curr", "mA", Tab::Board1, DisplayForm::Fixed, {66, FieldWidth::Int16, Scaling::Multiply, 0.065104167}},  // 19
    {"Batt 2 Acc Curr", "mA", Tab::Board1, DisplayForm::Fixed, {68, FieldWidth::Int16, Scaling::Multiply, 0.065104167}},  // 20
    {"Bus Voltage", "V", Tab::Board1, DisplayForm::Fixed, {70, FieldWidth::Int16, Scaling::Multiply, 0.00527859}},  // 21
    {"IDPU Temp", kDegreesCelsius, Tab::Board1, DisplayForm::Fixed, {72, FieldWidth::Int16, Scaling::Divide, 256.0}},  // 22
    {"Batt 1 Temp", kDegreesCelsius, Tab::Board1, DisplayForm::Fixed, {74, FieldWidth::Int16, Scaling::Divide, 256.0}},  // 23
    {"Batt2 Temp", kDegreesCelsius, Tab::Board1, DisplayForm::Fixed, {76, FieldWidth::Int16, Scaling::Divide, 256.0}},  // 24
    {"Batt 3 Temp", kDegreesCelsius, Tab::Board1, DisplayForm::Fixed, {78, FieldWidth::Int16, Scaling::Divide, 256.0}},  // 25
    {"Batt 1 RARC Curr", "mA", Tab::Board1, DisplayForm::Fixed, {80, FieldWidth::UInt8, Scaling::None, 1.0}},  // 26
    {"Batt 1 RSRC Curr", "mA", Tab::Board1, DisplayForm::Fixed, {81, FieldWidth::UInt8, Scaling::None, 1.0}},  // 27
    {"Batt 2 RARC Curr", "mA", Tab::Board1, DisplayForm::Fixed, {82, FieldWidth::UInt8, Scaling::None, 1.0}},  // 28
    {"Batt 2 RSRC Curr", "mA", Tab::Board1, DisplayForm::Fixed, {83, FieldWidth::UInt8, Scaling::None, 1.0}},  // 29
    {"ACB MRM X", "", Tab::Board1, DisplayForm::General, {152, FieldWidth::Int16, Scaling::None, 1.0}},  // 30
    {"ACB MRM Y", "", Tab::Board1, DisplayForm::General, {154, FieldWidth::Int16, Scaling::None, 1.0}},  // 31
    {"ACB MRM Z", "", Tab::Board1, DisplayForm::General, {156, FieldWidth::Int16, Scaling::None, 1.0}},  // 32
    {"IDPU MRM X", "", Tab::Board1, DisplayForm::General, {158, FieldWidth::Int16, Scaling::None, 1.0}},  // 33
    {"IDPU MRM Y", "", Tab::Board1, DisplayForm::General, {160, FieldWidth::Int16, Scaling::None, 1.0}},  // 34
    {"IDPU MRM Z", "", Tab::Board1, DisplayForm::General, {162, FieldWidth::Int16, Scaling::None, 1.0}},  // 35
    {"SP -Y Temp", kDegreesCelsius, Tab::Board1, DisplayForm::Fixed, {164, FieldWidth::Int16, Scaling::Divide, 256.0}},  // 36
    {"SP +Z Temp", kDegreesCelsius, Tab::Board1, DisplayForm::Fixed, {166, FieldWidth::Int16, Scaling::Divide, 256.0}},  // 37
    {"SP +Y Temp", kDegreesCelsius, Tab::Board1, DisplayForm::Fixed, {168, FieldWidth::Int16, Scaling::Divide, 256.0}},  // 38
    {"SP -Z Temp", kDegreesCelsius, Tab::Board1, DisplayForm::Fixed, {170, FieldWidth::Int16, Scaling::Divide, 256.0}},  // 39
    {"Cmd received", "", Tab::FcCounterRadio, DisplayForm::General, {202, FieldWidth::UInt8, Scaling::None, 1.0}},  // 40
    {"bad Cmd recv", "", Tab::FcCounterRadio, DisplayForm::General, {203, FieldWidth::UInt8, Scaling::None, 1.0}},  // 41
    {"bad pkts Radio", "", Tab::FcCounterRadio, DisplayForm::General, {204, FieldWidth::UInt8, Scaling::None, 1.0}},  // 42
    {"FC pkts Radio", "", Tab::FcCounterRadio, DisplayForm::General, {205, FieldWidth::UInt8, Scaling::None, 1.0}},  // 43
    {"Errors", "", Tab::FcCounterRadio, DisplayForm::General, {206, FieldWidth::UInt8, Scaling::None, 1.0}},  // 44
    {"Reboots", "", Tab::FcCounterRadio, DisplayForm::General, {207, FieldWidth::UInt8, Scaling::None, 1.0}},  // 45
    {"WDT timeout", "", Tab::FcCounterRadio, DisplayForm::General, {208, FieldWidth::UInt8, Scaling::None, 1.0}},  // 46
    {"Brownouts", "", Tab::FcCounterRadio, DisplayForm::General, {209, FieldWidth::UInt8, Scaling::None, 1.0}},  // 47
    {"WD PIC Resets", "", Tab::FcCounterRadio, DisplayForm::General, {210, FieldWidth::UInt8, Scaling::None, 1.0}},  // 48
    {"Pwr-On Resets", "", Tab::FcCounterRadio, DisplayForm::General, {211, FieldWidth::UInt8, Scaling::None, 1.0}},  // 49
    {"UART1 RX pkt", "", Tab::FcCounterRadio, DisplayForm::General, {212, FieldWidth::UInt8, Scaling::None, 1.0}},  // 50
    {"UART1 parse err", "", Tab::FcCounterRadio, DisplayForm::General, {213, FieldWidth::UInt8, Scaling::None, 1.0}},  // 51
    {"SIP OverCurr", "", Tab::FcCounterRadio, DisplayForm::General, {214, FieldWidth::UInt8, Scaling::None, 1.0}},  // 52
    {"VU1 Turned On", "", Tab::FcCounterRadio, DisplayForm::General, {215, FieldWidth::UInt8, Scaling::None, 1.0}},  // 53
    {"VU1 Turned Off", "", Tab::FcCounterRadio, DisplayForm::General, {216, FieldWidth::UInt8, Scaling::None, 1.0}},  // 54
    {"VU2 Turned On", "", Tab::FcCounterRadio, DisplayForm::General, {217, FieldWidth::UInt8, Scaling::None, 1.0}},  // 55
    {"VU2 Turned Off", "", Tab::FcCounterRadio, DisplayForm::General, {218, FieldWidth::UInt8, Scaling::None, 1.0}},  // 56
    {"RSSI", "", Tab::FcCounterRadio, DisplayForm::General, {219, FieldWidth::UInt8, Scaling::None, 1.0}},  // 57
    {"Bytes RX", "", Tab::FcCounterRadio, DisplayForm::General, {220, FieldWidth::UInt32, Scaling::None, 1.0}},  // 58
    {"Bytes TX", "", Tab::FcCounterRadio, DisplayForm::General, {224, FieldWidth::UInt32, Scaling::None, 1.0}},  // 59
    {"Radio PA Level", "", Tab::FcCounterRadio, DisplayForm::General, {228, FieldWidth::UInt8, Scaling::None, 1.0}},  // 60
    {"Solar 1/2 Volt", "V", Tab::Board2, DisplayForm::Fixed, {90, FieldWidth::Int16, Scaling::Multiply, 0.0043988}},  // 61
    {"Solar 3/4 Volt", "V", Tab::Board2, DisplayForm::Fixed, {92, FieldWidth::Int16, Scaling::Multiply, 0.0043988}},  // 62
    {"Solar 5/6 Volt", "V", Tab::Board2, DisplayForm::Fixed, {94, FieldWidth::Int16, Scaling::Multiply, 0.0043988}},  // 63
    {"SA ShortCirc Curr", "mA", Tab::Board2, DisplayForm::Fixed, {96, FieldWidth::Int16, Scaling::Multiply, 333.333}},  // 64
    {"Battery 2 Volt", "V", Tab::Board2, DisplayForm::Fixed, {98, FieldWidth::Int16, Scaling::Multiply, 0.0043988}},  // 65
    {"Battery 1 Volt", "V", Tab::Board2, DisplayForm::Fixed, {100, FieldWidth::Int16, Scaling::Multiply, 0.0043988}},  // 66
    {"Reg SA Volt 1", "V", Tab::Board2, DisplayForm::Fixed, {102, FieldWidth::Int16, Scaling::Multiply, 0.0043988}},  // 67
    {"Reg SA Volt 2", "V", Tab::Board2, DisplayForm::Fixed, {104, FieldWidth::Int16, Scaling::Multiply, 0.0043988}},  // 68
    {"Reg SA Volt 3", "V", Tab::Board2, DisplayForm::Fixed, {106, FieldWidth::Int16, Scaling::Multiply, 0.0043988}},  // 69
    {"Bus Curr 1", "mA", Tab::Board2, DisplayForm::Fixed, {108, FieldWidth::Int16, Scaling::None, 1.0}},  // 70
    {"Bus Curr 2", "mA", Tab::Board2, DisplayForm::Fixed, {110, FieldWidth::Int16, Scaling::None, 1.0}},  // 71
    {"Batt 3 Avg Curr", "mA", Tab::Board2, DisplayForm::Fixed, {112, FieldWidth::Int16, Scaling::Multiply, 0.065104167}},  // 72
    {"Batt 3 Temp", kDegreesCelsius, Tab::Board2, DisplayForm::Fixed, {114, FieldWidth::Int16, Scaling::Divide, 256.0}},  // 73
    {"Batt 3 Volt", "V", Tab::Board2, DisplayForm::Fixed, {116, FieldWidth::Int16, Scaling::Multiply, 0.0001525}},  // 74
    {"Batt 3 Curr", "mA", Tab::Board2, DisplayForm::Fixed, {118, FieldWidth::Int16, Scaling::Multiply, 0.065104167}},  // 75
    {"Batt 3 Acc Curr", "mA", Tab::Board2, DisplayForm::Fixed, {120, FieldWidth::Int16, Scaling::Multiply, 0.065104167}},  // 76
    {"Batt 4 Avg Curr", "mA", Tab::Board2, DisplayForm::Fixed, {122, FieldWidth::Int16, Scaling::Multiply, 0.065104167}},  // 77
    {"Batt 4 Temp", kDegreesCelsius, Tab::Board2, DisplayForm::Fixed, {124, FieldWidth::Int16, Scaling::Divide, 256.0}},  // 78
    {"Batt 4 Volt", "V", Tab::Board2, DisplayForm::Fixed, {126, FieldWidth::Int16, Scaling::Multiply, 0.0001525}},  // 79
    {"Batt 4 Curr", "mA", Tab::Board2, DisplayForm::Fixed, {128, FieldWidth::Int16, Scaling::Multiply, 0.065104167}},  // 80
    {"Batt 4 Acc Curr", "mA", Tab::Board2, DisplayForm::Fixed, {130, FieldWidth::Int16, Scaling::Multiply, 0.065104167}},  // 81
    {"Bus Voltage", "V", Tab::Board2, DisplayForm::Fixed, {132, FieldWidth::Int16, Scaling::Multiply, 0.00527859}},  // 82
    {"IDPU Temp", kDegreesCelsius, Tab::Board2, DisplayForm::Fixed, {134, FieldWidth::Int16, Scaling::Divide, 256.0}},  // 83
    {"Chassis Temp", kDegreesCelsius, Tab::Board2, DisplayForm::Fixed, {136, FieldWidth::Int16, Scaling::Divide, 256.0}},  // 84
    {"Radio Temp", kDegreesCelsius, Tab::Board2, DisplayForm::Fixed, {138, FieldWidth::Int16, Scaling::Divide, 256.0}},  // 85
    {"Temp #4", kDegreesCelsius, Tab::Board2, DisplayForm::Fixed, {140, FieldWidth::Int16, Scaling::Divide, 256.0}},  // 86
    {"Batt 3 RARC Curr", "mA", Tab::Board2, DisplayForm::Fixed, {142, FieldWidth::UInt8, Scaling::None, 1.0}},  // 87
    {"Batt 3 RSRC Curr", "mA", Tab::Board2, DisplayForm::Fixed, {143, FieldWidth::UInt8, Scaling::None, 1.0}},  // 88
    {"Batt 4 RARC Curr", "mA", Tab::Board2, DisplayForm::Fixed, {144, FieldWidth::UInt8, Scaling::None, 1.0}},  // 89
    {"Batt 4 RSRC Curr", "mA", Tab::Board2, DisplayForm::Fixed, {145, FieldWidth::UInt8, Scaling::None, 1.0}},  // 90
    {"ACB MRM X", "", Tab::Board2, DisplayForm::Fixed, {178, FieldWidth::Int16, Scaling::None, 1.0}},  // 91
    {"ACB MRM Y", "", Tab::Board2, DisplayForm::Fixed, {180, FieldWidth::Int16, Scaling::None, 1.0}},  // 92
    {"ACB MRM Z", "", Tab::Board2, DisplayForm::Fixed, {182, FieldWidth::Int16, Scaling::None, 1.0}},  // 93
    {"IDPU MRM X", "", Tab::Board2, DisplayForm::Fixed, {184, FieldWidth::Int16, Scaling::None, 1.0}},  // 94
    {"IDPU MRM Y", "", Tab::Board2, DisplayForm::Fixed, {186, FieldWidth::Int16, Scaling::None, 1.0}},  // 95
    {"IDPU MRM Z", "", Tab::Board2, DisplayForm::Fixed, {188, FieldWidth::Int16, Scaling::None, 1.0}},  // 96
    {"SP -Y Temp", kDegreesCelsius, Tab::Board2, DisplayForm::Fixed, {190, FieldWidth::Int16, Scaling::Divide, 256.0}},  // 97
    {"SP +Z Temp", kDegreesCelsius, Tab::Board2, DisplayForm::Fixed, {192, FieldWidth::Int16, Scaling::Divide, 256.0}},  // 98
    {"SP +Y Temp", kDegreesCelsius, Tab::Board2, DisplayForm::Fixed, {194, FieldWidth::Int16, Scaling::Divide, 256.0}},  // 99
    {"SP -Z Temp", kDegreesCelsius, Tab::Board2, DisplayForm::Fixed, {196, FieldWidth::Int16, Scaling::Divide, 256.0}},  // 100
}};
// clang-format on

constexpr const Channel& ChannelAt(ChannelIndex i) {
    // No range check is made here, so an index that may be out of range should be tested with
    // IsValidChannel first. Every accessor below shares this precondition.
    return kChannels[static_cast<std::size_t>(i)];
}
// Caption, Unit, TabOf and DisplayFormOf only read the table entry. Being constexpr, they fold at
// compile time when given a constant index.
constexpr std::string_view Caption(ChannelIndex i) {
    return ChannelAt(i).caption;
}
constexpr std::string_view Unit(ChannelIndex i) {
    return ChannelAt(i).unit;
}
constexpr Tab TabOf(ChannelIndex i) {
    return ChannelAt(i).tab;
}
constexpr DisplayForm DisplayFormOf(ChannelIndex i) {
    return ChannelAt(i).form;
}
// Takes long long, so a wider integer can be tested before it is narrowed to the int ChannelIndex.
// -1 and 101 fail; 0 and 100 pass.
constexpr bool IsValidChannel(long long i) {
    return i >= 0 && i < kChannelCount;
}

// The caption shown for a tab, for example "FC Counter / Radio" for Tab::FcCounterRadio.
std::string_view TabCaption(Tab tab);

// A raw field value scaled as its channel's field says.
constexpr double ScaledValue(const FrameField& f, double raw) {
    // Worked values: channel 0 with raw 1000 gives 1000 × 0.0043988 = 4.3988. Channel 12 with raw
    // 6528 (bytes 19 80) gives 6528 / 256 = 25.5. Channel 58 with raw 5 gives 5 unchanged.
    switch (f.scaling) {
        case Scaling::Multiply:
            // Example: raw 2000 on channel 21 gives 2000 × 0.00527859 = 10.55718.
            return raw * f.factor;
        case Scaling::Divide:
            // Dividing by 256.0 keeps the fraction: raw 384 gives 1.5 and raw -128 gives -0.5.
            return raw / f.factor;
        case Scaling::None:
            break;
    }
    // Reached for Scaling::None and for any value outside the enumerators; raw comes back
    // unscaled.
    return raw;
}

// Magnetometer axes charted together; the first channel of the triple, or -1.
constexpr ChannelIndex TripleStart(ChannelIndex i) {
    // The four triples are 30-32, 33-35, 91-93 and 94-96. They do not overlap, so at most one
    // start matches. Example: 34 gives 33, 96 gives 94, and 36 gives -1.
    for (ChannelIndex first : {30, 33, 91, 94})
        if (i >= first && i < first + 3) return first;
    return -1;
}
// True exactly for channels 30 to 35 and 91 to 96.
constexpr bool HasTripleTooltip(ChannelIndex i) {
    return TripleStart(i) >= 0;
}

}  // namespace okris
