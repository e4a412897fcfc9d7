#include "export/channel_table.h"

#include "export/atomic_file_writer.h"
#include "export/export_paths.h"
#include "export/table_number.h"

namespace okris {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kChunkBytes = std::size_t{256} << 10;

}  // namespace

void WriteChannelTableBytes(const Session& session, ByteSink& sink) {
    std::string chunk;
    chunk.reserve(kChunkBytes + 4096);
    chunk += "time;";
    for (const ChannelControls& c : session.display.channels) {
        chunk += c.caption;
        chunk += ';';
    }
    chunk += kLineEnd;

    const char separator = session.decimal_separator;
    const std::int64_t count = session.store.RecordCount();
    for (std::int64_t n = 1; n <= count; ++n) {
        const TelemetryRecord& record = session.store[n];
        chunk += record.CaptureTime.view();
        chunk += ';';
        for (const double value : record.Values) {
            AppendTableNumber(chunk, value, separator);
            chunk += ';';
        }
        chunk += kLineEnd;
        if (chunk.size() >= kChunkBytes) {
            sink.Write(chunk);
            chunk.clear();
        }
    }
    sink.Write(chunk);
}

bool WriteChannelTableTo(Session& session, const std::string& path) {
    AtomicFileWriter writer(path);
    WriteChannelTableBytes(session, writer);
    const bool ok = writer.Commit();
    session.display.Text4 = ok ? WrittenText(path) : NotWrittenText(path, writer.Error());
    return ok;
}

bool WriteChannelTable(Session& session) {
    if (session.workspace.InputPath.empty()) {
        session.display.Text4 = kNoInputFileText;
        return false;
    }
    return WriteChannelTableTo(session, ChannelTablePath(session.workspace.InputPath));
}

}  // namespace okris
