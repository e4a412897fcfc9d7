/*
 * Parses the text of a KISS source, either a serial device path with an optional "@BAUD" or
 * HOST:PORT with IPv6 in brackets, and writes it back in the same forms. The UDP helpers reuse the
 * HOST:PORT parsing, add the rule that the address be numeric as inet_pton reads it, and build the
 * text under the UDP audio prefix that ParseUdpEndpoint accepts back.
 */
#include "live/live_source.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <charconv>

namespace okris {
namespace {

constexpr std::string_view kForms = "write HOST:PORT, [IPV6-ADDRESS]:PORT or /dev/DEVICE[@BAUD]";

ParsedLiveSource Fail(std::string_view text, std::string_view why) {
    return {std::nullopt, "\"" + std::string(text) + "\" is not a KISS source: " +
                              std::string(why) + " (" + std::string(kForms) + ")"};
}

template <typename Int>
std::optional<Int> ParseDecimal(std::string_view digits, Int min, Int max) {
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    Int value{};
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size() || value < min || value > max)
        return std::nullopt;
    return value;
}

bool HasBlank(std::string_view s) {
    // Any byte up to space (so space, tab and control bytes) and DEL; the cast lets bytes above
    // 0x7F through.
    return std::any_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == '\x7f'; });
}

}  // namespace

std::string LiveSource::Text() const {
    // Serial text always carries "@" and the baud the field holds, even when the parsed text had
    // none.
    if (kind == Kind::Serial) return device + "@" + std::to_string(baud);
    // A colon can only be in an IPv6 host, which goes in brackets so that parsing reads it back.
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

ParsedLiveSource ParseLiveSource(std::string_view text) {
    if (text.empty()) return Fail(text, "it is empty");
    if (HasBlank(text)) return Fail(text, "it holds blanks or control characters");

    if (text.front() == '/') {
        LiveSource source;
        source.kind = LiveSource::Kind::Serial;
        // The last '@' separates the baud, so "/dev/a@b@9600" gives device "/dev/a@b". Without an
        // '@', at is npos and the device is the whole text.
        const std::size_t at = text.rfind('@');
        source.device = std::string(text.substr(0, at));
        if (at != std::string_view::npos) {
            const auto baud = ParseDecimal<std::int32_t>(text.substr(at + 1), 1, 100'000'000);
            if (!baud) return Fail(text, "the baud rate after \"@\" is not a positive number");
            source.baud = *baud;
        }
        // Refuses "/" and paths ending in '/', such as "/dev/".
        if (source.device.size() < 2 || source.device.back() == '/')
            return Fail(text, "no device name");
        return {std::move(source), {}};
    }

    std::string_view host, port_text;
    if (text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos) return Fail(text, "no \"]\" after the IPv6 address");
        // The host must hold a colon, so "[localhost]:80" is refused as not IPv6.
        host = text.substr(1, close - 1);
        if (host.empty() || host.find(':') == std::string_view::npos)
            return Fail(text, "no IPv6 address in the brackets");
        // "[::1]:" passes here with an empty port text, which the port parse then refuses.
        if (close + 1 >= text.size() || text[close + 1] != ':')
            return Fail(text, "no \":PORT\" after the brackets");
        port_text = text.substr(close + 2);
    } else {
        // Split at the last colon. A host that still holds a colon is refused, so "::1:8001" is
        // never split into host "::1" and port 8001.
        const std::size_t colon = text.rfind(':');
        if (colon == std::string_view::npos) return Fail(text, "no \":PORT\"");
        host = text.substr(0, colon);
        port_text = text.substr(colon + 1);
        if (host.empty()) return Fail(text, "no host before \":\"");
        if (host.find(':') != std::string_view::npos)
            return Fail(text, "an IPv6 address must be written in brackets");
        // These characters belong to the bracket, device and baud syntax.
        if (host.find_first_of("[]/@") != std::string_view::npos)
            return Fail(text, "the host name holds a character no host name has");
    }
    const auto port = ParseDecimal<std::uint32_t>(port_text, 1, 65535);
    if (!port) return Fail(text, "the port is not a number from 1 to 65535");
    LiveSource source;
    source.host = std::string(host);
    source.port = static_cast<std::uint16_t>(*port);
    return {std::move(source), {}};
}

bool IsNumericAddress(const std::string& address) {
    std::array<unsigned char, 16> binary{};
    // The family is chosen by the presence of a colon. The 16-byte buffer fits either address. A
    // name such as "localhost" is refused, since inet_pton only reads numeric forms.
    const int family = address.find(':') != std::string::npos ? AF_INET6 : AF_INET;
    return inet_pton(family, address.c_str(), binary.data()) == 1;
}

std::optional<UdpEndpoint> ParseUdpEndpoint(std::string_view address_port, std::string& error) {
    // A leading "/" would read as a serial device.
    const ParsedLiveSource host_port =
        address_port.starts_with("/") ? ParsedLiveSource{} : ParseLiveSource(address_port);
    // A default-constructed result has no source, so a leading "/" ends here too, as does any
    // serial form.
    if (!host_port.source || host_port.source->kind != LiveSource::Kind::Tcp) {
        error = "after udp: comes ADDRESS:PORT, the port from 1 to 65535";
        return std::nullopt;
    }
    if (!IsNumericAddress(host_port.source->host)) {
        error = "the local address must be numeric, such as 127.0.0.1, 0.0.0.0 or [::1]";
        return std::nullopt;
    }
    return UdpEndpoint{host_port.source->host, host_port.source->port};
}

std::string UdpEndpointText(const std::string& address, std::uint16_t port) {
    // IPv6 goes in brackets, so ParseUdpEndpoint reads the text back to the same address and port.
    const bool v6 = address.find(':') != std::string::npos;
    return std::string(kUdpAudioPrefix) + (v6 ? "[" + address + "]" : address) + ":" +
           std::to_string(port);
}

}  // namespace okris
