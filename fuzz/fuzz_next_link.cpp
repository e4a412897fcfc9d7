// A Link header as an older SatNOGS DB sends it with a bare list of frames.
#include <cstdint>
#include <string>
#include <string_view>

#include "forward/satnogs_export_file.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view header(reinterpret_cast<const char*>(data), size);

    // A link found is one written between "<" and ">" in the header.
    const std::string next = okris::NextLink(header);
    if (!next.empty()) {
        OKRIS_FUZZ_CHECK(next.find('>') == std::string::npos);
        OKRIS_FUZZ_CHECK(header.find("<" + next + ">") != std::string_view::npos);
    }

    // Any URL without ">" put in a rel="next" link is found, wherever the link stands.
    const std::string_view url = header.substr(0, header.find('>'));
    if (url.find_first_of("<,") == std::string_view::npos) {
        const std::string own = "<" + std::string(url) + ">; rel=\"next\"";
        OKRIS_FUZZ_CHECK(okris::NextLink(own) == url);
        OKRIS_FUZZ_CHECK(okris::NextLink("<https://db.example/?p=1>; rel=\"prev\", " + own) == url);
        OKRIS_FUZZ_CHECK(okris::NextLink(own + ", <https://db.example/?p=3>; rel=\"last\"") == url);
    }
    return 0;
}
