#include "audio/live_audio_source.h"

#include "live/live_source.h"

namespace okris::audio {
namespace {

constexpr std::string_view kUdpPrefix = "udp:";

ParsedLiveAudioSource Fail(std::string_view text, std::string_view why) {
    return {std::nullopt, "\"" + std::string(text) +
                              "\" is not a live audio source: " + std::string(why) +
                              " (write - for standard input, udp:ADDRESS:PORT or "
                              "udp:[IPV6-ADDRESS]:PORT)"};
}

}  // namespace

std::string LiveAudioSource::Text() const {
    if (kind == Kind::kStdin) return "-";
    const bool v6 = address.find(':') != std::string::npos;
    return std::string(kUdpPrefix) + (v6 ? "[" + address + "]" : address) + ":" +
           std::to_string(port);
}

bool NamesLiveAudio(std::string_view text) {
    return text == "-" || text.starts_with(kUdpPrefix);
}

ParsedLiveAudioSource ParseLiveAudioSource(std::string_view text) {
    if (text == "-") return {LiveAudioSource{}, {}};
    if (!text.starts_with(kUdpPrefix)) return Fail(text, "neither - nor udp:");
    const std::string_view rest = text.substr(kUdpPrefix.size());
    if (rest.starts_with("/")) return Fail(text, "no ADDRESS:PORT after udp:");
    // The KISS source's HOST:PORT rules (brackets for IPv6, the port's range).
    const ParsedLiveSource host_port = ParseLiveSource(rest);
    if (!host_port.source)
        return Fail(text, "after udp: comes ADDRESS:PORT, the port from 1 to 65535");
    if (!IsNumericAddress(host_port.source->host))
        return Fail(text, "the local address must be numeric, such as 127.0.0.1, 0.0.0.0 or [::1]");
    LiveAudioSource source;
    source.kind = LiveAudioSource::Kind::kUdp;
    source.address = host_port.source->host;
    source.port = host_port.source->port;
    return {std::move(source), {}};
}

}  // namespace okris::audio
