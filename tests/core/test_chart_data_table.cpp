// The chart's "Save data...": every record of the chart's range (of the satellites shown, on the
// time axis) with its time, number, callsign and one value per series, written as the channel
// table writes its cells; and the file name it proposes.
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "capture_test_support.h"
#include "export/channel_table.h"
#include "export/chart_data_table.h"
#include "model/channel_chart.h"
#include "model/utc_time_argument.h"

namespace okris {
namespace {

using test_support::ReadFile;
using test_support::TempFolder;

// Collects everything written through ByteSink in one string, so a test can compare the export's
// bytes without a file; each Write appends, so several writes come out joined in their order.
class StringSink : public ByteSink {
  public:
    void Write(std::string_view bytes) override { text.append(bytes); }
    std::string text;
};

// Lines without their CR LF; a last piece without one is kept (and fails the comparisons).
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    // Each pass takes the text from at up to the next CR LF and moves at past it. A text ending in
    // CR LF therefore gives no empty last element: "a\r\nb\r\n" gives {"a", "b"}. A bare line feed
    // is not a break, so "a\nb" stays one piece.
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(text.substr(at));
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// The cells of a channel table line, each followed by ";".
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    std::size_t at = 0;
    // Whatever follows the last ";" is dropped: "x;y;" gives {"x", "y"}, while "x;y" gives only
    // {"x"}.
    for (std::size_t end; (end = line.find(';', at)) != std::string::npos; at = end + 1)
        cells.push_back(line.substr(at, end - at));
    return cells;
}

// Cells with ";" between them, none after the last.
std::string Joined(const std::vector<std::string>& cells) {
    std::string line;
    // {"a", "b"} gives "a;b" and an empty list gives "". This is the line shape the chart data is
    // expected to have, unlike the channel table's trailing ";".
    for (std::size_t k = 0; k < cells.size(); ++k) line += (k == 0 ? "" : ";") + cells[k];
    return line;
}

// Reception times of the records, in and around 2019-06-01 and 2019-06-02; some not full times.
const std::vector<std::string> kTimes = {
    "2019-06-01 00:00:00", "2019-05-31 23:59:59", "",
    "2019-06-01 12:30:05", "2019-06-01 10:00",    "01.06.2019 10:00:00",
    "2019-06-02 00:00:00", "2019-06-01 23:59:59", "2019-06-03 08:15:00"};

struct DataCase {
    std::string name;
    std::optional<std::string> from, to;  // reception-time texts; nullopt: open
    // Five thousand extra records span 06:00:00 to 07:23:19, which is one second short of 5000 s.
    int extra_records = 0;                // more, a second apart from 2019-06-01 06:00:00
};

class ChartDataTable : public ::testing::TestWithParam<DataCase> {
  protected:
    // The expected cells are copied from the channel table of the same session. With ',' as the
    // decimal separator, a chart export that formats numbers in its own way would differ from
    // them.
    ChartDataTable() {
        InitChannelCatalogue(session.display);
        session.decimal_separator = ',';
    }
    void AddRecord(const std::string& time) {
        // n is the number the next record will get, assuming records are numbered from 1 without
        // gaps. (n * 37 + c) % 30000 differs by record and by channel, so a cell taken from the
        // wrong row or column shows up. UInt8 channels are left alone because values up to 29999
        // do not fit in 8 bits.
        const std::int64_t n = session.store.RecordCount() + 1;
        BeaconContent content;
        for (ChannelIndex c = 0; c < kChannelCount; ++c)
            if (ChannelAt(c).field.width != FieldWidth::UInt8)
                content.raw[static_cast<std::size_t>(c)] = (n * 37 + c) % 30000;
        AppendRecord(session.store, time, content);
    }

    Session session;
};

// Gives googletest the case name for failure messages instead of a byte dump of the struct.
void PrintTo(const DataCase& c, std::ostream* os) {
    *os << c.name;
}

// A full "YYYY-MM-DD hh:mm:ss" reception time (every one here is a date the calendar has).
bool FullTime(const std::string& time) {
    // Compiled once for all calls. "2019-06-01 10:00", "01.06.2019 10:00:00" and "" do not match.
    static const std::regex full(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");
    return std::regex_match(time, full);
}

// Whether the test, not the code under test, takes a record: a full time compares as text, and an
// unbounded range takes every record.
bool Inside(const std::string& time, const DataCase& c) {
    // With no bound, a record is taken even without a full time. Once any bound is set, only full
    // times can be inside.
    if (!c.from && !c.to) return true;
    // Plain text comparison orders these times correctly because the fields have fixed widths and
    // run from year down to second. from is inclusive and to is exclusive, so "2019-06-02
    // 00:00:00" falls outside a range ending at that same time.
    return FullTime(time) && (!c.from || time >= *c.from) && (!c.to || time < *c.to);
}

TEST_P(ChartDataTable, HoldsEveryRecordOfTheRangeAsTheChannelTableWritesIt) {
    const DataCase& c = GetParam();
    for (const std::string& time : kTimes) AddRecord(time);
    // ParseReceptionTime of a fixed full text is dereferenced without a check. Adding k seconds
    // spaces the extra records one second apart.
    for (int k = 0; k < c.extra_records; ++k)
        AddRecord(ReceptionTimeText(*ParseReceptionTime("2019-06-01 06:00:00") +
                                    std::chrono::seconds{k}));
    TimeRange range;
    if (c.from) range.from = ParseReceptionTime(*c.from);
    if (c.to) range.to = ParseReceptionTime(*c.to);
    // The range is set before the chart is drawn below.
    session.display.chart_range = range;
    DrawChannelChart(session, 5);
    ASSERT_TRUE(AddChartChannel(session, 6));
    ASSERT_TRUE(AddChartChannel(session, 12));
    // The chart's series order: 5, then 6, then 12. It sets both the header columns and the order
    // of values in each line.
    const std::vector<ChannelIndex> channels = {5, 6, 12};

    StringSink table;
    WriteChannelTableBytes(session, table);
    const std::vector<std::string> table_lines = Lines(table.text);
    StringSink data;
    WriteChartDataBytes(session, data);
    const std::vector<std::string> lines = Lines(data.text);

    // UTF-8: the degree sign as C2 B0.
    std::vector<std::string> expected = {
        "time (UTC);record;callsign;Battery 1 Volt (V);Reg SA Volt 1 (V);Batt 1 Temp (\xC2\xB0"
        "C)"};
    // The expectation is built by brute force. It walks every stored record, keeps those the range
    // takes, and copies each one's channel cells from the channel table.
    for (std::int64_t n = 1; n <= session.store.RecordCount(); ++n) {
        const std::string time(session.store.CaptureTime(n));
        if (!Inside(time, c)) continue;
        const std::string iso =
            FullTime(time) ? time.substr(0, 10) + "T" + time.substr(11) + "Z" : "";
        const std::vector<std::string> cells = Cells(table_lines[static_cast<std::size_t>(n)]);
        std::vector<std::string> row = {iso, std::to_string(n), "QT7KVA"};
        for (ChannelIndex channel : channels)
            row.push_back(cells[static_cast<std::size_t>(channel) + 1]);
        expected.push_back(Joined(row));
    }
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(data.text.ends_with("\r\n"));
    // CR LF and nothing else: no bare line feed anywhere.
    EXPECT_EQ(std::count(data.text.begin(), data.text.end(), '\n'),
              static_cast<std::ptrdiff_t>(expected.size()));
}

// NothingInside expects only the header line. ToOnlyIsExclusive drops the record at exactly
// 2019-06-02 00:00:00, and ManyRows puts all 5000 extra records inside its two hours.
INSTANTIATE_TEST_SUITE_P(
    Ranges, ChartDataTable,
    ::testing::Values(DataCase{"Unbounded", std::nullopt, std::nullopt},
                      DataCase{"FromOnly", "2019-06-01 00:00:00", std::nullopt},
                      DataCase{"ToOnlyIsExclusive", std::nullopt, "2019-06-02 00:00:00"},
                      DataCase{"OneDay", "2019-06-01 00:00:00", "2019-06-02 00:00:00"},
                      DataCase{"NothingInside", "2020-01-01 00:00:00", "2020-02-01 00:00:00"},
                      // More rows than the export writes at a time.
                      DataCase{"ManyRows", "2019-06-01 06:00:00", "2019-06-01 08:00:00", 5000}),
    [](const ::testing::TestParamInfo<DataCase>& info) { return info.param.name; });

class ChartDataFile : public ::testing::Test {
  protected:
    ChartDataFile() { InitChannelCatalogue(session.display); }
    Session session;
    TempFolder folder;
};

// The record without a time keeps its line with an empty time cell. The file on disk must hold
// exactly the bytes WriteChartDataBytes produces.
TEST_F(ChartDataFile, ATripleNamesEachAxisAndTheFileHoldsTheBytes) {
    AppendRecord(session.store, "2019-06-01 00:00:00");
    AppendRecord(session.store, "");
    DrawTripleChart(session, 30, 31, 32);
    std::string error;
    ASSERT_TRUE(WriteChartData(session, folder / "data.csv", error)) << error;
    StringSink data;
    WriteChartDataBytes(session, data);
    EXPECT_EQ(ReadFile(folder / "data.csv"), data.text);
    EXPECT_EQ(Lines(data.text),
              (std::vector<std::string>{"time (UTC);record;callsign;ACB MRM X;ACB MRM Y;ACB MRM Z",
                                        "2019-06-01T00:00:00Z;1;QT7KVA;0;0;0", ";2;QT7KVA;0;0;0"}));
}

// The chart takes the records that existed when it was drawn. The later record is left out,
// leaving the header and one line.
TEST_F(ChartDataFile, OnlyTheRecordsTheChartCovers) {
    AppendRecord(session.store, "2019-06-01 00:00:00");
    DrawChannelChart(session, 40);
    AppendRecord(session.store, "2019-06-01 00:00:01");  // after the chart was drawn
    StringSink data;
    WriteChartDataBytes(session, data);
    EXPECT_EQ(Lines(data.text).size(), 2u);
}

// With no chart drawn, WriteChartData must fail, explain why, and create no file.
TEST_F(ChartDataFile, NoChartWritesNothing) {
    AppendRecord(session.store, "2019-06-01 00:00:00");
    std::string error;
    EXPECT_FALSE(WriteChartData(session, folder / "data.csv", error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "data.csv"));
}

// The missing subfolder is not created. The write fails and fills the error text.
TEST_F(ChartDataFile, AFolderThatIsNotThereIsAnError) {
    AppendRecord(session.store, "2019-06-01 00:00:00");
    DrawChannelChart(session, 5);
    std::string error;
    EXPECT_FALSE(WriteChartData(session, folder / "missing/data.csv", error));
    EXPECT_FALSE(error.empty());
}

// --- Satellites and callsigns ----------------------------------------------------------------

struct SatelliteCase {
    const char* name;
    ChartAxis axis;
    SatelliteSelection satellites;
    // The middle of each expected data line: the text between its first and last ";".
    std::vector<std::string> records;  // "number;callsign" of the lines expected
};

class ChartDataSatellites : public ::testing::TestWithParam<SatelliteCase> {};

TEST_P(ChartDataSatellites, TheTimeAxisKeepsTheSatellitesShown) {
    const SatelliteCase& c = GetParam();
    Session session;
    InitChannelCatalogue(session.display);
    // Callsigns as halved bytes: any character can come out, the separator and controls too.
    const std::vector<std::string_view> calls = {"QT7KVB", "QT7KVA", "DL1AB ", "DL;A\x01 ",
                                                 "QT7KVA"};
    for (std::size_t k = 0; k < calls.size(); ++k) {
        BeaconContent content;
        content.source_callsign = calls[k];
        // The times run 00:00:00 to 00:00:04. Appending one digit is enough because there are
        // fewer than ten records.
        AppendRecord(session.store, "2019-06-01 00:00:0" + std::to_string(k), content);
    }
    session.display.chart_axis = c.axis;
    session.display.chart_satellites = c.satellites;
    DrawChannelChart(session, 40);
    StringSink data;
    WriteChartDataBytes(session, data);
    std::vector<std::string> lines = Lines(data.text);
    ASSERT_FALSE(lines.empty());
    lines.erase(lines.begin());
    std::vector<std::string> got;
    for (const std::string& line : lines) {
        // With a single series each line reads time;number;callsign;value. For example,
        // "2019-06-01T00:00:00Z;1;QT7KVB;0" gives "1;QT7KVB".
        const std::size_t record = line.find(';') + 1;
        got.push_back(line.substr(record, line.rfind(';') - record));
    }
    EXPECT_EQ(got, c.records);
}

// Records 3 and 4 come from neither OKRIS callsign, so the default selection drops them. The
// record axis ignores its kOkrisAOnly selection and keeps all five records.
INSTANTIATE_TEST_SUITE_P(
    Selections, ChartDataSatellites,
    ::testing::Values(
        SatelliteCase{"TimeAxisBothByDefault",
                      ChartAxis::Time,
                      kBothOkris,
                      {"1;QT7KVB", "2;QT7KVA", "5;QT7KVA"}},
        SatelliteCase{"TimeAxisOkrisA", ChartAxis::Time, kOkrisAOnly, {"2;QT7KVA", "5;QT7KVA"}},
        SatelliteCase{"TimeAxisOkrisB", ChartAxis::Time, kOkrisBOnly, {"1;QT7KVB"}},
        SatelliteCase{"TimeAxisOthers", ChartAxis::Time, kOthersOnly, {"3;DL1AB", "4;DL?A?"}},
        SatelliteCase{"RecordAxisEveryRecord",
                      ChartAxis::Records,
                      kOkrisAOnly,
                      {"1;QT7KVB", "2;QT7KVA", "3;DL1AB", "4;DL?A?", "5;QT7KVA"}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The proposed file name ------------------------------------------------------------------

struct NameCase {
    const char* name;
    std::vector<std::string> captions;  // Windows-1252, as the channel table has them
    // Parsed with ParseUtcTimeArgument, so a bare date such as "2019-06-01" stands for that day's
    // midnight. It is written as 20190601T000000Z.
    std::optional<std::string> from, to;
    std::string file_name;
};

class ChartDataFileNames : public ::testing::TestWithParam<NameCase> {};

// The chart is built by hand, without a session. The name is made from the first caption, "+" and
// the count of further series, then "_all" or both range ends, with "start" or "end" for an open
// side.
TEST_P(ChartDataFileNames, NameTheFirstChannelTheOthersCountAndTheRange) {
    const NameCase& c = GetParam();
    ChartDescription chart;
    chart.kind = ChartKind::SingleChannel;
    chart.series_count = static_cast<int>(c.captions.size());
    for (std::size_t k = 0; k < c.captions.size(); ++k) chart.series[k].legend_text = c.captions[k];
    if (c.from) chart.range.from = ParseUtcTimeArgument(*c.from);
    if (c.to) chart.range.to = ParseUtcTimeArgument(*c.to);
    // Characters not allowed in a file name, the control byte included, each become "_". The
    // Windows-1252 caption is converted to UTF-8, and an empty caption falls back to "chart".
    EXPECT_EQ(ChartDataFileName(chart), c.file_name);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ChartDataFileNames,
    ::testing::Values(
        NameCase{"OneChannelWithoutRange", {"Battery 1 Volt"}, {}, {}, "Battery 1 Volt_all.csv"},
        NameCase{"FurtherChannelsCounted",
                 {"Battery 1 Volt", "Reg SA Volt 1", "Bus Curr 1"},
                 {},
                 {},
                 "Battery 1 Volt+2_all.csv"},
        NameCase{"Range",
                 {"Bus Curr 1"},
                 "2019-06-01",
                 "2019-06-02T12:30:05Z",
                 "Bus Curr 1_20190601T000000Z_20190602T123005Z.csv"},
        NameCase{"FromOnly",
                 {"Bus Curr 1"},
                 "2019-06-01T06:00:00",
                 {},
                 "Bus Curr 1_20190601T060000Z_end.csv"},
        NameCase{
            "ToOnly", {"Bus Curr 1"}, {}, "2020-01-01", "Bus Curr 1_start_20200101T000000Z.csv"},
        NameCase{"ForbiddenCharactersReplaced",
                 {"a/b\\c:d*e?f\"g<h>i|j\x01k"},
                 {},
                 {},
                 "a_b_c_d_e_f_g_h_i_j_k_all.csv"},
        NameCase{"Windows1252CaptionInUtf8",
                 {"Temp \xB0"
                  "C"},
                 {},
                 {},
                 "Temp \xC2\xB0"
                 "C_all.csv"},
        NameCase{"EmptyCaption", {""}, {}, {}, "chart_all.csv"}),
    [](const auto& info) { return std::string(info.param.name); });

// A default ChartDescription gives an empty name rather than a fallback one.
TEST(ChartDataFileNames, NoChartNoName) {
    EXPECT_EQ(ChartDataFileName(ChartDescription{}), "");
}

}  // namespace
}  // namespace okris
