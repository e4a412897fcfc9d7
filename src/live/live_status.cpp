/*
 * Turns a LiveStatus snapshot into the indicator's short word, its light, its one-line summary,
 * its tooltip, and one link's line of text. Several links collapse to one word by ranking their
 * states, with the soonest retry winning among retries. Audio inputs are ranked by listen state
 * and then by shortest quiet, but only when there are no links at all. The light checks capture
 * trouble first, then any connected link or listening input. Every count text goes through one
 * helper that chooses singular or plural.
 */
#include "live/live_status.h"

#include <algorithm>

namespace okris {
namespace {

// Higher is better for the indicator: a link that works says more than one that waits.
int Rank(LinkState state) {
    // Only the order of these numbers matters; they are used for comparison alone.
    switch (state) {
        case LinkState::Connected:
            return 3;
        case LinkState::Connecting:
            return 2;
        case LinkState::Retrying:
            return 1;
        case LinkState::Off:
            return 0;
    }
    // Reached only by a value outside the four enumerators, which then ranks as off.
    return 0;
}

std::string StateText(const LinkStatus& link) {
    switch (link.state) {
        case LinkState::Connected:
            return "connected";
        case LinkState::Connecting:
            return "connecting";
        case LinkState::Retrying:
            // Example: retry_in_seconds 8 gives "retrying in 8 s".
            return "retrying in " + std::to_string(link.retry_in_seconds) + " s";
        case LinkState::Off:
            return "off";
    }
    return "off";
}

std::string Count(std::int64_t n, const char* one, const char* many) {
    // Only exactly 1 takes the singular; 0 and every other count take the plural, so Count(0,
    // "beacon", "beacons") is "0 beacons".
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Listening says most, then the shortest quiet, then a lost device.
bool BetterAudio(const ListenView& a, const ListenView& b) {
    const auto rank = [](ListenState s) {
        return s == ListenState::Listening ? 2 : s == ListenState::Quiet ? 1 : 0;
    };
    // Different states: the higher rank wins, whatever the quiet seconds.
    if (rank(a.state) != rank(b.state)) return rank(a.state) > rank(b.state);
    // Same state: only two quiet inputs compare seconds, and the shorter quiet wins; two listening
    // or two lost inputs tie, so false keeps the one found first.
    return a.state == ListenState::Quiet && a.quiet_seconds < b.quiet_seconds;
}

std::string AudioInputLine(const AudioInputStatus& input) {
    std::string text = input.source + ": " + ListenStateText(input.view);
    if (input.view.state == ListenState::DeviceLost) {
        if (!input.view.reason.empty()) text += " (" + input.view.reason + ")";
        // Only a lost device gets a reason and the time until it is looked for again.
        text += ", looked for again in " + std::to_string(input.view.retry_in_seconds) + " s";
    }
    if (input.sample_rate > 0) text += ", " + std::to_string(input.sample_rate) + " Hz";
    if (!input.level.empty()) text += ", level " + input.level;
    if (input.sample_rate > 0)
        text += ", " + std::to_string(input.samples / input.sample_rate) + " s of audio";
    text += "\n";
    // An error takes the place of the path: a FLAC that fails is reported as not kept in full
    // rather than named.
    if (!input.recording_error.empty())
        text += "the audio is not kept in full: " + input.recording_error + "\n";
    else if (!input.recording_path.empty())
        text += "audio kept in " + input.recording_path + "\n";
    return text;
}

}  // namespace

std::string LiveIndicatorText(const LiveStatus& status) {
    // Audio inputs decide the word only when there are no links; once any link exists, audio is
    // ignored here.
    if (status.links.empty() && !status.audio_inputs.empty()) {
        // audio_inputs is not empty here, so front() exists; on ties the first listed input stays
        // best.
        const AudioInputStatus* best = &status.audio_inputs.front();
        for (const AudioInputStatus& input : status.audio_inputs)
            if (BetterAudio(input.view, best->view)) best = &input;
        return ListenStateText(best->view);
    }
    const LinkStatus* best = nullptr;
    for (const LinkStatus& link : status.links) {
        // A link replaces the best when none is chosen yet, when its rank is higher, or when both
        // are retrying and it retries sooner. Example: Retrying 10 s, Connecting, Retrying 3 s
        // gives "connecting".
        const bool better =
            !best || Rank(link.state) > Rank(best->state) ||
            (link.state == LinkState::Retrying && best->state == LinkState::Retrying &&
             link.retry_in_seconds < best->retry_in_seconds);
        if (better) best = &link;
    }
    // No links and no audio input give "off".
    return best ? StateText(*best) : "off";
}

StatusLight LiveIndicatorLight(const LiveStatus& status) {
    // Trouble outranks every link state: waiting frames or a capture error show trouble even while
    // connected.
    if (status.unwritten_frames > 0 || !status.capture_error.empty()) return StatusLight::Trouble;
    bool waiting = false;
    // The first connected link returns at once, as Waiting if frames that were too long came after
    // the last beacon; any other link that is not off only marks waiting.
    for (const LinkStatus& link : status.links) {
        // Connected to a peer whose last frames were all too long: nothing is coming through.
        if (link.state == LinkState::Connected)
            return status.counts.oversize_since_beacon > 0 ? StatusLight::Waiting : StatusLight::Ok;
        waiting = waiting || link.state != LinkState::Off;
    }
    for (const AudioInputStatus& input : status.audio_inputs) {
        // One listening input is enough for Ok; a quiet or lost input only makes the light wait.
        if (input.view.state == ListenState::Listening) return StatusLight::Ok;
        waiting = true;
    }
    // Off only when every link is off and there is no audio input.
    return waiting ? StatusLight::Waiting : StatusLight::Off;
}

std::string LiveIndicatorLine(const LiveStatus& status) {
    const LiveCounts& n = status.counts;
    std::string text = LiveIndicatorText(status);
    // Audio decodes frames of other stations too: the frames tell that decoding works at all.
    if (!status.audio_inputs.empty()) text += ", " + Count(n.received.frames, "frame", "frames");
    // "0 beacons" beside the frames dropped would read as if nothing came at all.
    if (n.received.beacons > 0 || n.oversize_dropped == 0)
        text += ", " + Count(n.received.beacons, "beacon", "beacons");
    // Example: 0 beacons and 14 frames dropped as too long read "connected, 14 frames dropped".
    if (n.oversize_dropped > 0)
        text += ", " + Count(n.oversize_dropped, "frame", "frames") + " dropped";
    if (status.unwritten_frames > 0)
        text += ", " + Count(status.unwritten_frames, "frame", "frames") + " unwritten";
    return text;
}

std::string LiveIndicatorTooltip(const LiveStatus& status) {
    std::string text;
    for (const LinkStatus& link : status.links) {
        text += link.source + ": " + StateText(link);
        if (!link.reason.empty()) text += " (" + link.reason + ")";
        text += "\n";
    }
    for (const AudioInputStatus& input : status.audio_inputs) text += AudioInputLine(input);
    // Neither links nor inputs: one "no source" line stands for them.
    if (status.links.empty() && status.audio_inputs.empty()) text += "no source\n";
    const LiveCounts& n = status.counts;
    text += "capture: " + (status.capture_path.empty() ? "none" : status.capture_path) + "\n";
    text += Count(n.received.frames, "frame", "frames") + ", " +
            Count(n.received.beacons, "beacon", "beacons") + " received\n";
    text += Count(status.frames_written, "frame", "frames") + " written";
    if (status.unwritten_frames > 0)
        text += ", " + Count(status.unwritten_frames, "frame", "frames") +
                " not written yet (kept in memory)";
    text += "\n";
    if (!status.capture_error.empty())
        text += "the capture is not being written: " + status.capture_error + "\n";
    std::vector<std::string> dropped;
    if (n.oversize_dropped > 0)
        dropped.push_back(Count(n.oversize_dropped, "frame", "frames") + " too long");
    if (n.partial_dropped > 0)
        dropped.push_back(Count(n.partial_dropped, "frame", "frames") + " cut off by a disconnect");
    if (n.leading_bytes_discarded > 0)
        dropped.push_back(Count(n.leading_bytes_discarded, "byte", "bytes") +
                          " before the first frame of a connection");
    if (status.unwritten_dropped > 0)
        dropped.push_back(Count(status.unwritten_dropped, "frame", "frames") +
                          " lost: too many to keep unwritten");
    if (!dropped.empty()) {
        text += "dropped: ";
        // Example: "dropped: 3 frames too long, 12 bytes before the first frame of a connection".
        for (std::size_t k = 0; k < dropped.size(); ++k) text += (k ? ", " : "") + dropped[k];
        text += "\n";
    }
    // The written-count line always ends in a break, so the text is never empty when its last
    // character is removed.
    text.pop_back();  // no line break after the last line
    return text;
}

std::string ConnectionStateText(const LinkStatus& link) {
    switch (link.state) {
        case LinkState::Connecting:
            return "connecting to " + link.source;
        case LinkState::Connected:
            return "connected to " + link.source;
        case LinkState::Retrying:
            // The reason goes in parentheses as it is, even when empty.
            return link.source + ": " + StateText(link) + " (" + link.reason + ")";
        case LinkState::Off:
            return "disconnected from " + link.source;
    }
    // Reached only by a value outside the four enumerators.
    return link.source;
}

}  // namespace okris
