// The decimal separator of the user's locale, for programs that take it from the environment.
#pragma once

#include <string_view>

namespace okris {

// The locale in force for numbers: LC_ALL, else LC_NUMERIC, else LANG (the first one set and
// not empty; a null pointer is unset). Empty when none is set.
std::string_view NumericLocaleName(const char* lc_all, const char* lc_numeric, const char* lang);

// '.' or ',' as that locale writes numbers. The system's locale data decides when the locale is
// installed; otherwise its language and territory do ("de_DE.UTF-8" -> ','). "C", "POSIX" and
// an empty name give '.'.
char DecimalSeparatorOfLocale(std::string_view name);

}  // namespace okris
