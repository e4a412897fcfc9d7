/*
 * Parameterized tests check FormatFixed and FormatGeneral against a table of values, all with '.'
 * as the separator. A separate plain test checks the comma separator and which form FormatValue
 * picks. Each FormCase pairs a double with its expected two-decimal fixed text and its general
 * text. Several cases show fixed rounding the already-short decimal text rather than the exact
 * binary value.
 */
#include <gtest/gtest.h>

#include "model/display_forms.h"

namespace okris {
namespace {

// One value with its expected fixed text (two decimals) and general text (at most 15 significant
// digits, shortest form).
struct FormCase {
    double value;
    const char* fixed;
    const char* general;
};

class DisplayFormsTest : public testing::TestWithParam<FormCase> {};

// Fixed rounds the decimal text, not the binary value. 12500*0.0043988 is stored just below
// 54.985, but its text is "54.985", so fixed gives "54.99". A result that rounds to zero drops the
// sign: -0.001 gives "0.00".
TEST_P(DisplayFormsTest, FixedRoundsTheDecimalTextHalfAwayFromZero) {
    EXPECT_EQ(FormatFixed(GetParam().value, '.'), GetParam().fixed);
}
TEST_P(DisplayFormsTest, GeneralIsTheShortestTextOfFifteenDigits) {
    EXPECT_EQ(FormatGeneral(GetParam().value, '.'), GetParam().general);
}

// Other edge cases: 999.995 carries to "1000.00". For 1e20, fixed writes every digit while general
// switches to an exponent. 123456789012345678 keeps 15 significant digits and fills with zeros,
// giving "123456789012346000.00".
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayFormsTest,
    testing::Values(FormCase{12500 * 0.0043988, "54.99", "54.985"},  // binary 54.98499999...
                    FormCase{21.125, "21.13", "21.125"}, FormCase{-0.125, "-0.13", "-0.125"},
                    FormCase{-0.001, "0.00", "-0.001"}, FormCase{-0.0, "0.00", "-0"},
                    FormCase{0, "0.00", "0"}, FormCase{-7, "-7.00", "-7"},
                    FormCase{0.005, "0.01", "0.005"}, FormCase{0.004999, "0.00", "0.004999"},
                    FormCase{999.995, "1000.00", "999.995"}, FormCase{9.999, "10.00", "9.999"},
                    FormCase{0.1 + 0.2, "0.30", "0.3"}, FormCase{-200, "-200.00", "-200"},
                    FormCase{100 * 0.0043988, "0.44", "0.43988"},
                    FormCase{2147483648.0, "2147483648.00", "2147483648"},
                    FormCase{1e20, "100000000000000000000.00", "1e+20"},
                    FormCase{123456789012345678.0, "123456789012346000.00", "1.23456789012346e+17"},
                    FormCase{1e-5, "0.00", "1e-05"},
                    FormCase{-32768 * 333.333, "-10922655.74", "-10922655.744"}));

// FormatValue's first argument chooses the form. With the same -7, 91 gives the fixed text "-7,00"
// and 30 gives the general text "-7".
TEST(DisplayForms, UseTheGivenDecimalSeparator) {
    EXPECT_EQ(FormatFixed(-7, ','), "-7,00");
    EXPECT_EQ(FormatGeneral(0.5, ','), "0,5");
    EXPECT_EQ(FormatValue(91, -7, ','), "-7,00");  // fixed form, though it has no unit
    EXPECT_EQ(FormatValue(30, -7, ','), "-7");
}

}  // namespace
}  // namespace okris
