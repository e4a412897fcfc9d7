// File > Station and forwarding...: the station and forwarding keys of conf.ini, checked by the
// core before anything is saved, and written the way the live source is remembered. "Send test"
// sends one InfluxDB test point with the values as they stand in the dialog, outside the outbox.
#pragma once

#include <QDialog>
#include <QString>

#include <array>
#include <filesystem>
#include <optional>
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
    static constexpr std::array<SettingKey, 11> kKeys{
        SettingKey::StationCallsign,  SettingKey::StationLocator, SettingKey::StationLatitude,
        SettingKey::StationLongitude, SettingKey::NoradQt7kva,    SettingKey::NoradQt7kvb,
        SettingKey::SatnogsForward,   SettingKey::SatnogsUrl,     SettingKey::InfluxUrl,
        SettingKey::InfluxToken,      SettingKey::OutboxPath};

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
    QLineEdit* Field(SettingKey key) const;
    // The lines shown; `at_fault` gets the focus.
    void ShowRefusals(const std::vector<std::string>& refusals,
                      std::optional<SettingKey> at_fault = std::nullopt);

    std::filesystem::path settings_file_;
    std::string file_text_;  // as read when the dialog opened
    std::array<QString, kKeys.size()> initial_;
    std::array<QLineEdit*, kKeys.size()> fields_{};  // null for the SatNOGS check box
    QCheckBox* satnogs_forward_ = nullptr;
    bool satnogs_forward_initially_ = false;
    QLabel* refusals_ = nullptr;
    QPushButton* test_button_ = nullptr;
    QLabel* test_result_ = nullptr;
    HttpCarrier* carrier_ = nullptr;  // child, made at the first test
    bool test_running_ = false;
};

}  // namespace okris
