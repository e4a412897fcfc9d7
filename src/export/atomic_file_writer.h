// Writes a file so that readers see either the old file or the complete new one: the bytes go to
// a temporary file in the same folder, which replaces the target only when all of it is written.
// A symbolic link stays a link (its target is replaced). A device or pipe (/dev/null, a FIFO)
// cannot be replaced and is written into directly.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "export/byte_sink.h"

namespace okris {

// Who may read the new file: as the umask allows, or its owner only (it holds a secret; the
// temporary file is made so from the start, so no reader ever sees the secret).
enum class FileAccess { Default, OwnerOnly };

class AtomicFileWriter final : public ByteSink {
  public:
    explicit AtomicFileWriter(std::string path, FileAccess access = FileAccess::Default);
    ~AtomicFileWriter() override;  // an uncommitted temporary file is removed
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void Write(std::string_view bytes) override;

    // Flushes, closes and moves the file into place. False when any step failed since the
    // writer was made; the target then is as it was and Error() says why.
    bool Commit();

    const std::string& Path() const { return path_; }
    const std::string& Error() const { return error_; }

  private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    void Fail(std::string error);
    void Flush();

    std::string path_;
    std::string target_path_;  // path_ with a symbolic link resolved
    std::string temp_path_;    // empty when writing into a special file
    bool in_place_ = false;
    std::unique_ptr<std::FILE, Closer> file_;
    std::string buffer_;
    std::string error_;
    bool committed_ = false;
};

// True for an existing file that is neither a regular file nor a folder (device, pipe, socket).
bool IsSpecialFile(const std::string& path);

// Status-line texts of a write.
std::string WrittenText(const std::string& path);
std::string NotWrittenText(const std::string& path, const std::string& error);

// The whole of `bytes` into `path` atomically; on failure `error` says why.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error,
                         FileAccess access = FileAccess::Default);

}  // namespace okris
