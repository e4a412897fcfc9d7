// Case and blanks of protocol text: ASCII letters only, whatever the locale; other bytes and
// inner blanks as they are.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "text/ascii_text.h"

namespace okris {
namespace {

// One row: the text, the characters that count as blanks, and what TrimBlanks must leave.
struct TrimCase {
    // Becomes the test's name through the instantiation's name generator, so it must be a valid
    // identifier and unique in the suite.
    const char* name;
    // The views point at string literals, which last for the whole program, so the rows stay valid
    // whenever gtest runs them.
    std::string_view text, blanks, trimmed;
};

class TrimBlanksTest : public testing::TestWithParam<TrimCase> {};

TEST_P(TrimBlanksTest, DropsOnlyTheGivenBlanksAtTheEnds) {
    const TrimCase& c = GetParam();
    EXPECT_EQ(TrimBlanks(c.text, c.blanks), c.trimmed);
}

// The rows cover empty text, text made only of blanks, inner blanks that stay, line breaks kept or
// dropped depending on the set, a set the row supplies itself, and a byte outside ASCII that no
// set here removes.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrimBlanksTest,
    testing::Values(TrimCase{"Nothing", "", kSpaceAndTab, ""},
                    TrimCase{"OnlyBlanks", " \t \t", kSpaceAndTab, ""},
                    TrimCase{"BothEnds", "\t a b \t", kSpaceAndTab, "a b"},
                    TrimCase{"InnerBlanksStay", "a \t b", kSpaceAndTab, "a \t b"},
                    TrimCase{"OneCharacter", " x ", kSpaceAndTab, "x"},
                    TrimCase{"LineBreakIsNoSpaceOrTab", " x\r\n", kSpaceAndTab, "x\r\n"},
                    TrimCase{"LineBreakIsWhiteSpace", "\f\v x\r\n", kWhiteSpace, "x"},
                    TrimCase{"OwnSet", "\n\"token\"\r\n", "\r\n", "\"token\""},
                    TrimCase{"NonBreakingSpaceStays", "\xa0x\xa0", kWhiteSpace, "\xa0x\xa0"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each row gives a text with its expected lower-case and upper-case forms.
struct CaseCase {
    const char* name;
    std::string_view text, lower, upper;
};

class AsciiCaseTest : public testing::TestWithParam<CaseCase> {};

TEST_P(AsciiCaseTest, MapsOnlyAsciiLetters) {
    const CaseCase& c = GetParam();
    EXPECT_EQ(AsciiLowerCase(c.text), c.lower);
    EXPECT_EQ(AsciiUpperCase(c.text), c.upper);
    // Beyond the mappings, the text must compare equal to each of its forms, and the two checks
    // put the text first once and second once.
    EXPECT_TRUE(SameIgnoringAsciiCase(c.text, c.lower));
    EXPECT_TRUE(SameIgnoringAsciiCase(c.upper, c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AsciiCaseTest,
    testing::Values(CaseCase{"Empty", "", "", ""},
                    CaseCase{"Letters", "Retry-After", "retry-after", "RETRY-AFTER"},
                    CaseCase{"Hex", "c0ffee09", "c0ffee09", "C0FFEE09"},
                    // The letters' neighbours in ASCII: @ [ ` { stay.
                    CaseCase{"Neighbours", "@AZ[`az{", "@az[`az{", "@AZ[`AZ{"},
                    // Windows-1252 and UTF-8 bytes of accented letters are no ASCII letters.
                    CaseCase{"HighBytes", "\xc4\xe4 \xc3\x84", "\xc4\xe4 \xc3\x84",
                             "\xc4\xe4 \xc3\x84"}),
    [](const auto& info) { return std::string(info.param.name); });

struct SameCase {
    const char* name;
    std::string_view a, b;
    bool same;
};

class SameIgnoringAsciiCaseTest : public testing::TestWithParam<SameCase> {};

TEST_P(SameIgnoringAsciiCaseTest, ComparesLetterByLetter) {
    const SameCase& c = GetParam();
    EXPECT_EQ(SameIgnoringAsciiCase(c.a, c.b), c.same);
    // Every row is checked in both argument orders, so the comparison has to be symmetric.
    EXPECT_EQ(SameIgnoringAsciiCase(c.b, c.a), c.same);
}

// "Prefix" shows that texts of different length are unequal even when one starts the other. '@'
// (0x40) and '`' (0x60) differ by 0x20 just as a letter pair does, and so do the two high bytes of
// "HighBytesExactly", so a comparison that only ignored that bit would call either pair equal.
INSTANTIATE_TEST_SUITE_P(Cases, SameIgnoringAsciiCaseTest,
                         testing::Values(SameCase{"Equal", "next", "next", true},
                                         SameCase{"OtherCase", "nExT", "NEXT", true},
                                         SameCase{"Prefix", "next", "nex", false},
                                         SameCase{"OtherLetter", "next", "nexu", false},
                                         SameCase{"AtIsNoBacktick", "@", "`", false},
                                         SameCase{"HighBytesExactly", "\xc4", "\xe4", false},
                                         SameCase{"BothEmpty", "", "", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace okris
