// A server's answer as the forwarding reads it: Retry-After and both verdicts.
//   byte 0-1: the status; then the Retry-After value up to the first LF; the rest is the body.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "forward/delivery_reply.h"
#include "forward/http_exchange.h"
#include "fuzz_check.h"

namespace {

using namespace std::chrono_literals;

// Statuses the code treats apart come up often; any other number as well.
int StatusOf(std::uint8_t a, std::uint8_t b) {
    constexpr int kKnown[] = {0,   200, 201, 204, 301, 302, 303, 307, 308, 400,
                              401, 403, 404, 408, 413, 429, 500, 502, 503, 504};
    if (a < sizeof kKnown / sizeof kKnown[0]) return kKnown[a];
    return (a << 8 | b) % 700;
}

// A line for a status bar or tooltip: no line breaks.
bool OneLine(std::string_view text) {
    return text.find_first_of("\r\n") == std::string_view::npos;
}

void CheckVerdict(const okris::HttpReply& reply, const okris::DeliveryVerdict& verdict) {
    const bool success = reply.status >= 200 && reply.status < 300;
    OKRIS_FUZZ_CHECK((verdict.delivery == okris::Delivery::Delivered) == success);
    if (success) return;
    // Whatever is not delivered says why, on one line, briefly.
    OKRIS_FUZZ_CHECK(!verdict.reason.empty());
    OKRIS_FUZZ_CHECK(OneLine(verdict.reason));
    OKRIS_FUZZ_CHECK(verdict.reason.size() < 1000);
    // No answer and a server's own failure are never the beacon's fault.
    if (reply.status == 0 || reply.status >= 500)
        OKRIS_FUZZ_CHECK(verdict.delivery != okris::Delivery::Rejected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    okris::HttpReply reply;
    reply.status = StatusOf(data[0], data[1]);
    const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::size_t line_end = rest.find('\n');
    const std::string_view retry_after = rest.substr(0, line_end);
    reply.body = line_end == std::string_view::npos ? "" : std::string(rest.substr(line_end + 1));
    reply.headers = {{"Content-Type", "application/json"},
                     {"retry-after", std::string(retry_after)}};
    if (reply.status == 0) reply.transport_error = reply.body;

    // The wait a server asks for is never negative, and never longer than a year.
    const auto now = std::chrono::system_clock::time_point(1615814044s);
    if (const auto wait = okris::RetryAfter(reply, now)) {
        OKRIS_FUZZ_CHECK(*wait >= 0s);
        OKRIS_FUZZ_CHECK(*wait <= std::chrono::seconds(366 * 86400));
    }

    CheckVerdict(reply, okris::JudgeSatnogsReply(reply));
    CheckVerdict(reply, okris::JudgeInfluxReply(reply, "okris"));
    CheckVerdict(reply, okris::JudgeInfluxReply(reply, ""));
    return 0;
}
