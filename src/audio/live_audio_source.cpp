/*
 * Parses the value of --audio. "-" selects standard input, and "udp:" followed by an endpoint that
 * ParseUdpEndpoint accepts selects a UDP source. Any other text fails with a message naming the
 * text, the reason and the accepted forms. Text gives "-" back for standard input and defers to
 * UdpEndpointText for UDP.
 */
#include "audio/live_audio_source.h"

#include "live/live_source.h"

namespace okris::audio {
namespace {

ParsedLiveAudioSource Fail(std::string_view text, std::string_view why) {
    // The source is left empty and the message carries the reason.
    return {std::nullopt, "\"" + std::string(text) +
                              "\" is not a live audio source: " + std::string(why) +
                              " (write - for standard input, udp:ADDRESS:PORT or "
                              "udp:[IPV6-ADDRESS]:PORT)"};
}

}  // namespace

std::string LiveAudioSource::Text() const {
    if (kind == Kind::kStdin) return "-";
    return UdpEndpointText(address, port);
}

bool NamesLiveAudio(std::string_view text) {
    return text == "-" || text.starts_with(kUdpAudioPrefix);
}

ParsedLiveAudioSource ParseLiveAudioSource(std::string_view text) {
    // Default-constructed means kStdin; the error stays empty on success.
    if (text == "-") return {LiveAudioSource{}, {}};
    if (!text.starts_with(kUdpAudioPrefix)) return Fail(text, "neither - nor udp:");
    std::string error;
    // Only the part after the prefix goes to the endpoint parser, whose own error becomes the
    // reason.
    const auto endpoint = ParseUdpEndpoint(text.substr(kUdpAudioPrefix.size()), error);
    if (!endpoint) return Fail(text, error);
    LiveAudioSource source;
    source.kind = LiveAudioSource::Kind::kUdp;
    source.address = endpoint->address;
    source.port = endpoint->port;
    return {std::move(source), {}};
}

}  // namespace okris::audio
