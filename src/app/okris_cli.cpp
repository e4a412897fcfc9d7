// okris-cli: decodes whole capture archives without a window, for scripts and cron jobs.
// It runs the same commands as the window's menus, on the same core, with --kiss records and
// decodes live KISS sources until it is told to stop, and with --forward sends what it received to
// the SatNOGS DB and InfluxDB.
#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli_audio.h"
#include "app/cli_forward.h"
#include "app/cli_messages.h"
#include "app/cli_satnogs_download.h"
#include "app/cli_stop_signals.h"
#include "app/cli_time_range.h"
#include "build_info.h"
#include "export/byte_sink.h"
#include "export/channel_table.h"
#include "export/export_paths.h"
#include "export/telemetry_report.h"
#include "live/capture_folder.h"
#include "live/live_source.h"
#include "model/beacon_decoder.h"
#include "model/display_state.h"
#include "model/record_browser.h"
#include "model/session.h"
#include "platform/decimal_separator.h"
#include "readers/file_choice.h"
#include "readers/open_commands.h"
#include "transport/live_run.h"

namespace {

using okris::cli::kExitFailed;
using okris::cli::kExitOk;
using okris::cli::kExitUsage;
using okris::cli::PrintError;
using okris::cli::UsageError;

// The text that -h and --help write unchanged to standard output before the program exits with
// status 0. It is a raw string, so its quotes, brackets and "|" need no escaping. The frame-cap
// figure it quotes is tied to the code by the static_assert just below.
constexpr std::string_view kHelp =
    R"(Usage: okris-cli [--satnogs] [--okris-only] [--from DATE] [--to DATE]
                 [--satellite A|B] [--csv PATH|-] [--report PATH|-] FILE...
       okris-cli --kiss SOURCE [--kiss SOURCE...] [--record DIR] [--stop-after N]
                 [--okris-only] [--from DATE] [--to DATE] [--satellite A|B]
                 [--csv PATH|-] [--report PATH|-] [FILE...]
       okris-cli --audio RECORDING [--audio RECORDING...] [--modem 9600|1200|auto]
                 [--audio-rate R] [--audio-start DATE] [--record DIR]
                 [other options as above] [FILE...]
       okris-cli --audio -|udp:ADDRESS:PORT [--modem 9600|1200|auto] [--audio-rate R]
                 [--record DIR] [--record-audio] [--stop-after N]
                 [other options as above] [FILE...]
       okris-cli --forward [--config PATH] [--forward-wait SECONDS]
                 [--kiss SOURCE...] [--audio RECORDING... [--own-recording]]
                 [other options as above] [FILE...]
       okris-cli --outbox | --outbox-retry-rejected [--config PATH]
       okris-cli --satnogs-download NORAD --out FILE.csv [--since DATE]
                 [--token-file PATH] [--config PATH]

Decodes the OKRIS telemetry beacons in capture files and writes the channel table
(and, on request, the telemetry report) exactly as the window's export commands do.

  FILE...         capture files, read in sorted order (letters compared without
                  case, ties by byte order) into one record store. There is no
                  limit on their number.
  --satnogs       the FILEs are SatNOGS frame exports (CSV, "time|hexframe" per
                  line) read as one import; by default they are KISS captures.
  --okris-only    make records of OKRIS-A and OKRIS-B beacons (callsigns QT7KVA,
                  QT7KVB) only; by default every frame long enough for a beacon
                  becomes a record, whatever its callsign (conf.ini OKRIS_ONLY
                  in the window).
  --csv PATH      write the channel table to PATH instead of beside the last
                  FILE read (its name up to the first "." plus "_beacon.csv").
                  "-" writes it to standard output.
  --report PATH   also write the telemetry report of what the window shows after
                  the load (record 1, channel 5 selected) to PATH; "-" for
                  standard output.
  --from DATE, --to DATE
                  limit the table and the report to the records received from
                  --from (inclusive) to before --to (exclusive); either may be
                  left out. DATE is UTC: a date (2019-06-01, its midnight, so
                  "--to 2019-06-01" ends before that day) or a date and time
                  (2019-06-01T12:00:00Z, the Z may be left out); an offset or
                  any other form is wrong usage, and so is a --to not after
                  --from. Records without a full reception date and time are
                  then left out too; one line on standard error counts the
                  records taken and those left out. The report shows the first
                  record in the range (in record order), as it shows record 1
                  without a range. An empty range is no error: the table has
                  its header alone. The range does not limit what is received,
                  recorded or sent (--forward).
  --satellite A|B limit the table and the report to the records of OKRIS-A
                  (callsign QT7KVA) or of OKRIS-B (QT7KVB), as --okris-only
                  limits them to both, but after reading: like the range, it
                  does not limit what is received, recorded or sent
                  (--forward). With --from/--to, the records of the satellite
                  in the range; one line on standard error counts the records
                  taken and those of other callsigns left out. A or B may be
                  written in lower case.
  --kiss SOURCE   receive live from a KISS TNC or software modem until SIGINT
                  (Ctrl-C) or SIGTERM, then write the exports as for files.
                  SOURCE is HOST:PORT or [IPV6-ADDRESS]:PORT of a KISS TCP
                  server (Dire Wolf: 127.0.0.1:8001; soundmodem and
                  gr-satellites: 127.0.0.1:8100), or a serial KISS TNC
                  /dev/DEVICE[@BAUD] (9600 baud unless given). Repeat it to
                  receive from several sources into one record store. A refused
                  or lost connection is retried after 1 s, doubling up to 30 s;
                  a peer that stops answering is noticed within two minutes
                  (TCP keepalive). The bytes before the first frame end (FEND)
                  of every connection, and frames over 4096 bytes, are counted
                  and dropped. FILEs given as well are read first.
  --record DIR    write the live capture okris-live-YYYYMMDD-HHMMSS.kss (UTC
                  start; -2, -3... when another run took that name in the same
                  second) into DIR instead of the current folder. DIR is created
                  with its parents when missing; if it cannot be created or
                  written, okris-cli exits with status 1 before reading any
                  FILE or connecting. Every received frame is written there
                  before it is decoded, each data frame after a reception-time
                  frame; the table is written beside it. Frames that cannot be
                  written (disk full, file-size limit, folder removed) are kept
                  in memory, up to 64 MiB, and written in order as soon as
                  writing works again.
                  With --audio the recordings' captures go to DIR as well.
  --stop-after N  stop once N beacons were received live (--kiss, live --audio).
  --audio RECORDING
                  demodulate an audio recording of a pass (WAV, FLAC, OGG Vorbis
                  and the other formats libsndfile reads by their content; 8,000
                  to 192,000 samples per second, 9600 baud needs 22,050 or more;
                  of several channels the first, which is said) and write every
                  frame whose CRC holds, after its reception time, into the
                  capture <RECORDING's name without extension>.kss (-2, -3...
                  when that name is taken; never over a file) in the --record
                  DIR, by default the current folder. The captures are then read
                  as FILEs are, so the table goes beside the last one read. One
                  line per recording on standard error: frames per modem,
                  beacons, CRC failures, frames repaired, seconds of audio and
                  the speed as a multiple of real time. NaN or infinite samples
                  are taken as 0 and counted. A recording that cannot be read or
                  decoded, or ends before its header says, is named (exit status
                  1; what it holds is decoded); the others are still decoded.
                  A frame whose CRC holds only after changing bits is kept only
                  with a beacon's length and the callsign of OKRIS-A or OKRIS-B.
  --audio -       receive live raw signed 16-bit little-endian mono audio on
                  standard input (rtl_fm ... | okris-cli --audio -) until its
                  end, SIGINT or SIGTERM, at 48,000 samples per second unless
                  --audio-rate says otherwise. Its frames are recorded, decoded,
                  told and forwarded exactly as those of a --kiss source (one
                  capture okris-live-...kss in the --record DIR with the
                  reception time of each frame when it is decoded), and
                  --stop-after counts its beacons. A bare - is still no FILE.
  --audio udp:ADDRESS:PORT
                  the same from UDP datagrams of raw S16LE mono, as gqrx (port
                  7355 by default) and SDR++ send them, received on the local
                  ADDRESS (127.0.0.1, 0.0.0.0 for every interface, [::1], [::]).
                  A lost or reordered datagram costs the frames it fell in; a
                  datagram's odd last byte is dropped and counted. One live
                  audio source at a time, beside any --kiss sources; a line on
                  standard error at the end counts its audio, frames, CRC
                  failures, repairs and datagrams.
  --record-audio  with live --audio: also keep the audio received as FLAC beside
                  the live capture (its name with .flac), written as it arrives,
                  to be decoded again later with --audio FILE.
  --modem 9600|1200|auto
                  the modem of the recordings and of live audio: G3RUH 9600 baud, AFSK 1200 baud,
                  or both on the same audio (auto, the default).
  --audio-rate R  the recordings are raw signed 16-bit little-endian mono at R
                  samples per second, whatever their bytes look like.
  --audio-start DATE
                  the recordings began at DATE (forms as for --from, UTC). Else a
                  SatNOGS observation's name satnogs_ID_YYYY-MM-DDTHH-MM-SS.ogg
                  gives the start, else the file's modification time less its
                  duration (said on standard error). A frame's reception time is
                  the start plus the position of its end in the audio.
  --own-recording with --forward: the recordings are this station's own and their
                  beacons are forwarded as live ones are (reception times from
                  --audio-start or the modification time; a SatNOGS
                  observation's name is refused). Without it, beacons from
                  recordings are never forwarded.
  --forward       also send every OKRIS-A/B beacon of the FILEs (KISS captures)
                  and of the live sources to the SatNOGS DB and to InfluxDB, as
                  the station keys of the settings say (see --config). Each beacon
                  is put in the outbox before it is sent and leaves it once the
                  destination took it, so none is lost or sent twice across
                  failures and runs; what a run could not send, a later one does.
                  Without FILE and --kiss, what earlier runs left waiting is sent.
                  A capture a killed run had queued only in part is queued again
                  first (with or without FILEs); one changed or gone since is
                  named and the exit status is 1.
                  Beacons without a full reception date and time are counted, not
                  sent. Sending ends, with files only, once nothing waits or after
                  --forward-wait; with --kiss, at SIGINT or SIGTERM plus at most
                  --forward-wait (a second signal ends the wait). Then one line per
                  destination tells of this run's beacons: sent, already sent
                  before, rejected (with the first reasons) and still waiting,
                  and of the outbox's waiting, sent and rejected in all.
  --config PATH   take the station keys from PATH instead of the conf.ini the
                  window reads (beside the program, else
                  $XDG_CONFIG_HOME/okris/conf.ini, by default
                  ~/.config/okris/conf.ini). okris-cli obeys only these keys of it:
                  STATION_CALLSIGN, STATION_LOCATOR, STATION_LATITUDE,
                  STATION_LONGITUDE, NORAD_QT7KVA, NORAD_QT7KVB, SATNOGS_FORWARD,
                  SATNOGS_URL, INFLUX_URL, INFLUX_TOKEN and OUTBOX_PATH. An invalid
                  value is named with its key and nothing is done.
  --forward-wait SECONDS
                  the longest wait for sending at the end (default 60).
  --outbox        print the outbox's counts per destination to standard output
                  (waiting, sent, rejected, the next attempt, the last error)
                  without sending.
  --outbox-retry-rejected
                  put the rejected beacons back to waiting: the next --forward
                  sends them again.
  --satnogs-download NORAD
                  download the frames of the satellite with this NORAD number
                  from the SatNOGS DB (SATNOGS_URL of the --config file, by
                  default https://db.satnogs.org/api/telemetry/) into the
                  SatNOGS export --out FILE.csv, written or extended with the
                  frames it lacks in the web export's form and order
                  ("YYYY-MM-DD HH:MM:SS|HEX", newest first). The API token
                  comes from the environment variable SATNOGS_DB_TOKEN or from
                  the file --token-file PATH (which wins), never from the
                  command line.
                  --since DATE (2019-06-01 or 2019-06-01T12:00:00Z, UTC) starts
                  there; without it the download continues after the newest
                  frame in FILE (frames of that second are compared by content).
                  One GET per 10 s, as the DB asks; a 429 waits its Retry-After.
                  Exit status 1 when the token is refused, the server cannot be
                  reached after 5 retries, SIGINT or SIGTERM stops it, or FILE
                  cannot be written (what came is written even then).
  -h, --help      show this text.
  --version       show the version.

Numbers use the decimal separator of the locale named in LC_ALL, else
LC_NUMERIC, else LANG, as Qt's locale data gives it and as the window writes
them ("C" gives ".", "de_DE.UTF-8" gives ","; the locale need not be installed).
Files are written as Windows-1252 text with CR LF line ends; an existing file is
replaced only once the new one is complete.

While receiving, one line per beacon goes to standard error (record number,
satellite, reception time), and one line per change of a connection.

One summary line goes to standard error (files, frames, beacons, records, how
many records are not from OKRIS-A/B or, with --okris-only, how many such beacons
were left out, and the files written), preceded by a line for each problem.

The outbox is OUTBOX_PATH, by default $XDG_STATE_HOME/okris/outbox.sqlite
(~/.local/state/okris/outbox.sqlite). The window and okris-cli may share it; only
one program sends from it at a time, another only queues and says so.

Exit status: 0 on success, also when writing the live capture failed for a
while but every frame was written in the end; 1 if a FILE or a recording could
not be read or decoded, its capture could not be written, an
output could not be written, or a received frame is missing from the live
capture (everything else is still done), or at once if the --record folder
cannot be created or written; 2 on wrong usage. With --forward also 1 when one
of this run's beacons was rejected, a destination refused the settings or a
capture a killed run queued only in part has changed or gone since, or at
once if the settings are invalid or the outbox cannot be opened and written;
else 3 when beacons are still waiting to be sent by a later run.
)";

// Stops the build if the live frame cap ever differs from the 4096 bytes the help text promises.
// The live summary line does not depend on this check, because it prints the constant itself
// through %zu.
static_assert(okris::kLiveMaxFrameLength == 4096, "--help names the live frame cap");

// Everything ParseArguments fills in from the command line. main only reads it afterwards. An
// empty record_folder is passed on unchanged to PrepareCaptureFolder, DecodeRecordings and
// LiveRun. The help text says the current folder is then used.
struct Options {
    bool satnogs = false;
    bool okris_only = false;
    // Unset means the table goes to ChannelTablePath of the last input read. "-" means standard
    // output. A repeated --csv or --csv= replaces the earlier value.
    std::optional<std::string> csv_path;
    std::optional<std::string> report_path;
    // Positional arguments in the order they were given, including every argument after "--". The
    // recordings' captures are appended to these in main before anything is read.
    std::vector<std::string> files;
    std::vector<okris::LiveSource> kiss_sources;
    std::string record_folder;
    // The parser sets this only to a whole number of 1 or more. ReceiveLive compares it with the
    // reception's beacon count, and LiveRun gets it as beacon_limit, or -1 when it is unset.
    std::optional<std::int64_t> stop_after;
    okris::ForwardOptions forward;
    okris::TimeRangeOptions range;
    okris::AudioOptions audio;

    // Sources received until a signal, --stop-after or the end of standard input.
    bool Live() const { return !kiss_sources.empty() || !audio.live.empty(); }
};

// A ByteSink on stdout, used by WriteExport when the path is "-". Only Finish tells whether every
// byte really left the process; Write itself reports nothing.
class StdoutSink final : public okris::ByteSink {
  public:
    void Write(std::string_view bytes) override {
        // fwrite returns fewer items than asked for on an error. The flag is sticky, so one short
        // write fails the whole export even if every later write succeeds.
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) failed_ = true;
    }
    bool Finish() {
        // fflush pushes out what is still buffered, which can fail only now. ferror also catches
        // an error the stream recorded during an earlier fwrite.
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) failed_ = true;
        return !failed_;
    }

  private:
    // Set by any failed Write or Finish and never cleared. A sink is therefore meant for exactly
    // one export.
    bool failed_ = false;
};

// Fills `options`; returns an exit status when the program should stop here.
std::optional<int> ParseArguments(int argc, char** argv, Options& options) {
    // Set by "--". From then on every argument counts as a FILE even when it starts with "-". For
    // example, "okris-cli -- -x.kss" reads a file named "-x.kss".
    bool options_ended = false;
    for (int k = 1; k < argc; ++k) {
        const std::string_view arg = argv[k];
        // A lone "-" takes this branch too, both before and after "--", only to be refused just
        // below. Standard input as a FILE is never read.
        if (options_ended || !arg.starts_with("-") || arg == "-") {
            if (arg == "-") return UsageError("reading standard input is not supported");
            options.files.emplace_back(arg);
            continue;
        }
        // Each option family claims only its own names. nullopt means "not mine, try the next
        // one". An empty string means it was taken, and k has moved past any value. Any other text
        // is the usage error.
        if (auto error = okris::TakeForwardOption(argc, argv, k, options.forward)) {
            if (!error->empty()) return UsageError(*error);
        } else if (auto range_error = okris::TakeTimeRangeOption(argc, argv, k, options.range)) {
            if (!range_error->empty()) return UsageError(*range_error);
        } else if (auto audio_error = okris::TakeAudioOption(argc, argv, k, options.audio)) {
            if (!audio_error->empty()) return UsageError(*audio_error);
        } else if (arg == "--") {
            options_ended = true;
        } else if (arg == "-h" || arg == "--help") {
            std::fwrite(kHelp.data(), 1, kHelp.size(), stdout);
            return kExitOk;
        } else if (arg == "--version") {
            std::printf("okris-cli %.*s\n", static_cast<int>(okris::kProgramVersion.size()),
                        okris::kProgramVersion.data());
            return kExitOk;
        } else if (arg == "--satnogs") {
            options.satnogs = true;
        } else if (arg == "--okris-only") {
            options.okris_only = true;
        } else if (arg == "--csv" || arg == "--report") {
            if (k + 1 >= argc) return UsageError(std::string(arg) + " needs a PATH");
            (arg == "--csv" ? options.csv_path : options.report_path) = argv[++k];
        } else if (arg == "--kiss" || arg == "--record" || arg == "--stop-after") {
            if (k + 1 >= argc) return UsageError(std::string(arg) + " needs a value");
            const std::string value = argv[++k];
            if (arg == "--kiss") {
                // ParseLiveSource either yields a source or leaves one with an error text. Sources
                // pile up in command-line order, so repeating --kiss receives from all of them
                // into one store.
                okris::ParsedLiveSource parsed = okris::ParseLiveSource(value);
                if (!parsed.source) return UsageError(parsed.error);
                options.kiss_sources.push_back(std::move(*parsed.source));
            } else if (arg == "--record") {
                if (value.empty()) return UsageError("--record needs a folder");
                options.record_folder = value;
            } else {
                char* end = nullptr;
                // The check on end refuses trailing text, so "5x" fails. The explicit check for an
                // empty value is needed because strtoll("") leaves end at the terminator, and *end
                // == '\0' alone would let it through. n < 1 refuses "0" and "-3".
                const long long n = std::strtoll(value.c_str(), &end, 10);
                if (value.empty() || *end != '\0' || n < 1)
                    return UsageError("--stop-after needs a number of beacons from 1 on");
                options.stop_after = n;
            }
        } else if (arg.starts_with("--csv=")) {
            // substr(6) drops "--csv=". "--csv=" with nothing after it stores an empty path, which
            // the check on empty output paths after the loop refuses.
            options.csv_path = std::string(arg.substr(6));
        } else if (arg.starts_with("--report=")) {
            options.report_path = std::string(arg.substr(9));
        } else {
            return UsageError("unknown option " + std::string(arg));
        }
    }
    // Counts FILEs, --kiss sources and every kind of --audio (recordings and live). --forward
    // alone is still allowed without inputs, because it sends what earlier runs left in the
    // outbox.
    const bool have_inputs =
        !options.files.empty() || !options.kiss_sources.empty() || options.audio.Any();
    if (!have_inputs && !options.forward.Any())
        return UsageError("no input FILE, --kiss SOURCE or --audio FILE given");
    // The checks that need the whole command line run only after the loop, so the order of the
    // options does not matter. The first failing check gives the message shown.
    if (auto error = okris::ForwardUsageError(options.forward, have_inputs, options.satnogs))
        return UsageError(*error);
    if (auto error = okris::TimeRangeUsageError(options.range, have_inputs))
        return UsageError(*error);
    if (auto error =
            okris::AudioUsageError(options.audio, options.forward.forward, options.satnogs))
        return UsageError(*error);
    // --record only chooses where captures go, and only live reception and decoded recordings
    // write captures.
    if (options.kiss_sources.empty() && !options.audio.Any() && !options.record_folder.empty())
        return UsageError("--record goes with --kiss or --audio");
    // Live() is true only with a --kiss source or live audio, which are the only sources that
    // count received beacons against the limit.
    if (!options.Live() && options.stop_after)
        return UsageError("--stop-after goes with --kiss or live --audio (- or udp:)");
    // Loops over pointers to both optionals to apply one rule. An unset path is fine, but an empty
    // one (from "--csv=" or "--report=") is refused.
    for (const auto* path : {&options.csv_path, &options.report_path})
        if (*path && (*path)->empty()) return UsageError("an output PATH may not be empty");
    // An unset optional compares unequal to "-", so this fires only when both were given as "-".
    // The table and the report would otherwise mix on standard output.
    if (options.csv_path == "-" && options.report_path == "-")
        return UsageError("only one of --csv and --report can write to standard output");
    // nullopt tells main to go on with the parsed options.
    return std::nullopt;
}

// Writes an export to a file (reporting through the status line) or to standard output.
template <typename ToFile, typename ToSink>
bool WriteExport(okris::Session& session, const std::string& path, ToFile to_file, ToSink to_sink) {
    // "-" streams the export straight into a StdoutSink, and Finish decides whether it succeeded.
    // Any other path goes through to_file, which writes the whole file.
    if (path == "-") {
        StdoutSink sink;
        to_sink(sink);
        if (sink.Finish()) return true;
        PrintError("could not write to standard output");
        return false;
    }
    if (to_file(session, path)) return true;
    // The file writers report why they failed through the session's status line, as the window
    // shows it. It is printed here as the error.
    PrintError(session.display.status_line);
    return false;
}

// Decodes the callsign from the frame that the session's workspace holds at this moment and
// appends its satellite suffix. The beacon callback calls it for the record just reported.
std::string SatelliteOf(const okris::Session& session) {
    const std::string callsign = okris::DecodeCallsign(session.workspace.FrameBuffer);
    return callsign + std::string(okris::SatelliteSuffix(callsign));
}

// The defaults describe a run without live sources: started, nothing lost, all counts zero. main
// then keeps its earlier ok value and sums zero live counts.
struct LiveOutcome {
    bool started = true;       // false: the capture could not be claimed, nothing connected
    bool capture_ok = true;    // every frame received is in the capture
    okris::LiveCounts counts;  // all zero without live sources
};

// Prints a line for each change of a source's state and of the capture's error.
class LiveProgressLines {
  public:
    // Prints only what differs from the last call, so calling it on every change (and once more
    // for audio) with an unchanged status prints nothing.
    void Show(const okris::LiveStatus& status) {
        // The capture is claimed before anything connects: named before the first state.
        if (!capture_named_ && !status.capture_path.empty()) {
            capture_named_ = true;
            std::fprintf(stderr, "okris-cli: recording to %s\n", status.capture_path.c_str());
        }
        // Entries for links not seen before start at -1. A state is printed whenever its int value
        // differs from the stored entry, so every link's first state gets a line.
        shown_states_.resize(status.links.size(), -1);
        for (std::size_t k = 0; k < status.links.size(); ++k) {
            const int state = static_cast<int>(status.links[k].state);
            if (state == shown_states_[k]) continue;
            shown_states_[k] = state;
            std::fprintf(stderr, "okris-cli: %s\n",
                         okris::ConnectionStateText(status.links[k]).c_str());
        }
        // The last error shown starts empty. Nothing is printed until an error first appears.
        // After that, a change to a new error text prints it, and a change back to empty prints
        // the "again" line.
        if (status.capture_error == shown_capture_error_) return;
        shown_capture_error_ = status.capture_error;
        if (status.capture_error.empty())
            std::fprintf(stderr, "okris-cli: writing the capture %s again\n",
                         status.capture_path.c_str());
        else
            std::fprintf(stderr,
                         "okris-cli: the capture %s is not being written: %s (the frames are "
                         "kept until it can be)\n",
                         status.capture_path.c_str(), status.capture_error.c_str());
    }

  private:
    bool capture_named_ = false;
    std::vector<int> shown_states_;
    std::string shown_capture_error_;
};

// The live summary line, and whether the capture holds every frame received: frames that could
// not be written for a while but were in the end are no failure.
LiveOutcome LiveSummary(const okris::LiveStatus& status, bool writing_failed) {
    const okris::LiveCounts& n = status.counts;
    // Frames dropped from the 64 MiB memory plus frames still waiting at the end. For example, 3
    // dropped and 2 waiting make 5 lost, and the capture fails.
    const std::int64_t lost = status.unwritten_dropped + status.unwritten_frames;
    std::fprintf(stderr,
                 "okris-cli: live: %lld frames, %lld beacons, %lld frames over %zu bytes dropped, "
                 "%lld cut off by a disconnect, %lld bytes before a first FEND discarded; capture "
                 "%s (%lld frames written, %lld lost)\n",
                 static_cast<long long>(n.received.frames),
                 static_cast<long long>(n.received.beacons),
                 static_cast<long long>(n.oversize_dropped), okris::kLiveMaxFrameLength,
                 static_cast<long long>(n.partial_dropped),
                 static_cast<long long>(n.leading_bytes_discarded), status.capture_path.c_str(),
                 static_cast<long long>(status.frames_written), static_cast<long long>(lost));
    LiveOutcome outcome;
    outcome.counts = n;
    // Printed for information only. An empty capture that was removed does not by itself change
    // capture_ok.
    if (status.capture_removed)
        std::fprintf(stderr, "okris-cli: nothing was received: the empty capture %s was removed\n",
                     status.capture_path.c_str());
    // Checked in order of severity. Lost frames fail the run. An error with nothing lost also
    // fails. A write failure that recovered only prints a line and leaves capture_ok true, which
    // matches exit status 0 in the help.
    if (lost > 0) {
        PrintError(std::to_string(lost) + " frames received are not in the capture " +
                   status.capture_path + " and are lost (" +
                   std::to_string(status.unwritten_dropped) + " dropped from memory, " +
                   std::to_string(status.unwritten_frames) + " still unwritten at the end)" +
                   (status.capture_error.empty() ? "" : ": " + status.capture_error));
        outcome.capture_ok = false;
    } else if (!status.capture_error.empty()) {
        PrintError("the capture " + status.capture_path +
                   " may not be safe on the disk: " + status.capture_error);
        outcome.capture_ok = false;
    } else if (writing_failed) {
        std::fprintf(stderr,
                     "okris-cli: the capture %s caught up: writing failed for a while, but every "
                     "frame received is in it\n",
                     status.capture_path.c_str());
    }
    return outcome;
}

// Where live audio is received from, once it is.
void ShowAudioInputs(const okris::LiveRun& run) {
    // One line per live audio input. Standard input is named as such, and a UDP input by its
    // source text, both with the sample rate in use.
    for (const auto& input : run.AudioInputs()) {
        const bool from_stdin = input->Source().kind == okris::audio::LiveAudioSource::Kind::kStdin;
        std::fprintf(stderr, "okris-cli: receiving audio %s %s (S16LE mono, %d Hz)\n",
                     from_stdin ? "from" : "on",
                     from_stdin ? "standard input" : input->Source().Text().c_str(),
                     input->SampleRate());
        // An empty recording path means no --record-audio FLAC is kept for this input.
        if (!input->RecordingPath().empty())
            std::fprintf(stderr, "okris-cli: recording the audio to %s\n",
                         input->RecordingPath().c_str());
    }
}

// A line per live audio source; false when its FLAC could not be written in full.
bool AudioInputsSummary(const okris::LiveRun& run) {
    // Every input gets its summary line even after one has failed. The result is false if any FLAC
    // recording reported an error.
    bool ok = true;
    for (const auto& input : run.AudioInputs()) {
        std::fprintf(stderr, "okris-cli: %s\n",
                     okris::audio::LiveAudioSummaryText(input->Source().Text(), input->Counts(),
                                                        input->SampleRate())
                         .c_str());
        if (!input->RecordingError().empty()) {
            PrintError(input->RecordingError());
            ok = false;
        }
    }
    return ok;
}

// Receives until SIGINT/SIGTERM, --stop-after or the end of live audio on standard input. The
// signals are taken only meanwhile, so that Ctrl-C stops the exports that follow as it stops any
// program (with --forward they stay held until sending ends).
LiveOutcome ReceiveLive(okris::Session& session, const Options& options) {
    // Stays at its defaults only when Start fails, in which case started is set to false.
    // Otherwise it is replaced by LiveSummary.
    LiveOutcome outcome;
    {
        // The handlers live exactly as long as this block. The handler quits the Qt event loop, so
        // exec returns and the exports run. After the block, Ctrl-C acts as it does in any
        // program.
        const okris::StopSignals stop_signals([](int signal_number) {
            std::fprintf(stderr, "okris-cli: %s, stopping\n", strsignal(signal_number));
            QCoreApplication::quit();
        });

        LiveProgressLines lines;
        // LiveRun is built after its callbacks, so they reach it through this pointer. changed
        // ignores calls while it is null: before the run is assigned, and after reception has
        // ended.
        okris::LiveRun* run_ptr = nullptr;
        bool writing_failed = false;
        okris::LiveRun::Callbacks callbacks;
        // Only notes that a write failed at some point. LiveSummary uses it to tell a capture that
        // caught up apart from one that never had trouble.
        callbacks.write_failed = [&](const std::string&) { writing_failed = true; };
        // n is the new record's number. Its reception time comes from the store and its satellite
        // from the workspace frame.
        callbacks.beacon = [&](std::int64_t n) {
            const std::string received_at(session.store.CaptureTime(n));
            std::fprintf(stderr, "okris-cli: record %lld: %s, received %s\n",
                         static_cast<long long>(n), SatelliteOf(session).c_str(),
                         received_at.c_str());
        };
        // The reception's own count, which takes in the beacons --okris-only leaves out: it
        // stops taking frames at the same number.
        const auto stop_reached = [&](const okris::LiveStatus& status) {
            return options.stop_after && status.counts.received.beacons >= *options.stop_after;
        };
        // Called when every live audio input has ended, for example at the end of standard input.
        // It ends reception just as a signal does.
        callbacks.all_ended = [] {
            std::fprintf(stderr, "okris-cli: end of the audio input, stopping\n");
            QCoreApplication::quit();
        };
        callbacks.changed = [&] {
            if (!run_ptr) return;
            const okris::LiveStatus status = run_ptr->Status();
            // Quitting here ends the event loop once the received beacons reach --stop-after. The
            // line for the status is still printed afterwards.
            if (stop_reached(status)) QCoreApplication::quit();
            lines.Show(status);
        };
        okris::LiveRunSetup setup;
        setup.sources = options.kiss_sources;
        setup.audio.sources = options.audio.live;
        setup.audio.modem = options.audio.modem;
        setup.audio.sample_rate = options.audio.LiveRate();
        setup.audio.record_audio = options.audio.record_audio;
        setup.capture_folder = options.record_folder;
        // -1 when no --stop-after was given. The parser never stores a value below 1.
        setup.beacon_limit = options.stop_after.value_or(-1);
        okris::LiveRun run(session, std::move(setup), std::move(callbacks));
        run_ptr = &run;
        // When Start fails, the capture was not claimed and nothing connected. main returns status
        // 1 at once without writing exports.
        if (!run.Start()) {
            PrintError(run.StartError());
            outcome.started = false;
        } else {
            // Audio sources change no link state that would name the capture first.
            if (!run.AudioInputs().empty()) lines.Show(run.Status());
            ShowAudioInputs(run);
            // If the limit is already met when Start returns, the event loop is never entered.
            if (!stop_reached(run.Status())) QCoreApplication::exec();
            // Stop ends reception before the last retry. The status is read only afterwards, so
            // the summary counts the frames the retry wrote.
            run.Stop();
            // One more try for frames still waiting to be written (a limit lifted, room made).
            run.RetryUnwritten();
            // Cleared before the summary, so a change reported from here on no longer reads the
            // status or quits the loop.
            run_ptr = nullptr;
            outcome = LiveSummary(run.Status(), writing_failed);
            // A FLAC that could not be written in full fails the run just as a capture missing
            // frames does.
            if (!AudioInputsSummary(run)) outcome.capture_ok = false;
        }
    }
    return outcome;
}

// Tells a load's steps on to `next` and knows whether the file being read is one whose records
// stay out of the outbox: a recording's capture without --own-recording.
class ForwardedFilesOnly final : public okris::LoadObserver {
  public:
    // The paths are made absolute and normal once here, so each per-file check is a single set
    // lookup.
    ForwardedFilesOnly(okris::LoadObserver* next, const std::vector<std::string>& not_forwarded)
        : next_(next) {
        for (const std::string& path : not_forwarded) not_forwarded_.insert(Normal(path));
    }
    // The skipping decision is made only on the first step of each new file index, and every step
    // is still passed on to the next observer.
    void Reading(const okris::LoadStep& step) override {
        if (step.file_index != file_) {
            file_ = step.file_index;
            skipping_ = not_forwarded_.contains(Normal(std::string(step.path)));
        }
        if (next_) next_->Reading(step);
    }
    // Passed on first, then cleared. After the last file, the live records that follow are queued
    // again.
    void FileRead(const okris::ReadSummary& file) override {
        if (next_) next_->FileRead(file);
        // Live records after the files are this station's.
        skipping_ = false;
    }
    bool Skipping() const { return skipping_; }

  private:
    // The reader gets the paths back from the dialog's text: compared as absolute paths.
    static std::string Normal(const std::string& path) {
        // The error_code overload keeps absolute from throwing. A path it cannot resolve simply
        // fails to match.
        std::error_code ignored;
        return std::filesystem::absolute(path, ignored).lexically_normal().string();
    }
    okris::LoadObserver* next_;
    std::set<std::string> not_forwarded_;
    // Starts at the largest size_t, so the first step's file index is always taken as a new file.
    std::size_t file_ = static_cast<std::size_t>(-1);
    bool skipping_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    // Handled before the general parser because it has its own options (--out, --since,
    // --token-file) that ParseArguments does not know.
    if (okris::AsksForSatnogsDownload(argc, argv)) return okris::RunSatnogsDownload(argc, argv);
    Options options;
    if (auto status = ParseArguments(argc, argv, options)) return *status;
    // A file-size limit (ulimit -f) must fail the write with EFBIG, which is reported and
    // survived (live frames are kept until they can be written), not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // Live reception and sending run on Qt's event loop, and Qt finds the settings.
    std::optional<QCoreApplication> app;
    // The Qt application is created only when it is needed. It has to exist before
    // RunOutboxCommand, CliForward::Open and LiveRun use the event loop and the settings.
    if (options.Live() || options.forward.Any()) app.emplace(argc, argv);
    if (options.forward.OutboxCommand()) return okris::RunOutboxCommand(options.forward);
    // A folder that cannot take the capture is refused before the files are read and before
    // anything connects: a pass nobody can record is never received. LiveRun checks it again.
    if (!options.kiss_sources.empty() || options.audio.Any()) {
        // An empty string means the folder is usable. The check runs before any file is read, so a
        // bad folder costs nothing.
        if (const std::string error = okris::PrepareCaptureFolder(options.record_folder);
            !error.empty()) {
            PrintError(error);
            return kExitFailed;
        }
    }
    // So are invalid settings and an outbox that cannot take the beacons.
    std::unique_ptr<okris::CliForward> forward;
    if (options.forward.forward) {
        // Open has already reported why it failed. A null result means invalid settings or an
        // outbox that cannot be opened and written.
        forward = okris::CliForward::Open(options.forward);
        if (!forward) return kExitFailed;
        // Gets the FILEs so that a capture a killed run queued only in part can be queued again
        // first.
        forward->FinishEarlierFiles(options.files);
        // Without inputs only what earlier runs left waiting is sent.
        if (options.files.empty() && options.kiss_sources.empty() && !options.audio.Any())
            return forward->Finish(kExitOk);
    }
    // Recordings become captures first, which are then read as capture files are.
    okris::DecodedRecordings recordings;
    // Each recording becomes a capture file. recordings.ok is false if any recording failed, and
    // the others are still decoded.
    if (options.audio.Any())
        recordings = okris::DecodeRecordings(options.audio, options.record_folder);
    // FILEs first, then the captures decoded from recordings, so they are read as one selection
    // into one store.
    std::vector<std::string> inputs = options.files;
    inputs.insert(inputs.end(), recordings.captures.begin(), recordings.captures.end());
    // A recording's frames are forwarded only when the station says it made the recording
    // (--own-recording): its reception times are then its own, not guessed for another station's.
    const std::vector<std::string> not_forwarded =
        options.audio.own_recording ? std::vector<std::string>{} : recordings.captures;
    // SatNOGS exports are never named for forwarding. Only KISS captures, plus the recordings'
    // captures with --own-recording, are.
    if (forward && !options.satnogs) {
        std::vector<std::string> forwarded = options.files;
        if (options.audio.own_recording)
            forwarded.insert(forwarded.end(), recordings.captures.begin(),
                             recordings.captures.end());
        forward->NameFiles(forwarded);
    }

    okris::Session session;
    okris::InitChannelCatalogue(session.display);                 // as the window does at start-up
    session.decimal_separator = okris::SystemDecimalSeparator();  // as the window takes it
    session.okris_only = options.okris_only;
    // Wraps the forwarder's observer, or none without --forward. It is handed to OpenKissFiles, so
    // SatNOGS imports never pass through it.
    ForwardedFilesOnly file_observer(forward ? &forward->FileObserver() : nullptr, not_forwarded);
    if (forward) {
        forward->Attach(session);
        if (!not_forwarded.empty()) {
            // Wraps whatever queueing callback Attach left in place, so it has to come after
            // Attach. New records are dropped while a non-forwarded capture is being read.
            session.kiss_record_added =
                [&, queue = std::move(session.kiss_record_added)](std::int64_t record_number) {
                    if (!file_observer.Skipping()) queue(record_number);
                };
        }
    }

    okris::CommandSummary read;
    if (!inputs.empty()) {
        // One confirmed selection of every input. The reader then reads them and gives back one
        // summary per file.
        const okris::DialogResult selection = okris::ConfirmedSelection(inputs);
        read = options.satnogs ? okris::OpenSatnogsFiles(session, selection)
                               : okris::OpenKissFiles(session, selection, &file_observer);
    }
    // Starts from the recordings' result. Live reception then overwrites it with its own capture
    // result.
    bool ok = recordings.ok;
    LiveOutcome live;
    // Sending starts before live reception, so beacons can go out while reception is still
    // running.
    if (forward) forward->StartSending();
    if (options.Live()) {
        live = ReceiveLive(session, options);
        // Returns status 1 at once. The exports and the summary line are skipped, and so is
        // forward's Finish.
        if (!live.started) return kExitFailed;
        ok = live.capture_ok;
    }
    // The values the window shows after a load, which the report writes: the record under the
    // scroll bar, that is record 1. The chart and the selection export nothing, so none is drawn.
    if (!read.files.empty() || options.Live()) okris::ShowCurrentRecord(session);
    // --from/--to and --satellite: the exports as if only the records taken had been read.
    const std::optional<okris::RangedExports> ranged =
        okris::ApplyTimeRange(session, options.range.range, options.range.satellite);
    // Every unreadable file gets its own error line and makes the exit status 1. The exports below
    // are still written.
    for (const okris::ReadSummary& file : read.files) {
        if (file.readable) continue;
        PrintError(okris::UnreadableFileText(file));
        ok = false;
    }

    std::string written;
    // Recordings none of which could be decoded leave nothing to put a table beside.
    if (!options.csv_path && session.workspace.InputPath.empty() && options.audio.Any()) {
        written += "; no table: no recording was decoded";
    } else {
        const std::string table_path =
            options.csv_path.value_or(okris::ChannelTablePath(session.workspace.InputPath));
        const bool table_ok = WriteExport(
            session, table_path,
            [&](okris::Session& s, const std::string& p) {
                // With a range, only the selected records go into the table. An empty selection
                // gives a table with its header alone.
                return ranged ? okris::WriteChannelTableTo(s, p, ranged->in_range.records)
                              : okris::WriteChannelTableTo(s, p);
            },
            [&](okris::ByteSink& sink) {
                if (ranged)
                    okris::WriteChannelTableBytes(session, sink, ranged->in_range.records);
                else
                    okris::WriteChannelTableBytes(session, sink);
            });
        // Collects the names of the files written for the summary line. A failed write adds
        // nothing here and has already printed its error.
        if (table_ok) written += "; table: " + (table_path == "-" ? "standard output" : table_path);
        ok = ok && table_ok;
    }

    if (options.report_path) {
        // The log block of the first record in the range. Without a range it is 0, as after a
        // plain load.
        const std::size_t log_frame = ranged ? ranged->report_log_frame : 0;
        const bool report_ok = WriteExport(
            session, *options.report_path,
            [&](okris::Session& s, const std::string& p) {
                return okris::WriteTelemetryReportTo(s, p, log_frame);
            },
            [&](okris::ByteSink& sink) {
                sink.Write(okris::TelemetryReportText(session, log_frame));
            });
        if (report_ok)
            written += "; report: " +
                       (*options.report_path == "-" ? "standard output" : *options.report_path);
        ok = ok && report_ok;
    }

    // Files and live sources together, as the records are.
    okris::ReadSummary total;
    // Adds the counts of the files and of live reception into one total. Without live sources the
    // live counts are all zero.
    for (const okris::ReadSummary& file : read.files) okris::AddCounts(total, file);
    okris::AddCounts(total, live.counts.received);
    // Shown only with --okris-only, because only then are foreign beacons left out instead of
    // becoming records.
    const std::string left_out =
        options.okris_only ? " (" + std::to_string(total.foreign_left_out) + " left out)" : "";
    std::fprintf(stderr,
                 "okris-cli: %zu file(s) (%lld unreadable), %lld frames (%lld timestamp), "
                 "%lld beacons%s, %lld records (%lld not from OKRIS-A/B)%s\n",
                 read.files.size(), static_cast<long long>(read.UnreadableFiles()),
                 static_cast<long long>(total.frames),
                 static_cast<long long>(total.timestamp_frames),
                 static_cast<long long>(total.beacons), left_out.c_str(),
                 static_cast<long long>(session.store.RecordCount()),
                 static_cast<long long>(total.foreign_records), written.c_str());
    const int status = ok ? kExitOk : kExitFailed;
    // With --forward, Finish waits for sending and may change the status, for example to 3 when
    // beacons are still waiting.
    return forward ? forward->Finish(status) : status;
}
