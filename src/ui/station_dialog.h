// File > Station and forwarding...: the station and forwarding keys of conf.ini, checked by the
// core before anything is saved, and written the way the live source is remembered. "Send test"
// sends one InfluxDB test point with the values as they stand in the dialog, outside the outbox.
#pragma once

#include <QDialog>
#include <QString>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "export/setting_update.h"
#include "forward/station_settings.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace okris {

class HttpCarrier;

class StationDialog : public QDialog {
  public:
    // The keys the dialog edits, in its order.
    static constexpr std::array<const char*, 11> kKeys{
        "STATION_CALLSIGN", "STATION_LOCATOR", "STATION_LATITUDE", "STATION_LONGITUDE",
        "NORAD_QT7KVA",     "NORAD_QT7KVB",    "SATNOGS_FORWARD",  "SATNOGS_URL",
        "INFLUX_URL",       "INFLUX_TOKEN",    "OUTBOX_PATH"};

    // Shows the values `settings_file` holds now; saves there.
    explicit StationDialog(std::filesystem::path settings_file, QWidget* parent = nullptr);
    ~StationDialog() override;

    // conf.ini as saving would leave it, and the settings it would give.
    std::string ResultingText() const;
    StationSettings ResultingSettings() const;
    // Keys whose field differs from what the file held.
    std::vector<SettingValueChange> Changes() const;

    // Saves and closes when the core finds nothing wrong; otherwise names the keys and stays.
    void accept() override;
    // "Send test": one InfluxDB test point; the verdict shows in the dialog.
    void SendInfluxTest();
    bool TestRunning() const { return test_running_; }

  private:
    QLineEdit* Field(const char* key) const;
    void ShowRefusals(const std::vector<std::string>& refusals);

    std::filesystem::path settings_file_;
    std::string file_text_;  // as read when the dialog opened
    std::array<QString, kKeys.size()> initial_;
    std::array<QLineEdit*, kKeys.size()> fields_{};  // null for SATNOGS_FORWARD
    QCheckBox* satnogs_forward_ = nullptr;
    bool satnogs_forward_initially_ = false;
    QLabel* refusals_ = nullptr;
    QPushButton* test_button_ = nullptr;
    QLabel* test_result_ = nullptr;
    HttpCarrier* carrier_ = nullptr;  // child, made at the first test
    bool test_running_ = false;
};

}  // namespace okris
