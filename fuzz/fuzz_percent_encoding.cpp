// Percent-encoding both ways: encoding is undone by decoding, and decoding any text is safe.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "fuzz_support.h"
#include "url/url_encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::string encoded = okris::PercentEncoded(text);
    OKRIS_FUZZ_CHECK(okris::PercentDecoded(encoded) == text);
    // Safe anywhere in a query string or a form: nothing but unreserved characters and escapes.
    OKRIS_FUZZ_CHECK(
        encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                  "0123456789-._~%") == std::string::npos);

    // Decoding never grows the text, and gives each "%XX" its byte.
    const std::string decoded = okris::PercentDecoded(text);
    OKRIS_FUZZ_CHECK(decoded.size() <= text.size());
    std::string reference;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const int high = k + 2 < text.size() ? okris::fuzz::DigitValue(text[k + 1]) : -1;
        const int low = k + 2 < text.size() ? okris::fuzz::DigitValue(text[k + 2]) : -1;
        if (text[k] == '%' && high >= 0 && low >= 0) {
            reference.push_back(static_cast<char>(high * 16 + low));
            k += 2;
        } else {
            reference.push_back(text[k] == '+' ? ' ' : text[k]);
        }
    }
    OKRIS_FUZZ_CHECK(decoded == reference);
    return 0;
}
