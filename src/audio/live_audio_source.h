// Where live audio comes from for okris-cli --audio: raw S16LE mono on standard input ("-"), or
// UDP datagrams of it as gqrx and SDR++ send them, received on a local address:
//
//   udp:IPV4:PORT       127.0.0.1 or 0.0.0.0 (every interface)
//   udp:[IPV6]:PORT     [::1] or [::]
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace okris::audio {

// gqrx's default UDP port.
inline constexpr std::uint16_t kGqrxUdpPort = 7355;
// Raw live audio without --audio-rate: what gqrx and SDR++ send.
inline constexpr int kLiveAudioDefaultRate = 48000;

struct LiveAudioSource {
    enum class Kind { kStdin, kUdp };
    Kind kind = Kind::kStdin;
    std::string address;  // kUdp: the numeric local address, without brackets
    std::uint16_t port = 0;

    // As the user writes it.
    std::string Text() const;
    friend bool operator==(const LiveAudioSource&, const LiveAudioSource&) = default;
};

// "-" or anything starting with "udp:": the value of --audio names live audio, not a file.
bool NamesLiveAudio(std::string_view text);

struct ParsedLiveAudioSource {
    std::optional<LiveAudioSource> source;
    std::string error;  // why the text is not a source; empty when it is one
};

ParsedLiveAudioSource ParseLiveAudioSource(std::string_view text);

}  // namespace okris::audio
