// Files named on the command line or dropped on the window: SatNOGS exports by their name, the
// rest KISS captures.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "window_state/opened_files.h"

namespace okris {
namespace {

// Shared by both parameterised suites. is_export is the expected answer of whichever name test
// runs the case.
struct NameCase {
    const char* name;
    std::string_view path;
    bool is_export;
};

class ExportNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(ExportNameTest, GoesByTheLastSuffixOfTheFileName) {
    const NameCase& c = GetParam();
    EXPECT_EQ(IsSatnogsExportName(c.path), c.is_export);
}

// Case does not matter, and only the last suffix counts. A name that is only ".csv" still counts
// as an export. A trailing slash, a trailing dot or a longer suffix means the name is not an
// export.
INSTANTIATE_TEST_SUITE_P(Names, ExportNameTest,
                         testing::Values(NameCase{"Csv", "/data/export.csv", true},
                                         NameCase{"UpperCase", "/data/EXPORT.CSV", true},
                                         NameCase{"MixedCase", "export.CsV", true},
                                         NameCase{"NoFolder", "a.csv", true},
                                         NameCase{"SeveralDots", "/d/beacons.2024.csv", true},
                                         NameCase{"OnlySuffix", "/d/.csv", true},
                                         NameCase{"Capture", "/d/capture.kss", false},
                                         NameCase{"CsvNotLast", "/d/export.csv.kss", false},
                                         NameCase{"CsvFolder", "/d/exports.csv/capture", false},
                                         NameCase{"NoSuffix", "/d/csv", false},
                                         NameCase{"LongerSuffix", "/d/a.csvx", false},
                                         NameCase{"TrailingDot", "/d/a.csv.", false},
                                         NameCase{"FolderPath", "/d/x.csv/", false},
                                         NameCase{"NonAsciiAfterDot", "/d/a.\xc3\xa7sv", false}),
                         [](const auto& info) { return std::string(info.param.name); });

class RecordingNameTest : public testing::TestWithParam<NameCase> {};

// NameCase::is_export stands for "is a recording" here.
TEST_P(RecordingNameTest, GoesByTheLastSuffixOfTheFileName) {
    EXPECT_EQ(IsAudioRecordingName(GetParam().path), GetParam().is_export);
}

// Recognised recording suffixes are wav, flac, ogg, oga, opus, aiff, aif and au, in any case. As
// with exports, only the last suffix of the last path part counts, so a.wave and a.wav. are not
// recordings.
INSTANTIATE_TEST_SUITE_P(
    Names, RecordingNameTest,
    testing::Values(
        NameCase{"Wav", "/data/pass.wav", true}, NameCase{"UpperCase", "/data/PASS.WAV", true},
        NameCase{"Flac", "p.flac", true}, NameCase{"Ogg", "p.ogg", true},
        NameCase{"Oga", "p.oga", true}, NameCase{"Opus", "p.Opus", true},
        NameCase{"Aiff", "p.aiff", true}, NameCase{"Aif", "p.aif", true},
        NameCase{"Au", "p.au", true}, NameCase{"Capture", "/d/pass.kss", false},
        NameCase{"Export", "/d/pass.csv", false}, NameCase{"WavNotLast", "/d/pass.wav.kss", false},
        NameCase{"WavFolder", "/d/x.wav/capture", false}, NameCase{"NoSuffix", "/d/wav", false},
        NameCase{"LongerSuffix", "/d/a.wave", false}, NameCase{"TrailingDot", "/d/a.wav.", false}),
    [](const auto& info) { return std::string(info.param.name); });

// SortOpenedFiles splits the paths three ways and keeps each kind in the order it was given.
// Anything that is neither an export nor a recording, such as notes.txt, is taken as a capture.
TEST(OpenedFilesTest, RecordingsApartFromCapturesKeepingTheirOrder) {
    const std::vector<std::string> paths = {"b.wav", "x.csv", "a.kss", "c.FLAC", "notes.txt"};
    const OpenedFiles files = SortOpenedFiles(paths);
    EXPECT_EQ(files.exports, (std::vector<std::string>{"x.csv"}));
    EXPECT_EQ(files.captures, (std::vector<std::string>{"a.kss", "notes.txt"}));
    EXPECT_EQ(files.recordings, (std::vector<std::string>{"b.wav", "c.FLAC"}));
}

// Exports are kept in their given order whatever their case: x.csv before y.CSV.
TEST(OpenedFilesTest, PutsExportsFirstKeepingTheOrderWithinEachKind) {
    const std::vector<std::string> paths = {"b.kss", "x.csv", "a.kss", "y.CSV"};
    const OpenedFiles files = SortOpenedFiles(paths);
    EXPECT_EQ(files.exports, (std::vector<std::string>{"x.csv", "y.CSV"}));
    EXPECT_EQ(files.captures, (std::vector<std::string>{"b.kss", "a.kss"}));
}

TEST(OpenedFilesTest, WithoutExportsAllAreCaptures) {
    // "csv" has no dot, so it is no export. With no exports and no recordings, the captures equal
    // the input exactly, in order.
    const std::vector<std::string> paths = {"b.kss", "notes.txt", "csv"};
    const OpenedFiles files = SortOpenedFiles(paths);
    EXPECT_TRUE(files.exports.empty());
    EXPECT_EQ(files.captures, paths);
    // An empty list gives empty lists.
    const OpenedFiles none = SortOpenedFiles({});
    EXPECT_TRUE(none.exports.empty());
    EXPECT_TRUE(none.captures.empty());
}

}  // namespace
}  // namespace okris
