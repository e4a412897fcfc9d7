#include "forward/download_file.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "readers/kiss_reader.h"

namespace okris {

std::string SatnogsDownloadFileName(int norad, std::chrono::sys_seconds time, int number) {
    const auto seconds = time.time_since_epoch().count();
    std::string stamp;  // "YYYY-MM-DD hh:mm:ss" -> "YYYYMMDD-hhmmss"
    for (char c : UtcTimeText(seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds))) {
        if (c == ' ')
            stamp.push_back('-');
        else if (c != '-' && c != ':')
            stamp.push_back(c);
    }
    const std::string suffix = number > 1 ? "-" + std::to_string(number) : "";
    return "satnogs-" + std::to_string(norad) + "-" + stamp + suffix + ".csv";
}

std::string ClaimSatnogsDownloadFile(const std::string& folder, int norad,
                                     std::chrono::sys_seconds time, std::string& error) {
    int last_error = EEXIST;
    for (int number = 1; number <= 1000 && last_error == EEXIST; ++number) {
        const std::string name = SatnogsDownloadFileName(norad, time, number);
        const std::string path =
            folder.empty() ? name : (std::filesystem::path(folder) / name).string();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        last_error = errno;
    }
    error = "cannot create a file in " +
            (folder.empty() ? std::string("the current folder") : folder) + ": " +
            std::generic_category().message(last_error);
    return {};
}

}  // namespace okris
