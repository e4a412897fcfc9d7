// okris-cli: decodes whole capture archives without a window, for scripts and cron jobs.
// It runs the same commands as the window's menus, on the same core.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "build_info.h"
#include "export/byte_sink.h"
#include "export/channel_table.h"
#include "export/decimal_separator.h"
#include "export/export_paths.h"
#include "export/telemetry_report.h"
#include "model/display_state.h"
#include "model/session.h"
#include "model/ui_host.h"
#include "readers/file_choice.h"
#include "readers/open_commands.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr std::string_view kHelp =
    R"(Usage: okris-cli [--satnogs] [--csv PATH|-] [--report PATH|-] FILE...

Decodes the OKRIS telemetry beacons in capture files and writes the channel table
(and, on request, the telemetry report) exactly as the window's export commands do.

  FILE...         capture files, read in sorted order (letters compared without
                  case, ties by byte order) into one record store. There is no
                  limit on their number.
  --satnogs       the FILEs are SatNOGS frame exports (CSV, "time|hexframe" per
                  line) read as one import; by default they are KISS captures.
  --csv PATH      write the channel table to PATH instead of beside the last
                  FILE read (its name up to the first "." plus "_beacon.csv").
                  "-" writes it to standard output.
  --report PATH   also write the telemetry report of what the window shows after
                  the load (record 1, channel 5 selected) to PATH; "-" for
                  standard output.
  -h, --help      show this text.
  --version       show the version.

Numbers use the decimal separator of the locale in LC_ALL, else LC_NUMERIC,
else LANG ("C" gives ".", for instance "de_DE.UTF-8" gives ","). Files are
written as Windows-1252 text with CR LF line ends; an existing file is replaced
only once the new one is complete.

One summary line goes to standard error (files, frames, beacons, records, and
the files written), preceded by a line for each problem.

Exit status: 0 on success; 1 if a FILE could not be read or an output could not
be written (everything else is still done); 2 on wrong usage.
)";

struct Options {
    bool satnogs = false;
    std::optional<std::string> csv_path;
    std::optional<std::string> report_path;
    std::vector<std::string> files;
};

class StdoutSink final : public okris::ByteSink {
  public:
    void Write(std::string_view bytes) override {
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) failed_ = true;
    }
    bool Finish() {
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) failed_ = true;
        return !failed_;
    }

  private:
    bool failed_ = false;
};

void PrintError(std::string_view message) {
    std::fprintf(stderr, "okris-cli: %.*s\n", static_cast<int>(message.size()), message.data());
}

int UsageError(std::string_view message) {
    PrintError(message);
    std::fputs("Try 'okris-cli --help'.\n", stderr);
    return kExitUsage;
}

// Fills `options`; returns an exit status when the program should stop here.
std::optional<int> ParseArguments(int argc, char** argv, Options& options) {
    bool options_ended = false;
    for (int k = 1; k < argc; ++k) {
        const std::string_view arg = argv[k];
        if (options_ended || !arg.starts_with("-") || arg == "-") {
            if (arg == "-") return UsageError("reading standard input is not supported");
            options.files.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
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
        } else if (arg == "--csv" || arg == "--report") {
            if (k + 1 >= argc) return UsageError(std::string(arg) + " needs a PATH");
            (arg == "--csv" ? options.csv_path : options.report_path) = argv[++k];
        } else if (arg.starts_with("--csv=")) {
            options.csv_path = std::string(arg.substr(6));
        } else if (arg.starts_with("--report=")) {
            options.report_path = std::string(arg.substr(9));
        } else {
            return UsageError("unknown option " + std::string(arg));
        }
    }
    if (options.files.empty()) return UsageError("no input FILE given");
    for (const auto* path : {&options.csv_path, &options.report_path})
        if (*path && (*path)->empty()) return UsageError("an output PATH may not be empty");
    if (options.csv_path == "-" && options.report_path == "-")
        return UsageError("only one of --csv and --report can write to standard output");
    return std::nullopt;
}

// Writes an export to a file (reporting through the status line) or to standard output.
template <typename ToFile, typename ToSink>
bool WriteExport(okris::Session& session, const std::string& path, ToFile to_file, ToSink to_sink) {
    if (path == "-") {
        StdoutSink sink;
        to_sink(sink);
        if (sink.Finish()) return true;
        PrintError("could not write to standard output");
        return false;
    }
    if (to_file(session, path)) return true;
    PrintError(session.display.Text4);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (auto status = ParseArguments(argc, argv, options)) return *status;

    okris::Session session;
    okris::InitChannelCatalogue(session.display);  // as the window does at start-up
    session.decimal_separator = okris::DecimalSeparatorOfLocale(okris::NumericLocaleName(
        std::getenv("LC_ALL"), std::getenv("LC_NUMERIC"), std::getenv("LANG")));

    okris::UiHost host;  // no window: nothing to draw, no keys, no message box
    const okris::DialogResult selection = okris::ConfirmedSelection(options.files);
    const okris::CommandSummary read = options.satnogs
                                           ? okris::OpenSatnogsFiles(session, selection, host)
                                           : okris::OpenKissFiles(session, selection, host);
    bool ok = true;
    for (const okris::ReadSummary& file : read.files) {
        if (file.readable) continue;
        PrintError(okris::UnreadableFileText(file));
        ok = false;
    }

    std::string written;
    const std::string table_path =
        options.csv_path.value_or(okris::ChannelTablePath(session.workspace.InputPath));
    const bool table_ok = WriteExport(
        session, table_path,
        [&](okris::Session& s, const std::string& p) { return okris::WriteChannelTableTo(s, p); },
        [&](okris::ByteSink& sink) { okris::WriteChannelTableBytes(session, sink); });
    if (table_ok) written += "; table: " + (table_path == "-" ? "standard output" : table_path);
    ok = ok && table_ok;

    if (options.report_path) {
        const bool report_ok = WriteExport(
            session, *options.report_path,
            [&](okris::Session& s, const std::string& p) {
                return okris::WriteTelemetryReportTo(s, p);
            },
            [&](okris::ByteSink& sink) { sink.Write(okris::TelemetryReportText(session)); });
        if (report_ok)
            written += "; report: " +
                       (*options.report_path == "-" ? "standard output" : *options.report_path);
        ok = ok && report_ok;
    }

    std::fprintf(stderr,
                 "okris-cli: %zu file(s) (%lld unreadable), %lld frames (%lld timestamp), "
                 "%lld beacons, %lld records%s\n",
                 read.files.size(), static_cast<long long>(read.UnreadableFiles()),
                 static_cast<long long>(read.Frames()),
                 static_cast<long long>(read.TimestampFrames()),
                 static_cast<long long>(read.Beacons()),
                 static_cast<long long>(session.store.RecordCount()), written.c_str());
    return ok ? kExitOk : kExitFailed;
}
