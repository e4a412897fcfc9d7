// Where a download from the SatNOGS DB lands: a new SatNOGS export file beside the captures,
// "satnogs-43803-20240501-123456.csv" (NORAD ID and the UTC time of the download), never one that
// exists already.
#pragma once

#include <chrono>
#include <string>

namespace okris {

// `number` above 1 adds "-2", "-3", ... before ".csv".
std::string SatnogsDownloadFileName(int norad, std::chrono::sys_seconds time, int number = 1);

// Creates the next free such file in `folder` (empty: the current folder), empty, and returns its
// path; empty with `error` set when none could be created.
std::string ClaimSatnogsDownloadFile(const std::string& folder, int norad,
                                     std::chrono::sys_seconds time, std::string& error);

}  // namespace okris
