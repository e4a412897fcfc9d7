// The golden-file comparison must fail on any difference and say where it is.
#include <gtest/gtest.h>

#include "same_text.h"

namespace okris::test_support {
namespace {

// One comparison case: the two texts and a fragment the failure message must contain.
struct DiffCase {
    const char* name;
    std::string_view actual, expected;
    const char* where;  // expected text of the failure message, "" when the texts are equal
};

class SameTextTest : public testing::TestWithParam<DiffCase> {};

TEST_P(SameTextTest, FailsOnAnyDifferenceNamingLineAndColumn) {
    const DiffCase& row = GetParam();
    // "a" and "b" only fill the two expression-name arguments; the checks read just the result and
    // its message.
    const testing::AssertionResult result = SameText("a", "b", row.actual, row.expected);
    EXPECT_EQ(static_cast<bool>(result), std::string_view(row.where).empty());
    // An empty `where` is found in any message, so the equal cases pass this check whatever the
    // message says.
    EXPECT_NE(std::string(result.message()).find(row.where), std::string::npos) << result.message();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SameTextTest,
    testing::Values(DiffCase{"Equal", "x\r\ny\r\n", "x\r\ny\r\n", ""},
                    DiffCase{"Empty", "", "", ""},
                    DiffCase{"SecondLineThirdColumn", "ab\r\ncdX\r\n", "ab\r\ncdY\r\n",
                             "at line 2, column 3 (byte 6; sizes 9 and 9)\n"
                             "  actual:   \"cdX\\r\"\n"
                             "  expected: \"cdY\\r\""},
                    DiffCase{"ActualEndsEarly", "ab\r\n", "ab\r\ncd",
                             "line 2, column 1 (byte 4; sizes 4 and 6)\n"
                             "  actual:   <end of text>\n"
                             "  expected: \"cd\""},
                    DiffCase{"LfAgainstCrLf", "a\nb", "a\r\nb", "line 1, column 2"},
                    DiffCase{"OneByteOfMany", std::string_view("same\0x", 6),
                             std::string_view("same\0y", 6), "\"same\\x00x\""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace okris::test_support
