// Beacons whose callsign is neither OKRIS-A's nor OKRIS-B's: still records, counted per file and
// in the status line, and left out when only OKRIS beacons are wanted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture_test_support.h"
#include "model/display_state.h"
#include "readers/load_status.h"
#include "readers/open_commands.h"

namespace okris {
namespace {

using namespace test_support;
using Bytes = std::vector<std::uint8_t>;

// Markers 1 to 5, in this order: OKRIS-A, another satellite, OKRIS-B, a near miss, OKRIS-A.
const std::vector<Bytes> kMixedBeacons = {Beacon(1, 270, "QT7KVA"), Beacon(2, 270, "DL0ABC"),
                                          Beacon(3, 270, "QT7KVB"), Beacon(4, 270, "QT7KVC"),
                                          Beacon(5, 270, "QT7KVA")};

// Chooses the reader in the test: KISS capture or SatNOGS export.
enum class Input { Kiss, Satnogs };

// One run of the filter. markers lists the records kept, in store order. foreign_records counts
// foreign beacons kept as records, and foreign_left_out counts foreign beacons dropped.
// status_tail is the text the status line must have after the path.
struct FilterCase {
    const char* name;
    Input input;
    bool okris_only;
    std::vector<double> markers;  // of the records, in order
    std::int64_t foreign_records, foreign_left_out;
    std::string status_tail;  // after the path
};

class OtherCallsignsTest : public testing::TestWithParam<FilterCase> {};

TEST_P(OtherCallsignsTest, AreCountedAndLeftOutOnlyOnRequest) {
    const FilterCase& c = GetParam();
    TempFolder folder;
    std::string path;
    if (c.input == Input::Kiss) {
        path = folder / "mixed.kss";
        std::vector<Bytes> frames = kMixedBeacons;
        // A 40-byte all-zero frame between the second and third beacons. It is a frame but not a
        // beacon, so the beacon count below stays 5 and the markers do not change.
        frames.insert(frames.begin() + 2, Bytes(40, 0));  // short frames are no beacons at all
        WriteFile(path, Kiss(frames));
    } else {
        path = folder / "mixed.csv";
        std::string text;
        // Each beacon becomes one export line, all with the same reception time.
        for (const Bytes& b : kMixedBeacons)
            text += SatnogsExportLine("2019-08-11 09:41:34", b) + "\n";
        WriteFile(path, text);
    }
    Session session;
    session.okris_only = c.okris_only;
    const CommandSummary read = c.input == Input::Kiss
                                    ? OpenKissFiles(session, DialogResultFromPaths({path}))
                                    : OpenSatnogsFiles(session, DialogResultFromPaths({path}));

    ASSERT_EQ(read.files.size(), 1u);
    // 5 beacons in every case: leaving foreign ones out does not lower the beacon count, only the
    // record count.
    EXPECT_EQ(read.files[0].beacons, 5);
    EXPECT_EQ(read.files[0].foreign_records, c.foreign_records);
    EXPECT_EQ(read.files[0].foreign_left_out, c.foreign_left_out);
    std::vector<double> markers;
    // Records are numbered from 1 to RecordCount inclusive.
    for (std::int64_t i = 1; i <= session.store.RecordCount(); ++i)
        markers.push_back(MarkerOf(session.store[i]));
    EXPECT_EQ(markers, c.markers);
    // Left-out frames leave no trace in the log, the hex dump or the identification.
    EXPECT_EQ(session.display.log.FrameCount(), c.markers.size());
    EXPECT_EQ(session.display.satellite_identification, "QT7KVA (OKRIS-A)");
    EXPECT_EQ(session.display.status_line, path + c.status_tail);
}

// Both DL0ABC and the near miss QT7KVC count as foreign, which gives 2. With the filter, markers 2
// and 4 go, leaving 1, 3 and 5, or 5, 3 and 1 for an export read from its last line.
INSTANTIATE_TEST_SUITE_P(Filter, OtherCallsignsTest,
                         testing::Values(FilterCase{"KissAllKept",
                                                    Input::Kiss,
                                                    false,
                                                    {1, 2, 3, 4, 5},
                                                    2,
                                                    0,
                                                    "; 2 records not from OKRIS-A/B"},
                                         FilterCase{"KissOkrisOnly",
                                                    Input::Kiss,
                                                    true,
                                                    {1, 3, 5},
                                                    0,
                                                    2,
                                                    "; 2 beacons not from OKRIS-A/B left out"},
                                         // An export is read from its last line up.
                                         FilterCase{"SatnogsAllKept",
                                                    Input::Satnogs,
                                                    false,
                                                    {5, 4, 3, 2, 1},
                                                    2,
                                                    0,
                                                    "; 2 records not from OKRIS-A/B"},
                                         FilterCase{"SatnogsOkrisOnly",
                                                    Input::Satnogs,
                                                    true,
                                                    {5, 3, 1},
                                                    0,
                                                    2,
                                                    "; 2 beacons not from OKRIS-A/B left out"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Builds the read result of one file. An unreadable file gets a fixed error text, and that text
// appears in the status line.
ReadSummary File(std::string path, bool readable, std::int64_t foreign, std::int64_t left_out) {
    ReadSummary s;
    s.path = std::move(path);
    s.readable = readable;
    if (!readable) s.error = "No such file or directory";
    s.foreign_records = foreign;
    s.foreign_left_out = left_out;
    return s;
}

struct StatusCase {
    const char* name;
    std::vector<ReadSummary> files;
    std::string expected;
};

class AfterLoadStatusTest : public testing::TestWithParam<StatusCase> {};

TEST_P(AfterLoadStatusTest, ComposesTheStatusLine) {
    // The second argument is the path shown when every file was read.
    EXPECT_EQ(AfterLoadStatusText(GetParam().files, "/data/b.kss"), GetParam().expected);
}

// The noun is singular for a count of 1, and counts are summed over files: 2 + 3 = 5. Each
// unreadable file replaces the path with "could not read <path>: <error>", in file order and
// joined by "; ", and the foreign count follows.
INSTANTIATE_TEST_SUITE_P(
    Cases, AfterLoadStatusTest,
    testing::Values(StatusCase{"OnlyOkris", {File("/data/a.kss", true, 0, 0)}, "/data/b.kss"},
                    StatusCase{"OneRecordSingular",
                               {File("/data/a.kss", true, 1, 0)},
                               "/data/b.kss; 1 record not from OKRIS-A/B"},
                    StatusCase{"CountedOverAllFiles",
                               {File("/data/a.kss", true, 2, 0), File("/data/b.kss", true, 3, 0)},
                               "/data/b.kss; 5 records not from OKRIS-A/B"},
                    StatusCase{"OneLeftOut",
                               {File("/data/a.kss", true, 0, 1)},
                               "/data/b.kss; 1 beacon not from OKRIS-A/B left out"},
                    StatusCase{
                        "FailuresReplaceThePath",
                        {File("/data/a.kss", false, 0, 0), File("/data/b.kss", true, 4, 0),
                         File("/data/c.kss", false, 0, 0)},
                        "could not read /data/a.kss: No such file or directory; could not read "
                        "/data/c.kss: No such file or directory; 4 records not from OKRIS-A/B"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace okris
