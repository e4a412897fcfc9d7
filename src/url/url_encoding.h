// Percent-encoding as forms and query strings use it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace okris {

// Every byte but letters, digits and "-._~" as "%XX" (upper-case hex): safe in a form body and in
// a query string alike.
std::string PercentEncoded(std::string_view text);

// "%XX" decoded and "+" read as a blank, as servers read a query string; a "%" without two hex
// digits stays as it is.
std::string PercentDecoded(std::string_view text);

// `url` without the query parameters of these names (a "?" left with nothing after it goes too).
std::string WithoutQueryParameters(std::string_view url, std::span<const std::string_view> names);

// The raw (still encoded) value of the first `name` parameter of a URL's query, or nothing.
std::optional<std::string_view> QueryParameter(std::string_view url, std::string_view name);

}  // namespace okris
