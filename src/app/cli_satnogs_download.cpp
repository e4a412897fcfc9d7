/*
 * Carries out --satnogs-download: it parses the arguments, finds the API token and the SatNOGS
 * base URL, checks that the output folder can be written, reads the frames the export file already
 * holds, and then downloads on the Qt event loop and merges what came into the file.
 * RunSatnogsDownload takes these steps in order. Each step gives an exit status when it fails, so
 * a later step runs only when every earlier one passed. The token is looked for before the
 * QCoreApplication exists and the settings after it, because LoadCliStation reads the program's
 * folder from it.
 */
#include "app/cli_satnogs_download.h"

#include <QCoreApplication>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli_messages.h"
#include "app/cli_station.h"
#include "app/cli_stop_signals.h"
#include "forward/satnogs_export_file.h"
#include "forward/station_settings.h"
#include "model/utc_time_argument.h"
#include "text/ascii_text.h"
#include "transport/satnogs_downloader.h"

#include <unistd.h>

namespace okris {
namespace {

using cli::kExitFailed;
using cli::kExitOk;
using cli::kExitUsage;
using cli::PrintError;
using cli::UsageError;

constexpr std::string_view kOption = "--satnogs-download";
// The environment variable is named as the conf.ini key the window keeps the token in.
constexpr std::string_view kTokenVariable = SettingName(SettingKey::SatnogsDbToken);
// Test runs shorten the pace the DB asks for; not for users, who would only get 429s.
constexpr const char* kIntervalVariable = "OKRIS_SATNOGS_REQUEST_INTERVAL_MS";

// The parsed argument values. An empty token_file or config means the option was not given: the
// token then comes from the environment and the settings from the default conf.ini.
struct DownloadOptions {
    int norad = 0;
    std::string out;
    std::optional<std::chrono::sys_seconds> since;
    std::string token_file;
    std::string config;
};

// Returns the exit status 2 after printing a usage error, or nothing when the arguments are
// usable. Every argument must be one of the five options that take a value, followed by that
// value. Any other argument is an error, so a stray word is never silently ignored. A repeated
// option keeps its last value: "--out a.csv --out b.csv" writes b.csv.
std::optional<int> ParseDownloadArguments(int argc, char** argv, DownloadOptions& options) {
    for (int k = 1; k < argc; ++k) {
        const std::string_view arg = argv[k];
        const bool takes_value = arg == kOption || arg == "--out" || arg == "--since" ||
                                 arg == "--token-file" || arg == "--config";
        if (!takes_value)
            return UsageError("--satnogs-download does not go with " + std::string(arg));
        // An option given as the last argument, such as a trailing "--since", has no value to
        // take.
        if (k + 1 >= argc) return UsageError(std::string(arg) + " needs a value");
        const std::string value = argv[++k];
        if (arg == kOption) {
            char* end = nullptr;
            errno = 0;
            // strtol with an end pointer and errno rejects "25544x", an empty value and an
            // out-of-range number. The bounds also refuse 0 and negatives, and they keep the cast
            // to int below from overflowing. "025544" is read as 25544.
            const long norad = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || errno != 0 || norad < 1 || norad > 999999999)
                return UsageError("--satnogs-download needs a NORAD catalogue number");
            options.norad = static_cast<int>(norad);
        } else if (arg == "--out") {
            if (value.empty()) return UsageError("--out needs a FILE");
            options.out = value;
        } else if (arg == "--since") {
            options.since = ParseUtcTimeArgument(value);
            if (!options.since)
                return UsageError(
                    "--since takes a date (2019-06-01) or a date and time "
                    "(2019-06-01T12:00:00Z), UTC; not " +
                    value);
        } else if (arg == "--token-file") {
            if (value.empty()) return UsageError("--token-file needs a PATH");
            options.token_file = value;
        } else {
            if (value.empty()) return UsageError("--config needs a PATH");
            options.config = value;
        }
    }
    // --out is the only option required besides --satnogs-download itself.
    if (options.out.empty()) return UsageError("--satnogs-download needs --out FILE");
    return std::nullopt;
}

// A token file's line break and an indented value are no part of the token.
constexpr std::string_view kTokenBlanks = " \t\r\n";

// The token from --token-file, else from the environment; never from the command line, where
// `ps` shows it.
std::optional<int> FindToken(const DownloadOptions& options, std::string& token) {
    // When --token-file is given, the environment is never looked at, even if the file turns out
    // empty. The whole file is read in binary and trimmed of kTokenBlanks, so a trailing "\r\n" is
    // not sent as part of the token. An unreadable or empty file gives exit status 1, not a usage
    // error.
    if (!options.token_file.empty()) {
        std::ifstream in(options.token_file, std::ios::binary);
        if (!in) {
            PrintError("cannot read the token file " + options.token_file + ": " +
                       std::strerror(errno));
            return kExitFailed;
        }
        const std::string text{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
        token = TrimBlanks(text, kTokenBlanks);
        if (token.empty()) {
            PrintError("the token file " + options.token_file + " is empty");
            return kExitFailed;
        }
        return std::nullopt;
    }
    // An unset variable and one holding only blanks both leave the token empty and give the usage
    // error, status 2.
    if (const char* value = std::getenv(std::string(kTokenVariable).c_str()))
        token = TrimBlanks(value, kTokenBlanks);
    if (token.empty())
        return UsageError(
            "--satnogs-download needs the SatNOGS DB API token in the environment "
            "variable " +
            std::string(kTokenVariable) + " or in a file given with --token-file");
    return std::nullopt;
}

// The SatNOGS URL of --config, else of the conf.ini the window reads.
std::optional<int> FindBaseUrl(const DownloadOptions& options, std::string& url) {
    // An empty --config is passed as nullopt, which makes LoadCliStation look for the conf.ini the
    // window reads.
    CliStation station;
    std::string error;
    if (!LoadCliStation(options.config.empty() ? std::nullopt : std::optional(options.config),
                        station, error)) {
        PrintError(error);
        return kExitFailed;
    }
    // Only an error about the SatNOGS URL key stops the download. Errors about other keys in the
    // same file do not matter here.
    if (const SettingError* problem =
            ErrorAbout(station.settings.errors, {SettingKey::SatnogsUrl})) {
        PrintError(station.file.string() + ": " + problem->Text());
        return kExitFailed;
    }
    url = station.settings.satnogs_url;
    return std::nullopt;
}

// An unset or empty variable, trailing characters or a negative value all fall back to
// SatnogsDownloadSetup's default interval. "0" is accepted and means no pause between requests.
std::chrono::milliseconds RequestInterval() {
    const char* value = std::getenv(kIntervalVariable);
    if (!value || !*value) return SatnogsDownloadSetup{}.request_interval;
    char* end = nullptr;
    const long long ms = std::strtoll(value, &end, 10);
    if (*end != '\0' || ms < 0) return SatnogsDownloadSetup{}.request_interval;
    return std::chrono::milliseconds(ms);
}

// A file that could not be written would throw the download away: found out before it starts.
std::string FolderProblem(const std::filesystem::path& file) {
    // For "out.csv" the parent path is empty, so the current folder is checked. Writing the file
    // needs write and search permission on its folder.
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    std::error_code ec;
    // A folder that is missing, or one that cannot be examined (ec is set), is reported the same
    // way: as no folder.
    if (!std::filesystem::is_directory(folder, ec))
        return "cannot write " + file.string() + ": " + folder.string() + " is no folder";
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return "cannot write " + file.string() + ": " + std::strerror(errno);
    return {};
}

// Runs the download on the application's event loop; SIGINT and SIGTERM cancel it, keeping
// what came.
SatnogsDownloadResult Download(SatnogsDownloadSetup setup) {
    // progress receives a running total of frames, and each line shows what the latest page added.
    // With totals of 100 and then 250, page 2 prints 150.
    SatnogsDownloadResult result;
    std::int64_t frames_shown = 0;
    bool finished = false;
    SatnogsDownloader::Callbacks callbacks;
    callbacks.progress = [&](std::int64_t frames, int pages) {
        std::fprintf(stderr, "okris-cli: page %d: %lld frames\n", pages,
                     static_cast<long long>(frames - frames_shown));
        frames_shown = frames;
    };
    callbacks.finished = [&](const SatnogsDownloadResult& r) {
        result = r;
        // finished records that the result has arrived, so exec below is not entered when Start
        // already delivered it.
        finished = true;
        QCoreApplication::quit();
    };
    SatnogsDownloader downloader(std::move(setup), std::move(callbacks));
    // stop is constructed after the downloader, so it is destroyed first. Its callback can
    // therefore never cancel a downloader that is already gone.
    const StopSignals stop([&](int signal_number) {
        std::fprintf(stderr, "okris-cli: %s, stopping\n", strsignal(signal_number));
        downloader.Cancel();
    });
    downloader.SetWaitingCallback([](std::chrono::milliseconds wait, const std::string& why) {
        // The wait is rounded up to whole seconds: 1500 ms prints 2 s, and 1000 ms prints 1 s.
        std::fprintf(stderr, "okris-cli: %s; asking again in %lld s\n", why.c_str(),
                     static_cast<long long>((wait.count() + 999) / 1000));
    });
    downloader.Start();
    // The loop runs until finished calls quit. If the result already arrived inside Start, exec is
    // skipped, because nothing would end the loop after that.
    if (!finished) QCoreApplication::exec();
    return result;
}

}  // namespace

bool AsksForSatnogsDownload(int argc, char** argv) {
    for (int k = 1; k < argc; ++k) {
        // Arguments after "--" are not options, so a file named "--satnogs-download" placed there
        // does not start a download.
        if (std::string_view(argv[k]) == "--") return false;
        if (argv[k] == kOption) return true;
    }
    return false;
}

int RunSatnogsDownload(int argc, char** argv) {
    DownloadOptions options;
    if (auto status = ParseDownloadArguments(argc, argv, options)) return *status;
    SatnogsDownloadSetup setup;
    if (auto status = FindToken(options, setup.token)) return *status;
    // The QCoreApplication lives until this function returns. FindBaseUrl and the event loop
    // inside Download both rely on it.
    const QCoreApplication app(argc, argv);
    if (auto status = FindBaseUrl(options, setup.base_url)) return *status;
    if (const std::string problem = FolderProblem(options.out); !problem.empty()) {
        PrintError(problem);
        return kExitFailed;
    }
    std::vector<DownloadedFrame> held;
    // When the existing file cannot be read, the command stops before downloading anything, so the
    // file is not overwritten with the new frames alone.
    if (std::string error; !ReadExportFrames(options.out, held, error)) {
        PrintError(error);
        return kExitFailed;
    }
    setup.norad = options.norad;
    setup.request_interval = RequestInterval();
    // Without --since, from the newest second the file holds: that second's frames come again
    // and are compared by content, so a frame of it the file lacks is not lost.
    setup.since = options.since ? options.since : NewestTime(held);
    std::string from;
    // from stays empty when there is no start time: no --since was given and the file holds no
    // frames.
    if (setup.since)
        from = ", frames since " + UtcIsoText(*setup.since) +
               (options.since ? "" : " (the newest second in " + options.out + ")");
    std::fprintf(stderr, "okris-cli: downloading NORAD %d from %s%s\n", setup.norad,
                 UrlWithoutCredentials(setup.base_url).c_str(), from.c_str());

    const SatnogsDownloadResult result = Download(std::move(setup));

    // ok starts from whether every page came, and a failed write clears it below. A refused token
    // gets a message naming where the key goes, in place of the plain error.
    bool ok = result.complete;
    if (result.token_refused)
        PrintError(result.error + ": give the API key of your SatNOGS DB profile in " +
                   std::string(kTokenVariable) + " or --token-file");
    else if (!result.complete)
        PrintError(result.error);
    if (result.skipped > 0)
        std::fprintf(stderr, "okris-cli: %lld results without a usable frame or time skipped\n",
                     static_cast<long long>(result.skipped));
    std::string written;
    // The file is written when the download completed, even with no new frames, or when it was cut
    // short but some frames came. An incomplete download with nothing new leaves the file
    // untouched.
    if (result.complete || !result.frames.empty()) {
        const std::vector<DownloadedFrame> merged = MergeFrames(held, result.frames);
        std::string error;
        if (WriteExportFile(options.out, merged, error)) {
            // The new count is the merged size minus what the file held. If 40 frames were held
            // and 15 were downloaded, 5 of them already held, this prints "10 new, 50 in all".
            written = "; " + options.out + ": " + std::to_string(merged.size() - held.size()) +
                      " new, " + std::to_string(merged.size()) + " in all";
        } else {
            PrintError(error);
            ok = false;
        }
    }
    std::fprintf(stderr, "okris-cli: %zu frames downloaded%s%s\n", result.frames.size(),
                 result.complete ? "" : " (incomplete)", written.c_str());
    return ok ? kExitOk : kExitFailed;
}

}  // namespace okris
