// What the window listens to, as conf.ini remembers it (AUDIO_SOURCE):
//
//   device:ID           a sound card input by the id the system gives it (Qt's QAudioDevice::id)
//   udp:IPV4:PORT       UDP datagrams of S16LE mono received on a local address, as
//   udp:[IPV6]:PORT     okris-cli --audio udp:ADDRESS:PORT receives them
//
// A device id is kept as the system wrote it; only what a conf.ini line cannot hold is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace okris {

inline constexpr std::string_view kDefaultListenUdpAddress = "127.0.0.1";
inline constexpr std::uint16_t kDefaultListenUdpPort = 7355;  // gqrx's

struct ListenSource {
    enum class Kind { kDevice, kUdp };
    Kind kind = Kind::kUdp;
    std::string device_id;                                        // kDevice
    std::string address = std::string(kDefaultListenUdpAddress);  // kUdp: numeric, no brackets
    std::uint16_t port = kDefaultListenUdpPort;

    // As conf.ini holds it: "device:ID" or "udp:ADDRESS:PORT".
    std::string Text() const;
    friend bool operator==(const ListenSource&, const ListenSource&) = default;
};

struct ParsedListenSource {
    std::optional<ListenSource> source;
    std::string error;  // why the text is no source; empty when it is one
};

ParsedListenSource ParseListenSource(std::string_view text);

}  // namespace okris
