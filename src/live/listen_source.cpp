/*
 * Turns the conf.ini text of an audio source into a ListenSource and back. Text after "device:" is
 * kept as the device id unless it is empty, holds control characters or starts or ends with a
 * blank. Any other text must carry the UDP audio prefix, and the rest goes through
 * ParseUdpEndpoint, which also requires a numeric address. Every refusal goes through Fail, which
 * quotes the text and names the forms that are accepted.
 */
#include "live/listen_source.h"

#include <algorithm>

#include "live/live_source.h"

namespace okris {
namespace {

constexpr std::string_view kDevicePrefix = "device:";

// No source, and a message naming the text, the reason and the accepted forms.
ParsedListenSource Fail(std::string_view text, std::string_view why) {
    return {std::nullopt, "\"" + std::string(text) +
                              "\" is not an audio source: " + std::string(why) +
                              " (write device:ID, udp:ADDRESS:PORT or udp:[IPV6-ADDRESS]:PORT)"};
}

// The cast to unsigned char keeps bytes above 0x7F, such as UTF-8 in a device id, from counting as
// control characters.
bool IsControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// Only space and tab; other bytes below 0x20 are already refused as control characters.
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

std::string ListenSource::Text() const {
    if (kind == Kind::kDevice) return std::string(kDevicePrefix) + device_id;
    return UdpEndpointText(address, port);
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
    if (!text.starts_with(kUdpAudioPrefix)) return Fail(text, "neither device: nor udp:");
    std::string error;
    const auto endpoint = ParseUdpEndpoint(text.substr(kUdpAudioPrefix.size()), error);
    if (!endpoint) return Fail(text, error);
    ListenSource source;
    source.kind = ListenSource::Kind::kUdp;
    source.address = endpoint->address;
    source.port = endpoint->port;
    return {std::move(source), {}};
}

}  // namespace okris
