#include "export/channel_table.h"

#include <algorithm>
#include <array>
#include <functional>
#include <future>
#include <system_error>

#include "export/atomic_file_writer.h"
#include "export/export_paths.h"
#include "export/table_number.h"

namespace okris {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
// Rows per block: a block's text (about 1 KB a row) is formatted apart and written whole.
constexpr std::int64_t kRowsPerBlock = 4096;

// Rows first..last (1-based, inclusive) as the table's text, into `text` (emptied first; its
// capacity is kept, so later blocks reuse the memory).
void FormatRows(const Session& session, std::int64_t first, std::int64_t last, std::string& text) {
    text.clear();
    if (first > last) return;
    text.reserve(static_cast<std::size_t>(last - first + 1) * 1200);
    const char separator = session.decimal_separator;
    std::array<double, kChannelCount> values;
    for (std::int64_t n = first; n <= last; ++n) {
        session.store.Values(n, values);
        text += session.store.CaptureTime(n);
        text += ';';
        for (const double value : values) {
            AppendTableNumber(text, value, separator);
            text += ';';
        }
        text += kLineEnd;
    }
}

// Rows formatted on another thread, or on demand here when no thread can be started.
std::future<void> FormatLater(const Session& session, std::int64_t first, std::int64_t last,
                              std::string& text) {
    auto work = [&session, first, last, &text] { FormatRows(session, first, last, text); };
    try {
        return std::async(std::launch::async, work);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, work);
    }
}

}  // namespace

void WriteChannelTableBytes(const Session& session, ByteSink& sink) {
    std::string header = "time;";
    for (const ChannelControls& c : session.display.channels) {
        header += c.caption;
        header += ';';
    }
    header += kLineEnd;
    sink.Write(header);

    // Two blocks at a time on two cores: the next one on a worker while this thread formats its
    // own; both are written in row order. The store is only read meanwhile.
    const std::int64_t count = session.store.RecordCount();
    std::string mine, theirs;
    for (std::int64_t first = 1; first <= count; first += 2 * kRowsPerBlock) {
        const std::int64_t mid = std::min(first + kRowsPerBlock, count + 1);
        const std::int64_t end = std::min(first + 2 * kRowsPerBlock, count + 1);
        std::future<void> second;
        if (mid < end) second = FormatLater(session, mid, end - 1, theirs);
        FormatRows(session, first, mid - 1, mine);
        sink.Write(mine);
        if (second.valid()) {
            second.get();
            sink.Write(theirs);
        }
    }
}

bool WriteChannelTableTo(Session& session, const std::string& path) {
    AtomicFileWriter writer(path);
    WriteChannelTableBytes(session, writer);
    const bool ok = writer.Commit();
    session.display.status_line = ok ? WrittenText(path) : NotWrittenText(path, writer.Error());
    return ok;
}

bool WriteChannelTable(Session& session) {
    if (session.workspace.InputPath.empty()) {
        session.display.status_line = kNoInputFileText;
        return false;
    }
    return WriteChannelTableTo(session, ChannelTablePath(session.workspace.InputPath));
}

}  // namespace okris
