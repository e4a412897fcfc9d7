// The chart's "Save data...": every record of the chart's range with its time, number and one
// value per series, written as the channel table writes its cells.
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

class StringSink : public ByteSink {
  public:
    void Write(std::string_view bytes) override { text.append(bytes); }
    std::string text;
};

// Lines without their CR LF; a last piece without one is kept (and fails the comparisons).
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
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

std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    std::size_t at = 0;
    for (std::size_t end; (end = line.find(';', at)) != std::string::npos; at = end + 1)
        cells.push_back(line.substr(at, end - at));
    return cells;
}

// Reception times of the records, in and around 2019-06-01 and 2019-06-02; some not full times.
const std::vector<std::string> kTimes = {
    "2019-06-01 00:00:00", "2019-05-31 23:59:59", "",
    "2019-06-01 12:30:05", "2019-06-01 10:00",    "01.06.2019 10:00:00",
    "2019-06-02 00:00:00", "2019-06-01 23:59:59", "2019-06-03 08:15:00"};

struct DataCase {
    std::string name;
    std::optional<std::string> from, to;  // reception-time texts; nullopt: open
    int extra_records = 0;                // more, a second apart from 2019-06-01 06:00:00
};

class ChartDataTable : public ::testing::TestWithParam<DataCase> {
  protected:
    ChartDataTable() {
        InitChannelCatalogue(session.display);
        session.decimal_separator = ',';
    }
    void AddRecord(const std::string& time) {
        const std::int64_t n = session.store.RecordCount() + 1;
        BeaconContent content;
        for (ChannelIndex c = 0; c < kChannelCount; ++c)
            if (ChannelAt(c).field.width != FieldWidth::UInt8)
                content.raw[static_cast<std::size_t>(c)] = (n * 37 + c) % 30000;
        AppendRecord(session.store, time, content);
    }

    Session session;
};

void PrintTo(const DataCase& c, std::ostream* os) {
    *os << c.name;
}

// A full "YYYY-MM-DD hh:mm:ss" reception time (every one here is a date the calendar has).
bool FullTime(const std::string& time) {
    static const std::regex full(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");
    return std::regex_match(time, full);
}

// Whether the test, not the code under test, takes a record: a full time compares as text, and an
// unbounded range takes every record.
bool Inside(const std::string& time, const DataCase& c) {
    if (!c.from && !c.to) return true;
    return FullTime(time) && (!c.from || time >= *c.from) && (!c.to || time < *c.to);
}

TEST_P(ChartDataTable, HoldsEveryRecordOfTheRangeAsTheChannelTableWritesIt) {
    const DataCase& c = GetParam();
    for (const std::string& time : kTimes) AddRecord(time);
    for (int k = 0; k < c.extra_records; ++k)
        AddRecord(ReceptionTimeText(*ParseReceptionTime("2019-06-01 06:00:00") +
                                    std::chrono::seconds{k}));
    TimeRange range;
    if (c.from) range.from = ParseReceptionTime(*c.from);
    if (c.to) range.to = ParseReceptionTime(*c.to);
    session.display.chart_range = range;
    DrawChannelChart(session, 5);
    ASSERT_TRUE(AddChartChannel(session, 6));
    ASSERT_TRUE(AddChartChannel(session, 12));
    const std::vector<ChannelIndex> channels = {5, 6, 12};

    StringSink table;
    WriteChannelTableBytes(session, table);
    const std::vector<std::string> table_lines = Lines(table.text);
    StringSink data;
    WriteChartDataBytes(session, data);
    const std::vector<std::string> lines = Lines(data.text);

    std::vector<std::string> expected = {
        "time (UTC);record;Battery 1 Volt (V);Reg SA Volt 1 (V);Batt 1 Temp (\xB0"
        "C);"};
    for (std::int64_t n = 1; n <= session.store.RecordCount(); ++n) {
        const std::string time(session.store.CaptureTime(n));
        if (!Inside(time, c)) continue;
        const std::string iso =
            FullTime(time) ? time.substr(0, 10) + "T" + time.substr(11) + "Z" : "";
        const std::vector<std::string> cells = Cells(table_lines[static_cast<std::size_t>(n)]);
        std::string line = iso + ";" + std::to_string(n) + ";";
        for (ChannelIndex channel : channels)
            line += cells[static_cast<std::size_t>(channel) + 1] + ";";
        expected.push_back(line);
    }
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(data.text.ends_with("\r\n"));
    // CR LF and nothing else: no bare line feed anywhere.
    EXPECT_EQ(std::count(data.text.begin(), data.text.end(), '\n'),
              static_cast<std::ptrdiff_t>(expected.size()));
}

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
              (std::vector<std::string>{"time (UTC);record;ACB MRM X;ACB MRM Y;ACB MRM Z;",
                                        "2019-06-01T00:00:00Z;1;0;0;0;", ";2;0;0;0;"}));
}

TEST_F(ChartDataFile, OnlyTheRecordsTheChartCovers) {
    AppendRecord(session.store, "2019-06-01 00:00:00");
    DrawChannelChart(session, 40);
    AppendRecord(session.store, "2019-06-01 00:00:01");  // after the chart was drawn
    StringSink data;
    WriteChartDataBytes(session, data);
    EXPECT_EQ(Lines(data.text).size(), 2u);
}

TEST_F(ChartDataFile, NoChartWritesNothing) {
    AppendRecord(session.store, "2019-06-01 00:00:00");
    std::string error;
    EXPECT_FALSE(WriteChartData(session, folder / "data.csv", error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "data.csv"));
}

TEST_F(ChartDataFile, AFolderThatIsNotThereIsAnError) {
    AppendRecord(session.store, "2019-06-01 00:00:00");
    DrawChannelChart(session, 5);
    std::string error;
    EXPECT_FALSE(WriteChartData(session, folder / "missing/data.csv", error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace okris
