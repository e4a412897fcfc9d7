// The open dialog's outcomes and the sorted list of chosen files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture_test_support.h"
#include "readers/file_choice.h"

namespace okris {
namespace {

using namespace test_support;
using Paths = std::vector<std::string>;
using Kind = DialogResult::Kind;

// One selection: the test's name, the paths as chosen, and the names text the dialog returns for
// them.
struct NamesCase {
    const char* name;
    Paths paths;
    std::string text;
};

class DialogNamesTest : public testing::TestWithParam<NamesCase> {};

// The check runs both ways: the paths must give exactly this text, and the text must split back
// into the same paths in the same order.
TEST_P(DialogNamesTest, TextAsTheDialogReturnsItAndBack) {
    const std::string text = DialogNamesText(GetParam().paths);
    EXPECT_EQ(text, GetParam().text);
    EXPECT_EQ(PathsFromDialogNames(text), GetParam().paths);
}

using namespace std::string_literals;

// With several paths, the text is their shared folder followed by each name relative to it, all
// separated by NULs; a single path stays whole. The `s` suffix keeps the embedded NULs, which a
// plain literal would end at. OneFolder shows the given order is kept (b before a).
// SharedNameStart shows the folder is cut at a slash and not inside the common "pass".
// RelativeNames leaves the folder empty before the first NUL.
INSTANTIATE_TEST_SUITE_P(
    Selections, DialogNamesTest,
    testing::Values(
        NamesCase{"OneFile", {"/cap/pass 1.kss"}, "/cap/pass 1.kss"},
        NamesCase{"OneFolder", {"/cap/b.kss", "/cap/a.kss"}, "/cap\0b.kss\0a.kss"s},
        NamesCase{
            "SharedNameStart", {"/cap/pass1.kss", "/cap/pass2.kss"}, "/cap\0pass1.kss\0pass2.kss"s},
        NamesCase{"RootFolder", {"/a.kss", "/b.kss"}, "/\0a.kss\0b.kss"s},
        NamesCase{"Subfolders", {"/cap/x/a.kss", "/cap/y/b.kss"}, "/cap\0x/a.kss\0y/b.kss"s},
        NamesCase{"RelativeNames", {"a.kss", "old/b.kss"}, "\0a.kss\0old/b.kss"s}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DialogResultFromPaths, ReportsTooManyNamesPast2048Characters) {
    const std::string folder = "/captures";
    // Folder (9 characters), NUL, "first.kss", NUL, the second name: 20 + n.
    auto result_for = [&](std::size_t second_name_length) {
        return DialogResultFromPaths(
            {folder + "/first.kss", folder + "/" + std::string(second_name_length, 'x')});
    };
    // 20 + 2028 = 2048 characters, with no closing NUL counted, is still confirmed. One character
    // more tips it into TooManyNames.
    EXPECT_EQ(result_for(2048 - 20).kind, Kind::Confirmed);
    EXPECT_EQ(result_for(2048 - 20).returned_names.size(), 2048u);
    EXPECT_EQ(result_for(2048 - 19).kind, Kind::TooManyNames);
    // No paths at all reads as a cancel, not as an empty confirmed list.
    EXPECT_EQ(DialogResultFromPaths({}).kind, Kind::Cancelled);
}

TEST(DialogResultFromPaths, ConfirmedSelectionHasNoLimit) {
    Paths many;
    // 500 names of 13 to 15 characters each, plus the folder and NULs, run far past 2048.
    // ConfirmedSelection still confirms them, and they split back in the same order.
    for (int k = 0; k < 500; ++k) many.push_back("/archive/capture-" + std::to_string(k) + ".kss");
    const DialogResult result = ConfirmedSelection(many);
    EXPECT_EQ(result.kind, Kind::Confirmed);
    EXPECT_EQ(PathsFromDialogNames(result.returned_names), many);
}

TEST(List3Order, LettersWithoutCaseThenByteOrder) {
    Paths names = {"b.kss",        "B.kss", "a_b.kss", "aB.kss",
                   "\xC3\xA9.kss", "A.kss", "z.kss",   "a.kss"};
    // Case-folded comparison decides first. "a_b" precedes "aB" because '_' (0x5F) sorts below 'b'
    // (0x62), though in plain bytes 'B' (0x42) would lead. Names equal without case fall back to
    // bytes, so "A.kss" precedes "a.kss". The name starting with byte 0xC3 lands after every ASCII
    // letter.
    std::sort(names.begin(), names.end(),
              [](const std::string& x, const std::string& y) { return ChosenFilesBefore(x, y); });
    EXPECT_EQ(names, (Paths{"A.kss", "a.kss", "a_b.kss", "aB.kss", "B.kss", "b.kss", "z.kss",
                            "\xC3\xA9.kss"}));
}

class ChooseInputFilesTest : public testing::Test {
  protected:
    // Every test starts from a list chosen earlier, so it can tell a replaced list from a kept
    // one.
    void SetUp() override { session.display.chosen_files = {"/earlier/x.kss"}; }
    Session session;
};

TEST_F(ChooseInputFilesTest, ConfirmedFolderAndNamesFillTheListSorted) {
    const DialogResult result{Kind::Confirmed, "/cap\0b.kss\0a.kss"s};
    // The earlier list is replaced, not extended, and sorted: b.kss came first in the text but
    // a.kss leads.
    EXPECT_EQ(ChooseInputFiles(session, result), ChooseOutcome::GoOn);
    EXPECT_EQ(session.display.chosen_files, (Paths{"/cap/a.kss", "/cap/b.kss"}));
}

TEST_F(ChooseInputFilesTest, OnePathIsTakenWhole) {
    // A text without any NUL is one full path, not a folder.
    EXPECT_EQ(ChooseInputFiles(session, {Kind::Confirmed, "/cap/one.kss"}), ChooseOutcome::GoOn);
    EXPECT_EQ(session.display.chosen_files, Paths{"/cap/one.kss"});
}

struct StopCase {
    const char* name;
    Kind kind;
};

// Joins the fixture, for its earlier list, with the dialog outcome as parameter.
class ChooseStopTest : public ChooseInputFilesTest, public testing::WithParamInterface<StopCase> {};

TEST_P(ChooseStopTest, StopsAndKeepsTheEarlierList) {
    // Every outcome but Confirmed stops the choice, even with an empty names text, and leaves the
    // earlier list untouched.
    EXPECT_EQ(ChooseInputFiles(session, {GetParam().kind, {}}), ChooseOutcome::Stop);
    EXPECT_EQ(session.display.chosen_files, Paths{"/earlier/x.kss"});
}

INSTANTIATE_TEST_SUITE_P(Outcomes, ChooseStopTest,
                         testing::Values(StopCase{"Cancelled", Kind::Cancelled},
                                         StopCase{"TooManyNames", Kind::TooManyNames},
                                         StopCase{"Failed", Kind::Failed}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace okris
