/*
 * Builds the forwarding indicator's status-bar line and tooltip from a ForwardIndicatorInput.
 * ForwardIndicatorTextsOf tries three cases in order: forwarding off, no usable outbox, then the
 * running status. In the running case each destination gives a short part through
 * DestinationStateText and a tooltip block through DestinationTooltip. The tooltip is those blocks
 * followed by a tail of conf.ini errors, notes and the outbox path.
 */
#include "forward/forward_status_text.h"

#include <algorithm>

#include "model/utc_time_argument.h"

namespace okris {
namespace {

// Singular only when n is exactly 1: Count(1, "live beacon", "live beacons") gives "1 live
// beacon", and 0 gives "0 live beacons".
std::string Count(std::int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The separator goes in only once the text so far is non-empty, so {"a", "b"} with ", " gives "a,
// b", and a leading empty part adds no separator.
std::string Joined(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
    return text;
}

// The first line is the name with the URL stripped of credentials, then the counts; paused, last
// error and next retry lines follow only when they apply.
std::string DestinationTooltip(const DestinationStatus& d, const std::string& url) {
    const DestinationCounts& n = d.counts;
    std::string text = std::string(DestinationName(d.destination));
    if (!url.empty()) text += " (" + UrlWithoutCredentials(url) + ")";
    text += "\n  " + std::to_string(n.waiting) + " waiting";
    if (d.in_flight > 0) text += " (" + std::to_string(d.in_flight) + " being sent)";
    text += ", " + std::to_string(n.sent) + " sent, " + std::to_string(n.rejected) + " rejected";
    if (!d.settings_error.empty())
        text += "\n  settings error: " + d.settings_error + "\n  paused until the settings change";
    // This process's own last error wins; the one kept in the outbox's counts fills in otherwise.
    const std::string& last_error = d.last_error.empty() ? n.last_error : d.last_error;
    if (!last_error.empty()) text += "\n  last error: " + last_error;
    // A retry time is shown only while rows wait and no settings error pauses the destination.
    if (n.waiting > 0 && d.settings_error.empty() && d.next_retry)
        text += "\n  next retry: " + UtcTimeOfDayText(*d.next_retry);
    return text;
}

}  // namespace

// Floors to whole seconds, so 12:34:56.9 shows as 12:34:56; a time before the clock's epoch is
// shown as the epoch.
std::string UtcTimeOfDayText(std::chrono::system_clock::time_point time) {
    const std::chrono::sys_seconds second = std::chrono::floor<std::chrono::seconds>(time);
    return ReceptionTimeText(std::max(second, std::chrono::sys_seconds{})) + " UTC";
}

// A settings error wins over the waiting count: paused with 3 waiting still reads "<name> settings
// error".
std::string DestinationStateText(const DestinationStatus& destination) {
    const std::string name(DestinationName(destination.destination));
    if (!destination.settings_error.empty()) return name + " settings error";
    if (destination.counts.waiting > 0)
        return name + " " + std::to_string(destination.counts.waiting) + " waiting";
    return name + " ok";
}

ForwardIndicatorTexts ForwardIndicatorTextsOf(const ForwardIndicatorInput& input) {
    std::vector<std::string> tail;  // tooltip lines after the destinations
    // Refused conf.ini values are listed in every case, even with forwarding off.
    for (const std::string& error : input.settings_errors) tail.push_back("conf.ini: " + error);
    if (!input.on) {
        ForwardIndicatorTexts off{StatusLight::Off, "forwarding off",
                                  "Forwarding is off: neither the SatNOGS DB nor InfluxDB is on "
                                  "(File > Station and forwarding...)."};
        if (!tail.empty()) off.tooltip += "\n" + Joined(tail, "\n");
        return off;
    }
    // No status or an outbox error: the reason leads the tooltip, and any unqueued count goes
    // second, ahead of the conf.ini lines.
    if (!input.outbox_error.empty() || !input.status) {
        std::string tooltip = "Nothing is forwarded: " +
                              (input.outbox_error.empty() ? std::string("the outbox is not open")
                                                          : input.outbox_error);
        tail.insert(tail.begin(), tooltip);
        if (input.unqueued > 0)
            tail.insert(tail.begin() + 1, Count(input.unqueued, "live beacon", "live beacons") +
                                              " could not be queued");
        if (!input.outbox_path.empty()) tail.push_back("outbox: " + input.outbox_path);
        return {StatusLight::Trouble, "outbox error", Joined(tail, "\n")};
    }

    const ForwardStatus& status = *input.status;
    StatusLight light = StatusLight::Ok;
    // Moves the light only to a higher underlying value, never back, so the result is the highest
    // value raised anywhere below.
    auto raise = [&light](StatusLight to) {
        if (static_cast<int>(to) > static_cast<int>(light)) light = to;
    };
    std::vector<std::string> parts, blocks;
    if (!status.outbox_error.empty()) {
        raise(StatusLight::Trouble);
        std::string block = "Nothing is sent: " + status.outbox_error;
        if (status.unrecorded > 0)
            block += "; " + Count(status.unrecorded, "answer is", "answers are") +
                     " kept until it can be";
        if (status.outbox_retry) block += ", next try " + UtcTimeOfDayText(*status.outbox_retry);
        blocks.push_back(std::move(block));
    }
    // Not the sender: this process only queues.
    if (!status.sender) {
        raise(StatusLight::Waiting);
        blocks.push_back("Another program sends from this outbox (it holds " + input.outbox_path +
                         ".sender): this window only queues.");
    }
    // A paused destination raises Trouble; otherwise waiting rows raise Waiting.
    for (const DestinationStatus& d : status.destinations) {
        parts.push_back(DestinationStateText(d));
        if (!d.settings_error.empty())
            raise(StatusLight::Trouble);
        else if (d.counts.waiting > 0)
            raise(StatusLight::Waiting);
        blocks.push_back(DestinationTooltip(
            d, d.destination == Destination::Satnogs ? input.satnogs_url : input.influx_url));
    }
    // With no destination listed, the short line still says something.
    if (status.destinations.empty()) parts.push_back("no destination");
    std::string text = Joined(parts, ", ");
    if (!status.sender) text += " (queueing only)";
    if (!status.outbox_error.empty()) text += ", sending stopped: outbox not writable";
    // Refused live beacons raise Trouble, and their line goes first in the tail, ahead of the
    // conf.ini lines.
    if (input.unqueued > 0) {
        raise(StatusLight::Trouble);
        text += ", " + std::to_string(input.unqueued) + " not queued";
        tail.insert(tail.begin(), Count(input.unqueued, "live beacon", "live beacons") +
                                      " could not be queued: " + input.queue_error);
    }
    for (const std::string& note : status.notes) tail.push_back(note);
    if (input.missing_time > 0)
        tail.push_back(Count(input.missing_time, "live beacon", "live beacons") +
                       " without a full reception time, not forwarded");
    tail.push_back("outbox: " + input.outbox_path);
    // Destination and outbox blocks come first, then the tail, with a newline between them.
    return {light, text, Joined(blocks, "\n") + "\n" + Joined(tail, "\n")};
}

}  // namespace okris
