/*
 * Converts text byte by byte into percent escapes and back, and reads a URL's query by cutting off
 * any "#" fragment, then splitting on "?", "&" and "=". The encoder and decoder keep no state
 * between calls. Both query functions read a pair the same way: the name runs up to the first "=",
 * and a pair with no "=" is all name. They differ in that one copies the URL with some names
 * removed, while the other returns the first value it finds.
 */
#include "url/url_encoding.h"

#include <algorithm>

#include "model/byte_fields.h"

namespace okris {
namespace {

// Only letters, digits and "-._~" pass unchanged, so a blank, a "+", a "/" or any byte above 127
// is escaped.
bool IsUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// -1 marks a character that is not a hex digit, and the decoder then copies the "%" as it stands.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string PercentEncoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (IsUnreserved(c)) {
            out.push_back(c);
        } else {
            out.push_back('%');
            // The cast keeps a byte above 127, such as a UTF-8 lead byte, from reaching the hex
            // writer as a negative value.
            AppendHexByte2(out, static_cast<std::uint8_t>(c));
        }
    }
    return out;
}

std::string PercentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%' && k + 2 < text.size() && HexValue(text[k + 1]) >= 0 &&
                   HexValue(text[k + 2]) >= 0) {
            out.push_back(static_cast<char>(HexValue(text[k + 1]) * 16 + HexValue(text[k + 2])));
            // Steps over the two digits; the loop's ++k then moves past the last one.
            k += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string WithoutQueryParameters(std::string_view url, std::span<const std::string_view> names) {
    const auto fragment = url.find('#');
    const std::string_view base = url.substr(0, fragment);
    const auto question = base.find('?');
    // The part before "?" is kept, and each pair that survives is added back after "?" (the first)
    // or "&" (the rest): with "u" removed, "a?u=x" gives "a" and "a?u=x&b=1" gives "a?b=1".
    std::string out(base.substr(0, question));
    if (question != std::string_view::npos) {
        char separator = '?';
        std::string_view query = base.substr(question + 1);
        while (!query.empty()) {
            const auto amp = query.find('&');
            const std::string_view pair = query.substr(0, amp);
            const std::string_view name = pair.substr(0, pair.find('='));
            // Empty pairs from "&&" or a trailing "&" are dropped as well; names match whole, so
            // "user" stays when "u" goes.
            if (!pair.empty() && std::ranges::find(names, name) == names.end()) {
                out.push_back(separator);
                out.append(pair);
                separator = '&';
            }
            if (amp == std::string_view::npos) break;
            query.remove_prefix(amp + 1);
        }
    }
    // The fragment is put back unchanged after the filtered query.
    if (fragment != std::string_view::npos) out.append(url.substr(fragment));
    return out;
}

std::optional<std::string_view> QueryParameter(std::string_view url, std::string_view name) {
    url = url.substr(0, url.find('#'));
    const auto question = url.find('?');
    if (question == std::string_view::npos) return std::nullopt;
    std::string_view query = url.substr(question + 1);
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const auto equals = pair.find('=');
        // Only the first pair with this name counts, and "?p" without "=" yields an empty value
        // rather than nothing, so a present but empty parameter differs from an absent one.
        if (pair.substr(0, equals) == name)
            return equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

}  // namespace okris
