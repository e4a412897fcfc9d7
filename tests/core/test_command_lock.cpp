// The window's command lock and its status line, without a window: one command at a time, the
// refused one named after the session's text or a load's progress.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "window_state/command_lock.h"
#include "window_state/status_line.h"

namespace okris {
namespace {

// One row per command: the refused command and the exact text the user should read. The same text
// is checked twice, once from RefusalText and once from a CommandLock that refused the command.
struct RefusalCase {
    const char* name;
    WindowCommand command;
    std::string_view text;
};

class RefusalTextTest : public testing::TestWithParam<RefusalCase> {};

// Checking both paths ensures the lock stores RefusalText's wording unchanged, not text of its
// own.
TEST_P(RefusalTextTest, NamesWhatDidNotHappen) {
    const RefusalCase& c = GetParam();
    EXPECT_EQ(RefusalText(c.command), c.text);
    CommandLock lock;
    // Begin on a fresh lock has to succeed so that the refusal happens while a command holds the
    // lock, as it does in the window.
    ASSERT_TRUE(lock.Begin());
    lock.Refuse(c.command);
    EXPECT_EQ(lock.Refusal(), c.text);
}

// Every expected text ends in the same reason, "another command is still running". Only the first
// part changes, and it names what did not happen for that command.
INSTANTIATE_TEST_SUITE_P(
    Commands, RefusalTextTest,
    testing::Values(RefusalCase{"OpenFiles", WindowCommand::OpenFiles,
                                "files not opened: another command is still running"},
                    RefusalCase{"Export", WindowCommand::Export,
                                "nothing written: another command is still running"},
                    RefusalCase{"Connect", WindowCommand::Connect,
                                "not connected: another command is still running"},
                    RefusalCase{"Listen", WindowCommand::Listen,
                                "not listening: another command is still running"},
                    RefusalCase{"Settings", WindowCommand::Settings,
                                "settings not opened: another command is still running"},
                    RefusalCase{"Download", WindowCommand::Download,
                                "nothing downloaded: another command is still running"},
                    RefusalCase{"Range", WindowCommand::Range,
                                "range not changed: another command is still running"}),
    [](const auto& info) { return std::string(info.param.name); });

// The lock behaves as a single flag. Begin succeeds only while the lock is free, and a failed
// Begin leaves the current holder in place. End frees the lock, after which Begin succeeds again.
TEST(CommandLockTest, RefusesOthersWhileOneRunsAndFreesAtItsEnd) {
    CommandLock lock;
    EXPECT_FALSE(lock.Held());
    ASSERT_TRUE(lock.Begin());
    EXPECT_TRUE(lock.Held());
    EXPECT_FALSE(lock.Begin());
    EXPECT_TRUE(lock.Held());  // the refused one does not take it over
    lock.End();
    EXPECT_FALSE(lock.Held());
    EXPECT_TRUE(lock.Begin());
}

// The refusal text is separate from holding the lock. It starts empty, and each Refuse overwrites
// it. A failed Begin or an End leaves it unchanged, so the user still sees it after the running
// command finishes. Only a successful Begin clears it.
TEST(CommandLockTest, ARefusalStaysUntilTheNextCommandBegins) {
    CommandLock lock;
    EXPECT_EQ(lock.Refusal(), "");
    ASSERT_TRUE(lock.Begin());
    lock.Refuse(WindowCommand::Export);
    lock.Refuse(WindowCommand::Connect);  // the latest one is told
    EXPECT_EQ(lock.Refusal(), RefusalText(WindowCommand::Connect));
    EXPECT_FALSE(lock.Begin());
    EXPECT_EQ(lock.Refusal(), RefusalText(WindowCommand::Connect));
    lock.End();
    EXPECT_EQ(lock.Refusal(), RefusalText(WindowCommand::Connect));  // still news after the end
    ASSERT_TRUE(lock.Begin());
    EXPECT_EQ(lock.Refusal(), "");
}

// Three inputs to StatusLineText and the line they should produce. An empty string stands for a
// part that has nothing to show.
struct StatusCase {
    const char* name;
    std::string_view session_line, load_progress, refusal, shown;
};

class StatusLineTextTest : public testing::TestWithParam<StatusCase> {};

TEST_P(StatusLineTextTest, PutsProgressOverTheSessionAndTheRefusalAfter) {
    const StatusCase& c = GetParam();
    EXPECT_EQ(StatusLineText(c.session_line, c.load_progress, c.refusal), c.shown);
}

// When progress is not empty, it takes the session text's place. A refusal that is not empty
// follows after " - ". Empty parts add no separator: "3 files read" with "nothing written: busy"
// gives "3 files read - nothing written: busy", while a refusal alone is shown bare.
INSTANTIATE_TEST_SUITE_P(
    Lines, StatusLineTextTest,
    testing::Values(StatusCase{"Nothing", "", "", "", ""},
                    StatusCase{"SessionOnly", "3 files read", "", "", "3 files read"},
                    StatusCase{"ProgressReplacesSession", "3 files read",
                               "a.kss (file 1 of 2, 40 %)", "", "a.kss (file 1 of 2, 40 %)"},
                    StatusCase{"ProgressWithoutSession", "", "a.kss (file 1 of 1, 5 %)", "",
                               "a.kss (file 1 of 1, 5 %)"},
                    StatusCase{"RefusalAfterSession", "3 files read", "", "nothing written: busy",
                               "3 files read - nothing written: busy"},
                    StatusCase{"RefusalAfterProgress", "old", "a.kss (file 1 of 1, 5 %)",
                               "not connected", "a.kss (file 1 of 1, 5 %) - not connected"},
                    StatusCase{"RefusalAlone", "", "", "range not changed", "range not changed"}),
    [](const auto& info) { return std::string(info.param.name); });

// The line holds the status text now and before holds the text from before the operation. The note
// is added to it, giving result.
struct NoteCase {
    const char* name;
    std::string_view line, before, note, result;
};

class StatusNoteTest : public testing::TestWithParam<NoteCase> {};

TEST_P(StatusNoteTest, FollowsWhatTheOperationSaidAndReplacesOlderText) {
    const NoteCase& c = GetParam();
    EXPECT_EQ(WithStatusNote(c.line, c.before, c.note), c.result);
}

// The note replaces the line when the line is empty or still equals before, because the operation
// wrote nothing of its own. If the operation changed the line, its text stays and the note follows
// after "; ". For example, "axis: time" with before "3 files read" gives "axis: time; not
// remembered".
INSTANTIATE_TEST_SUITE_P(
    Notes, StatusNoteTest,
    testing::Values(NoteCase{"EmptyLine", "", "", "not remembered", "not remembered"},
                    NoteCase{"OlderTextGivesWay", "3 files read", "3 files read", "not remembered",
                             "not remembered"},
                    NoteCase{"OperationTextStays", "axis: time", "3 files read", "not remembered",
                             "axis: time; not remembered"},
                    NoteCase{"OperationClearedTheLine", "", "3 files read", "not remembered",
                             "not remembered"}),
    [](const auto& info) { return std::string(info.param.name); });

struct JoinCase {
    const char* name;
    std::string_view first, second, joined;
};

class JoinedStatusTest : public testing::TestWithParam<JoinCase> {};

TEST_P(JoinedStatusTest, LeavesOutAnEmptyPart) {
    const JoinCase& c = GetParam();
    EXPECT_EQ(JoinedStatus(c.first, c.second), c.joined);
}

// The two parts are joined with "; " only when both are non-empty. With one empty part the other
// is returned alone, and with both empty the result is empty.
INSTANTIATE_TEST_SUITE_P(
    Parts, JoinedStatusTest,
    testing::Values(JoinCase{"Both", "saved", "outbox closed", "saved; outbox closed"},
                    JoinCase{"FirstEmpty", "", "outbox closed", "outbox closed"},
                    JoinCase{"SecondEmpty", "saved", "", "saved"}, JoinCase{"None", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct CancelledCase {
    const char* name;
    std::size_t files_after;
    std::string_view note;
};

class LoadCancelledNoteTest : public testing::TestWithParam<CancelledCase> {};

// The path is kept verbatim. The ending depends on files_after: 0 adds nothing, 1 uses the
// singular "the file after it", and any larger count is written as a number, as in "the 12 files
// after it".
TEST_P(LoadCancelledNoteTest, NamesTheFileAndCountsThoseAfterIt) {
    const CancelledCase& c = GetParam();
    EXPECT_EQ(LoadCancelledNote("/d/b.kss", c.files_after), c.note);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, LoadCancelledNoteTest,
    testing::Values(CancelledCase{"LastFile", 0, "loading cancelled: /d/b.kss left out"},
                    CancelledCase{"OneAfter", 1,
                                  "loading cancelled: /d/b.kss left out with the file after it"},
                    CancelledCase{"SeveralAfter", 12,
                                  "loading cancelled: /d/b.kss left out with the 12 files after "
                                  "it"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace okris
