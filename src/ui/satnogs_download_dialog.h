// TLM File > Download from SatNOGS DB...: the NORAD ID (the configured ones offered), the user's
// DB token (remembered as SettingKey::SatnogsDbToken only when asked) and a start date (UTC);
// downloads with a progress line and Cancel into a new SatNOGS export file beside the captures. A
// complete download closes the dialog for the window to import the file; a cancelled or failed one
// keeps what came in the file and says so.
#pragma once

#include <QDialog>
#include <QPointer>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "forward/satnogs_export_file.h"
#include "forward/station_settings.h"
#include "transport/satnogs_downloader.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace okris {

struct SatnogsDownloadDialogSetup {
    StationSettings station;                            // NORAD IDs, DB URL and token
    std::filesystem::path settings_file;                // where a remembered token goes
    std::string folder;                                 // the capture folder: the file lands there
    std::chrono::milliseconds request_interval{10000};  // the DB allows about 6 GETs a minute
};

class SatnogsDownloadDialog : public QDialog {
  public:
    explicit SatnogsDownloadDialog(SatnogsDownloadDialogSetup setup, QWidget* parent = nullptr);

    // "Download".
    void StartDownload();
    bool Downloading() const { return downloader_ != nullptr; }
    // Cancel: a download running ends (what came is kept); otherwise the dialog closes.
    void reject() override;

    // Once accepted: the export file written, for the window to import.
    const std::string& WrittenPath() const { return written_path_; }
    std::int64_t FramesWritten() const { return frames_written_; }
    // Results the DB gave without a usable frame or timestamp, left out.
    std::int64_t Skipped() const { return skipped_; }
    // Why the token could not be remembered or forgotten as asked; empty when it was.
    const std::string& TokenNote() const { return token_note_; }

  private:
    void Finished(const SatnogsDownloadResult& result);
    void ShowStatus(const std::string& text);
    void SetEditable(bool editable);
    // The token as the user wants it remembered (or forgotten); TokenNote says when that failed.
    void RememberToken(const std::string& token);

    SatnogsDownloadDialogSetup setup_;
    QComboBox* norad_ = nullptr;
    QLineEdit* token_ = nullptr;
    QCheckBox* remember_ = nullptr;
    QDateEdit* start_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* download_button_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
    QPointer<SatnogsDownloader> downloader_;
    int norad_downloading_ = 0;
    bool close_when_finished_ = false;
    std::string written_path_;
    std::int64_t frames_written_ = 0;
    std::int64_t skipped_ = 0;
    std::string token_note_;
};

// The NORAD ID at the start of a combo text ("43803" or "43803 (OKRIS-A)"), or 0.
int NoradOfText(const QString& text);

}  // namespace okris
