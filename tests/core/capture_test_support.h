// Shared by the reader, export and okris-cli suites: temporary folders, file bytes, an observer
// that records what the window would have seen during a load, and beacon frames.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "model/beacon_builder.h"
#include "model/byte_fields.h"
#include "model/session.h"
#include "readers/kiss_framing.h"
#include "readers/load_observer.h"

namespace okris::test_support {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
  public:
    TempFolder() {
        std::random_device seed;
        path_ = std::filesystem::temp_directory_path() /
                ("okris-test-" + std::to_string(seed()) + "-" + std::to_string(seed()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string operator/(std::string_view name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

inline void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
inline void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// What the window would have been told during a load, with the state it could have shown.
class RecordingObserver : public LoadObserver {
  public:
    struct Pause {
        std::string status_line;
        std::int64_t RecordCount;
        bool value_boxes_empty;
        std::size_t file_index, file_count;
        std::string path;
    };
    explicit RecordingObserver(const Session& session) : session_(session) {}

    void Reading(const LoadStep& step) override {
        bool empty = true;
        for (const ChannelControls& c : session_.display.channels) empty = empty && c.value.empty();
        pauses.push_back({session_.display.status_line, session_.store.RecordCount(), empty,
                          step.file_index, step.file_count, std::string(step.path)});
    }
    void FileRead(const ReadSummary& file) override {
        files_read.push_back({file.path, session_.store.RecordCount()});
    }

    // The pause before each file's bytes are read.
    std::vector<Pause> FileStarts() const {
        std::vector<Pause> starts;
        for (const Pause& p : pauses)
            if (starts.empty() || starts.back().file_index != p.file_index) starts.push_back(p);
        return starts;
    }

    std::vector<Pause> pauses;
    // Each file's path and the record count when it was done.
    std::vector<std::pair<std::string, std::int64_t>> files_read;

  private:
    const Session& session_;
};

// A beacon frame (type byte first) whose channel `marker_channel` holds `marker` as raw field,
// so a test can tell records apart.
inline std::vector<std::uint8_t> Beacon(std::int64_t marker, std::size_t length = 270,
                                        std::string_view callsign = "QT7KVA",
                                        std::uint8_t type_byte = 0) {
    BeaconContent content;
    content.source_callsign = callsign;
    content.frame_length = length;
    content.type_byte = type_byte;
    content.pwr_time1 = ToBcd(18, 9, 26, 20, 22, 48);
    content.raw[40] = marker;  // "Cmd received": an unscaled byte
    return BuildBeaconFrame(content);
}

// A beacon whose raw fields are all zero but these.
inline BeaconContent WithRaw(std::initializer_list<std::pair<ChannelIndex, std::int64_t>> fields) {
    BeaconContent content;
    for (const auto& [channel, raw] : fields) content.raw[static_cast<std::size_t>(channel)] = raw;
    return content;
}

// A SatNOGS export line ("time|HEX", no line end) for a KISS beacon frame: the frame without its
// type byte, in upper-case hex.
inline std::string SatnogsExportLine(std::string_view time,
                                     const std::vector<std::uint8_t>& kiss_frame) {
    std::string line(time);
    line += '|';
    for (std::size_t k = 1; k < kiss_frame.size(); ++k) AppendHexByte2(line, kiss_frame[k]);
    return line;
}

inline double MarkerOf(const TelemetryRecord& record) {
    return record.Values[40];
}

inline std::vector<std::uint8_t> Kiss(const std::vector<std::vector<std::uint8_t>>& frames) {
    std::vector<std::uint8_t> out;
    for (const auto& f : frames) AppendKissFrame(out, f);
    return out;
}

inline std::vector<std::uint8_t> TimeFrame(std::string_view text) {
    std::vector<std::uint8_t> frame(text.size() + 1, 9);
    std::copy(text.begin(), text.end(), frame.begin() + 1);
    return frame;
}

}  // namespace okris::test_support
