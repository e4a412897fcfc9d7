/*
 * Finds the decimal separator of the user's number locale. NumericLocaleName picks the first
 * non-empty value of LC_ALL, LC_NUMERIC and LANG. DecimalSeparatorOfLocale first asks the C++
 * locale for its decimal point. If that locale cannot be built, or reports something other than
 * '.' or ',', SeparatorFromName guesses from the name using two fixed tables: territories that
 * write a point, then languages that write a comma.
 */
#include "export/decimal_separator.h"

#include <algorithm>
#include <array>
#include <locale>
#include <stdexcept>
#include <string>

namespace okris {
namespace {

// Languages whose usual number form has a decimal comma.
constexpr std::array<std::string_view, 50> kCommaLanguages = {
    "af", "az", "be", "bg", "bs", "ca", "cs", "da", "de", "el", "es", "et", "eu",
    "fi", "fo", "fr", "fy", "gl", "hr", "hu", "hy", "id", "is", "it", "ka", "kk",
    "ky", "lb", "lt", "lv", "mk", "mn", "nb", "nl", "nn", "no", "pl", "pt", "ro",
    "ru", "sk", "sl", "sq", "sr", "sv", "tr", "uk", "uz", "vi", "wa"};

// Territories that write a decimal point although their language usually has a comma.
constexpr std::array<std::string_view, 12> kPointTerritories = {"de_CH", "it_CH", "de_LI", "es_MX",
                                                                "es_US", "es_PR", "es_DO", "es_GT",
                                                                "es_HN", "es_NI", "es_PA", "es_SV"};

template <std::size_t N>
bool Contains(const std::array<std::string_view, N>& list, std::string_view v) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

char SeparatorFromName(std::string_view name) {
    // language[_territory][.codeset][@modifier]
    const std::string_view base = name.substr(0, name.find_first_of(".@"));
    const std::string_view language = base.substr(0, base.find('_'));
    // Territories are checked before languages, so de_CH gives '.' although "de" is a comma
    // language.
    if (Contains(kPointTerritories, base)) return '.';
    if (Contains(kCommaLanguages, language)) return ',';
    // A language in neither table gets '.'.
    return '.';
}

}  // namespace

std::string_view NumericLocaleName(const char* lc_all, const char* lc_numeric, const char* lang) {
    for (const char* v : {lc_all, lc_numeric, lang})
        if (v != nullptr && *v != '\0') return v;
    return {};
}

char DecimalSeparatorOfLocale(std::string_view name) {
    // These names give '.' without asking the system locale.
    if (name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.")) return '.';
    try {
        const std::locale locale{std::string(name)};
        const char point = std::use_facet<std::numpunct<char>>(locale).decimal_point();
        // Any other decimal point reported falls through to the guess from the name.
        if (point == '.' || point == ',') return point;
    } catch (const std::runtime_error&) {
        // Not installed here: fall back on what the name says.
    }
    return SeparatorFromName(name);
}

}  // namespace okris
