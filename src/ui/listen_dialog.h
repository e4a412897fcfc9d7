// File > Listen to audio input...: a sound card input of the system's list or UDP datagrams on a
// local address, the modem, whether the audio is kept as FLAC beside the capture, and the folder
// the capture goes to ("Change..." as in the Connect dialog).
#pragma once

#include <QDialog>
#include <QString>

#include <optional>
#include <vector>

#include "audio/demodulator.h"
#include "live/listen_source.h"
#include "transport/sound_card_input.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace okris {

class CaptureFolderRow;
class FileDialog;

class ListenDialog : public QDialog {
  public:
    // `devices`: the system's inputs; `remembered`: the source offered first (a device not in
    // the list is offered as not connected); `folders` answers "Change..." and must outlive the
    // dialog.
    ListenDialog(const std::vector<SoundCardChoice>& devices,
                 const std::optional<ListenSource>& remembered, const QString& capture_folder,
                 FileDialog& folders, QWidget* parent = nullptr);

    // Valid once accepted.
    const ListenSource& Source() const { return source_; }
    audio::Modem Modem() const;
    bool KeepAudio() const;
    QString CaptureFolder() const;
    bool CaptureFolderChanged() const;

    void accept() override;

  private:
    void ShowChoice();

    QRadioButton* device_choice_ = nullptr;
    QRadioButton* udp_choice_ = nullptr;
    QComboBox* device_ = nullptr;
    QLineEdit* address_ = nullptr;
    QSpinBox* port_ = nullptr;
    QComboBox* modem_ = nullptr;
    QCheckBox* keep_audio_ = nullptr;
    CaptureFolderRow* folder_ = nullptr;
    QLabel* problem_ = nullptr;
    ListenSource source_;
};

}  // namespace okris
