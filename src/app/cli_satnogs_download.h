// okris-cli --satnogs-download: a satellite's frames from the SatNOGS DB into a SatNOGS export
// file, written or extended in the web export's form and order.
#pragma once

namespace okris {

// Whether the arguments ask for a download (RunSatnogsDownload then takes them all).
bool AsksForSatnogsDownload(int argc, char** argv);

// Exit status: 0 when every page came and the file is written; 1 when the token was refused, the
// server could not be reached after its retries, the download was interrupted or the file cannot
// be written (what came is written even then); 2 on wrong usage.
int RunSatnogsDownload(int argc, char** argv);

}  // namespace okris
