#include "export/channel_table.h"

#include <algorithm>
#include <array>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <span>
#include <system_error>

#include "export/atomic_file_writer.h"
#include "export/export_paths.h"
#include "export/table_number.h"

namespace okris {
namespace {

// Rows per block: a block's text (about 800 bytes a row) is formatted apart and written whole.
constexpr std::int64_t kRowsPerBlock = 4096;
// Room a row may need: the time, every number with its ';', the line end.
constexpr std::size_t kMaxRowChars = CaptureStamp::kMaxLength + 1 +
                                     kChannelCount * (kMaxTableNumberChars + 1) +
                                     kTableLineEnd.size();

// The records a table lists, row r (1-based) showing record Record(r): every record of the store,
// or chosen ones.
class TableRows {
  public:
    explicit TableRows(std::int64_t record_count) : count_(record_count) {}
    explicit TableRows(std::span<const std::int64_t> records)
        : chosen_(records), count_(std::ssize(records)), all_(false) {}

    std::int64_t Count() const { return count_; }
    std::int64_t Record(std::int64_t row) const {
        return all_ ? row : chosen_[static_cast<std::size_t>(row - 1)];
    }

  private:
    std::span<const std::int64_t> chosen_;
    std::int64_t count_;
    bool all_ = true;
};

// The text of one block of rows, and what its formatting remembers from block to block.
class RowBlock {
  public:
    explicit RowBlock(char separator)
        : chars_(std::make_unique_for_overwrite<char[]>(kRowsPerBlock * kMaxRowChars)),
          numbers_(kChannelCount, separator) {}

    // Rows first..last (1-based, inclusive) of the table as the block's text.
    void Format(const RecordStore& store, const TableRows& rows, std::int64_t first,
                std::int64_t last) {
        char* out = chars_.get();
        std::array<double, kChannelCount> values;
        for (std::int64_t row = first; row <= last; ++row) {
            const std::int64_t n = rows.Record(row);
            store.Values(n, values);
            const std::string_view time = store.CaptureTime(n);
            out = std::copy(time.begin(), time.end(), out);
            *out++ = kTableSeparator;
            for (std::size_t c = 0; c < values.size(); ++c) {
                out = numbers_.Write(out, c, values[c]);
                *out++ = kTableSeparator;
            }
            out = std::copy(kTableLineEnd.begin(), kTableLineEnd.end(), out);
        }
        size_ = static_cast<std::size_t>(out - chars_.get());
    }
    std::string_view Text() const { return {chars_.get(), size_}; }

  private:
    std::unique_ptr<char[]> chars_;
    std::size_t size_ = 0;
    TableNumberTexts numbers_;
};

// Rows formatted on another thread, or on demand here when no thread can be started.
std::future<void> FormatLater(const RecordStore& store, const TableRows& rows, std::int64_t first,
                              std::int64_t last, RowBlock& block) {
    auto work = [&store, &rows, first, last, &block] { block.Format(store, rows, first, last); };
    try {
        return std::async(std::launch::async, work);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, work);
    }
}

void WriteTable(const Session& session, ByteSink& sink, const TableRows& rows) {
    std::string header = "time;";
    for (const ChannelControls& c : session.display.channels) {
        header += c.caption;
        header += kTableSeparator;
    }
    header += kTableLineEnd;
    sink.Write(header);

    // Two blocks at a time on two cores: the next one on a worker while this thread formats its
    // own; both are written in row order. The store is only read meanwhile.
    const std::int64_t count = rows.Count();
    if (count == 0) return;
    RowBlock mine(session.decimal_separator), theirs(session.decimal_separator);
    for (std::int64_t first = 1; first <= count; first += 2 * kRowsPerBlock) {
        const std::int64_t mid = std::min(first + kRowsPerBlock, count + 1);
        const std::int64_t end = std::min(first + 2 * kRowsPerBlock, count + 1);
        std::future<void> second;
        if (mid < end) second = FormatLater(session.store, rows, mid, end - 1, theirs);
        mine.Format(session.store, rows, first, mid - 1);
        sink.Write(mine.Text());
        if (second.valid()) {
            second.get();
            sink.Write(theirs.Text());
        }
    }
}

bool WriteTableTo(Session& session, const std::string& path, const TableRows& rows) {
    AtomicFileWriter writer(path);
    WriteTable(session, writer, rows);
    const bool ok = writer.Commit();
    session.display.status_line = ok ? WrittenText(path) : NotWrittenText(path, writer.Error());
    return ok;
}

}  // namespace

void WriteChannelTableBytes(const Session& session, ByteSink& sink) {
    WriteTable(session, sink, TableRows(session.store.RecordCount()));
}

void WriteChannelTableBytes(const Session& session, ByteSink& sink,
                            std::span<const std::int64_t> records) {
    WriteTable(session, sink, TableRows(records));
}

bool WriteChannelTableTo(Session& session, const std::string& path) {
    return WriteTableTo(session, path, TableRows(session.store.RecordCount()));
}

bool WriteChannelTableTo(Session& session, const std::string& path,
                         std::span<const std::int64_t> records) {
    return WriteTableTo(session, path, TableRows(records));
}

bool WriteChannelTable(Session& session) {
    if (session.workspace.InputPath.empty()) {
        session.display.status_line = kNoInputFileText;
        return false;
    }
    return WriteChannelTableTo(session, ChannelTablePath(session.workspace.InputPath));
}

}  // namespace okris
