// Where live KISS frames come from: a KISS TCP server (the program is the client) or a serial
// KISS TNC.
//
//   HOST:PORT           host name or IPv4 address, port 1 to 65535
//   [V6ADDR]:PORT       IPv6 address in brackets
//   /dev/PATH[@BAUD]    serial device (any path starting with "/"), 9600 baud unless given
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "retry/backoff.h"

namespace okris {

inline constexpr std::int32_t kDefaultSerialBaud = 9600;
// The usual KISS TCP ports of software modems.
inline constexpr std::string_view kDireWolfKissSource = "127.0.0.1:8001";
inline constexpr std::string_view kSoundmodemKissSource = "127.0.0.1:8100";

// A refused or lost connection is tried again after one second, then two, four... up to thirty:
// a modem started a little later is found quickly, one that stays away is not hammered.
inline constexpr Backoff kReconnectBackoff{std::chrono::seconds{1}, 2, std::chrono::seconds{30}};

struct LiveSource {
    enum class Kind { Tcp, Serial };
    Kind kind = Kind::Tcp;
    std::string host;  // Tcp: name or address, without brackets
    std::uint16_t port = 0;
    std::string device;  // Serial
    std::int32_t baud = kDefaultSerialBaud;

    // As the user writes it, baud always shown for a device.
    std::string Text() const;
    friend bool operator==(const LiveSource&, const LiveSource&) = default;
};

struct ParsedLiveSource {
    std::optional<LiveSource> source;
    std::string error;  // why the text is not a source; empty when it is one
};

ParsedLiveSource ParseLiveSource(std::string_view text);

// An IPv4 or IPv6 address in digits (no brackets): what a socket binds, where a name could stand
// for several addresses or none.
bool IsNumericAddress(const std::string& address);

// Live audio received over UDP, "udp:ADDRESS:PORT" or "udp:[IPV6]:PORT": a numeric local address
// to bind, with the KISS source's HOST:PORT rules (brackets for IPv6, the port's range).
inline constexpr std::string_view kUdpAudioPrefix = "udp:";

struct UdpEndpoint {
    std::string address;  // numeric, without brackets
    std::uint16_t port = 0;
};

// The text after "udp:"; nullopt, with `error`, when it is not a local address and port.
std::optional<UdpEndpoint> ParseUdpEndpoint(std::string_view address_port, std::string& error);
// "udp:" and the address (IPv6 in brackets) and port, as ParseUdpEndpoint reads them back.
std::string UdpEndpointText(const std::string& address, std::uint16_t port);

}  // namespace okris
