/*
 * Builds the CSV name for a SatNOGS DB download from the NORAD ID and the UTC time, and claims the
 * first free numbered name in a folder by creating that file. The descriptor is closed at once, so
 * the caller gets only the path of an empty file to fill.
 */
#include "forward/download_file.h"

#include <algorithm>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "export/new_file.h"
#include "model/utc_time_argument.h"

namespace okris {

std::string SatnogsDownloadFileName(int norad, std::chrono::sys_seconds time, int number) {
    // A time before the epoch is stamped as the epoch itself.
    const std::string stamp = UtcFileStampText(std::max(time, std::chrono::sys_seconds{}));
    const std::string suffix = number > 1 ? "-" + std::to_string(number) : "";
    return "satnogs-" + std::to_string(norad) + "-" + stamp + suffix + ".csv";
}

std::string ClaimSatnogsDownloadFile(const std::string& folder, int norad,
                                     std::chrono::sys_seconds time, std::string& error) {
    const NewFile file = CreateNumberedFile(
        folder, [&](int number) { return SatnogsDownloadFileName(norad, time, number); }, O_WRONLY,
        0644);
    if (file.fd >= 0) {
        ::close(file.fd);
        return file.path;
    }
    error = "cannot create a file in " +
            (folder.empty() ? std::string("the current folder") : folder) + ": " +
            std::generic_category().message(file.error);
    return {};
}

}  // namespace okris
