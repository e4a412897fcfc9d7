// One beacon decoded by hand: the frame's bytes are written out below and every expected value
// was worked out from the beacon layout (cells, field width, sign and factor of each channel), not
// from the channel table or the beacon builder, which share one source with the decoder and
// would repeat a wrong offset or factor.
#include <gtest/gtest.h>

#include <charconv>
#include <string_view>
#include <vector>

#include "model/beacon_decoder.h"

namespace okris {
namespace {

// Cells 0 to 269 of a 270-byte KISS data frame from OKRIS-B.
constexpr std::string_view kFrameHex =
    // cell 0: KISS type byte, data frame
    "00 "
    // 1-7: destination "CQ", SSID
    "86 A2 40 40 40 40 E0 "
    // 8-14: source "QT7KVB" (character codes shifted left one bit), SSID
    "A2 A8 6E 96 AC 84 61 "
    // 15-16: control, protocol id
    "03 F0 "
    // 17-21: not interpreted
    "4F 4B 52 49 53 "
    // 22-27: PWR time 1, 19-03-14 15:09:26
    "19 03 14 15 09 26 "
    // 28-83: channels 0-29
    "17 3C 61 86 AB D0 F5 1A 3F 64 89 AE D3 F8 1D 42 "
    "67 8C B1 D6 FB 20 45 6A 8F B4 D9 FE 23 48 6D 92 "
    "B7 DC 01 26 4B 70 95 BA DF 04 29 4E 73 98 BD E2 "
    "07 2C 51 76 9B C0 E5 0A "
    // 84-89: PWR time 2, 19-03-14 15:10:02
    "19 03 14 15 10 02 "
    // 90-145: channels 61-90
    "0D 32 57 7C A1 C6 EB 10 35 5A 7F A4 C9 EE 13 38 "
    "5D 82 A7 CC F1 16 3B 60 85 AA CF F4 19 3E 63 88 "
    "AD D2 F7 1C 41 66 8B B0 D5 FA 1F 44 69 8E B3 D8 "
    "FD 22 47 6C 91 B6 DB 2A "
    // 146-151: ACB time 1, 19-03-14 15:09:31
    "19 03 14 15 09 31 "
    // 152-171: channels 30-39
    "03 28 4D 72 97 BC E1 06 2B 50 75 9A BF E4 09 2E "
    "53 78 9D C2 "
    // 172-177: ACB time 2, 20-02-29 23:59:58
    "20 02 29 23 59 58 "
    // 178-197: channels 91-100
    "C5 EA 0F 34 59 7E A3 C8 ED 12 37 5C 81 A6 CB F0 "
    "15 3A 5F 84 "
    // 198-201: not interpreted
    "DE AD BE EF "
    // 202-228: channels 40-60
    "3D 62 87 AC D1 F6 1B 40 65 8A AF D4 F9 1E 43 68 "
    "8D B2 00 FC 21 46 3B 90 B5 DA FF "
    // 229-263: error log, seven entries of day, hour, minute, second, code
    "01 02 03 04 05 "
    "1F 17 3B 3B FF "
    "09 00 00 00 80 "
    "0E 0C 1E 2D 07 "
    "00 00 00 00 00 "
    "1C 06 07 08 42 "
    "02 16 21 2C C8 "
    // 264-269: trailer, not read
    "55 AA 55 AA 12 34 ";

std::vector<std::uint8_t> FrameBytes() {
    std::vector<std::uint8_t> bytes;
    for (std::size_t k = 0; k + 1 < kFrameHex.size(); k += 3) {
        std::uint8_t byte = 0;
        std::from_chars(kFrameHex.data() + k, kFrameHex.data() + k + 2, byte, 16);
        bytes.push_back(byte);
    }
    return bytes;
}

struct ExpectedValue {
    ChannelIndex channel;
    double value;
};

// Channel, value: cells, their bytes, the field they hold and its scaling.
constexpr ExpectedValue kExpected[] = {
    {0, 26.1640624},        // 28-29: 17 3C = 5948 x 0.0043988
    {1, 109.8204408},       // 30-31: 61 86 = 24966 x 0.0043988
    {2, -94.8029376},       // 32-33: AB D0 = -21552 x 0.0043988
    {3, -929999.07},        // 34-35: F5 1A = -2790 x 333.333
    {4, 71.3837264},        // 36-37: 3F 64 = 16228 x 0.0043988
    {5, -133.239652},       // 38-39: 89 AE = -30290 x 0.0043988
    {6, -49.5832736},       // 40-41: D3 F8 = -11272 x 0.0043988
    {7, 32.947012},         // 42-43: 1D 42 = 7490 x 0.0043988
    {8, 116.6033904},       // 44-45: 67 8C = 26508 x 0.0043988
    {9, -20010},            // 46-47: B1 D6 = -20010
    {10, -1248},            // 48-49: FB 20 = -1248
    {11, 1156.90104759},    // 50-51: 45 6A = 17770 x 0.065104167
    {12, -112.296875},      // 52-53: 8F B4 = -28748 / 256
    {13, -1.483825},        // 54-55: D9 FE = -9730 x 0.0001525
    {14, 588.020836344},    // 56-57: 23 48 = 9032 x 0.065104167
    {15, 1826.17188435},    // 58-59: 6D 92 = 28050 x 0.065104167
    {16, -1202.343756156},  // 60-61: B7 DC = -18468 x 0.065104167
    {17, 1.1484375},        // 62-63: 01 26 = 294 / 256
    {18, 2.94508},          // 64-65: 4B 70 = 19312 x 0.0001525
    {19, -1771.223967402},  // 66-67: 95 BA = -27206 x 0.065104167
    {20, -549.739586148},   // 68-69: DF 04 = -8444 x 0.065104167
    {21, 55.81581066},      // 70-71: 29 4E = 10574 x 0.00527859
    {22, 115.59375},        // 72-73: 73 98 = 29592 / 256
    {23, -66.1171875},      // 74-75: BD E2 = -16926 / 256
    {24, 7.171875},         // 76-77: 07 2C = 1836 / 256
    {25, 81.4609375},       // 78-79: 51 76 = 20854 / 256
    {26, 155},              // 80: 9B = 155
    {27, 192},              // 81: C0 = 192
    {28, 229},              // 82: E5 = 229
    {29, 10},               // 83: 0A = 10
    {30, 808},              // 152-153: 03 28 = 808
    {31, 19826},            // 154-155: 4D 72 = 19826
    {32, -26692},           // 156-157: 97 BC = -26692
    {33, -7930},            // 158-159: E1 06 = -7930
    {34, 11088},            // 160-161: 2B 50 = 11088
    {35, 30106},            // 162-163: 75 9A = 30106
    {36, -64.109375},       // 164-165: BF E4 = -16412 / 256
    {37, 9.1796875},        // 166-167: 09 2E = 2350 / 256
    {38, 83.46875},         // 168-169: 53 78 = 21368 / 256
    {39, -98.2421875},      // 170-171: 9D C2 = -25150 / 256
    {40, 61},               // 202: 3D = 61
    {41, 98},               // 203: 62 = 98
    {42, 135},              // 204: 87 = 135
    {43, 172},              // 205: AC = 172
    {44, 209},              // 206: D1 = 209
    {45, 246},              // 207: F6 = 246
    {46, 27},               // 208: 1B = 27
    {47, 64},               // 209: 40 = 64
    {48, 101},              // 210: 65 = 101
    {49, 138},              // 211: 8A = 138
    {50, 175},              // 212: AF = 175
    {51, 212},              // 213: D4 = 212
    {52, 249},              // 214: F9 = 249
    {53, 30},               // 215: 1E = 30
    {54, 67},               // 216: 43 = 67
    {55, 104},              // 217: 68 = 104
    {56, 141},              // 218: 8D = 141
    {57, 178},              // 219: B2 = 178
    {58, 16523590},         // 220-223: 00 FC 21 46 = 16523590
    {59, 999339482},        // 224-227: 3B 90 B5 DA = 999339482
    {60, 255},              // 228: FF = 255
    {61, 14.8591464},       // 90-91: 0D 32 = 3378 x 0.0043988
    {62, 98.5155248},       // 92-93: 57 7C = 22396 x 0.0043988
    {63, -106.1078536},     // 94-95: A1 C6 = -24122 x 0.0043988
    {64, -1786664.88},      // 96-97: EB 10 = -5360 x 333.333
    {65, 60.0788104},       // 98-99: 35 5A = 13658 x 0.0043988
    {66, 143.7351888},      // 100-101: 7F A4 = 32676 x 0.0043988
    {67, -60.8881896},      // 102-103: C9 EE = -13842 x 0.0043988
    {68, 21.642096},        // 104-105: 13 38 = 4920 x 0.0043988
    {69, 105.2984744},      // 106-107: 5D 82 = 23938 x 0.0043988
    {70, -22580},           // 108-109: A7 CC = -22580
    {71, -3818},            // 110-111: F1 16 = -3818
    {72, 989.5833384},      // 112-113: 3B 60 = 15200 x 0.065104167
    {73, -122.3359375},     // 114-115: 85 AA = -31318 / 256
    {74, -1.87575},         // 116-117: CF F4 = -12300 x 0.0001525
    {75, 420.703127154},    // 118-119: 19 3E = 6462 x 0.065104167
    {76, 1658.85417516},    // 120-121: 63 88 = 25480 x 0.065104167
    {77, -1369.661465346},  // 122-123: AD D2 = -21038 x 0.065104167
    {78, -8.890625},        // 124-125: F7 1C = -2276 / 256
    {79, 2.553155},         // 126-127: 41 66 = 16742 x 0.0001525
    {80, -1938.541676592},  // 128-129: 8B B0 = -29776 x 0.065104167
    {81, -700.390628586},   // 130-131: D5 FA = -10758 x 0.065104167
    {82, 42.24983436},      // 132-133: 1F 44 = 8004 x 0.00527859
    {83, 105.5546875},      // 134-135: 69 8E = 27022 / 256
    {84, -76.15625},        // 136-137: B3 D8 = -19496 / 256
    {85, -2.8671875},       // 138-139: FD 22 = -734 / 256
    {86, 71.421875},        // 140-141: 47 6C = 18284 / 256
    {87, 145},              // 142: 91 = 145
    {88, 182},              // 143: B6 = 182
    {89, 219},              // 144: DB = 219
    {90, 42},               // 145: 2A = 42
    {91, -14870},           // 178-179: C5 EA = -14870
    {92, 3892},             // 180-181: 0F 34 = 3892
    {93, 22910},            // 182-183: 59 7E = 22910
    {94, -23608},           // 184-185: A3 C8 = -23608
    {95, -4846},            // 186-187: ED 12 = -4846
    {96, 14172},            // 188-189: 37 5C = 14172
    {97, -126.3515625},     // 190-191: 81 A6 = -32346 / 256
    {98, -52.0625},         // 192-193: CB F0 = -13328 / 256
    {99, 21.2265625},       // 194-195: 15 3A = 5434 / 256
    {100, 95.515625},       // 196-197: 5F 84 = 24452 / 256
};

class HandDecodedBeacon : public testing::Test {
  protected:
    void SetUp() override {
        const std::vector<std::uint8_t> frame = FrameBytes();
        ASSERT_EQ(frame.size(), 270u);
        session.workspace.LoadKissFrame(frame);
        DecodeBeacon(session);
        ASSERT_EQ(session.store.RecordCount(), 1);
    }
    Session session;
};

TEST_F(HandDecodedBeacon, EveryChannelHoldsTheValueOfItsCells) {
    static_assert(std::size(kExpected) == kChannelCount);
    for (std::size_t k = 0; k < std::size(kExpected); ++k) {
        const ExpectedValue& row = kExpected[k];
        ASSERT_EQ(row.channel, static_cast<ChannelIndex>(k));
        EXPECT_DOUBLE_EQ(session.store[1].Values[k], row.value) << "channel " << row.channel;
    }
}

TEST_F(HandDecodedBeacon, TimesCallsignAndErrorLogComeFromTheirCells) {
    const TelemetryRecord& record = session.store[1];
    EXPECT_EQ(record.PwrTime1.Text(), "2019-03-14 15:09:26");
    EXPECT_EQ(record.PwrTime2.Text(), "2019-03-14 15:10:02");
    EXPECT_EQ(record.AcbTime1.Text(), "2019-03-14 15:09:31");
    EXPECT_EQ(record.AcbTime2.Text(), "2020-02-29 23:59:58");
    EXPECT_EQ(DecodeCallsign(session.workspace.FrameBuffer), "QT7KVB");
    EXPECT_EQ(session.display.satellite_identification, "QT7KVB (OKRIS-B)");

    const DecodedFrameLog& log = session.display.log;
    const std::vector<std::string> expected = {
        "Timestamp PWR 1: 2019-03-14 15:09:26  |  Timestamp PWR 2: 2019-03-14 15:10:02",
        "Timestamp ACB 1: 2019-03-14 15:09:31  |  Timestamp ACB 2: 2020-02-29 23:59:58",
        "",
        "Error 1: day 1 2:3:4 error code: 5",
        "Error 2: day 31 23:59:59 error code: 255",
        "Error 3: day 9 0:0:0 error code: 128",
        "Error 4: day 14 12:30:45 error code: 7",
        "Error 5: day 0 0:0:0 error code: 0",
        "Error 6: day 28 6:7:8 error code: 66",
        "Error 7: day 2 22:33:44 error code: 200",
        std::string(85, '-'),
    };
    ASSERT_EQ(log.LogLineCount(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(log.LogLine(k), expected[k]) << k;
    EXPECT_EQ(log.HexLine(0).substr(0, 30), "270 | 00 86 A2 40 40 40 40 E0 ");
}

}  // namespace
}  // namespace okris
