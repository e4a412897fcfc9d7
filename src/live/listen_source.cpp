#include "live/listen_source.h"

#include <algorithm>

#include "live/live_source.h"

namespace okris {
namespace {

constexpr std::string_view kDevicePrefix = "device:";
constexpr std::string_view kUdpPrefix = "udp:";

ParsedListenSource Fail(std::string_view text, std::string_view why) {
    return {std::nullopt, "\"" + std::string(text) +
                              "\" is not an audio source: " + std::string(why) +
                              " (write device:ID, udp:ADDRESS:PORT or udp:[IPV6-ADDRESS]:PORT)"};
}

bool IsControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

std::string ListenSource::Text() const {
    if (kind == Kind::kDevice) return std::string(kDevicePrefix) + device_id;
    const bool v6 = address.find(':') != std::string::npos;
    return std::string(kUdpPrefix) + (v6 ? "[" + address + "]" : address) + ":" +
           std::to_string(port);
}

ParsedListenSource ParseListenSource(std::string_view text) {
    if (text.starts_with(kDevicePrefix)) {
        const std::string_view id = text.substr(kDevicePrefix.size());
        if (id.empty()) return Fail(text, "no device id after device:");
        if (std::ranges::any_of(id, IsControl))
            return Fail(text, "the id holds control characters");
        // conf.ini trims a value's blanks: such an id would not come back as it was.
        if (IsBlank(id.front()) || IsBlank(id.back()))
            return Fail(text, "the id starts or ends with a blank");
        ListenSource source;
        source.kind = ListenSource::Kind::kDevice;
        source.device_id = std::string(id);
        return {std::move(source), {}};
    }
    if (!text.starts_with(kUdpPrefix)) return Fail(text, "neither device: nor udp:");
    // The KISS source's HOST:PORT rules: brackets for IPv6, the port from 1 to 65535.
    const ParsedLiveSource host_port = ParseLiveSource(text.substr(kUdpPrefix.size()));
    if (!host_port.source || host_port.source->kind != LiveSource::Kind::Tcp)
        return Fail(text, "after udp: comes ADDRESS:PORT, the port from 1 to 65535");
    if (!IsNumericAddress(host_port.source->host))
        return Fail(text, "the local address must be numeric, such as 127.0.0.1, 0.0.0.0 or [::1]");
    ListenSource source;
    source.kind = ListenSource::Kind::kUdp;
    source.address = host_port.source->host;
    source.port = host_port.source->port;
    return {std::move(source), {}};
}

}  // namespace okris
