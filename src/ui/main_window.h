// Form1, the program's one working window: a thin view over the session's display state. Every
// control event goes to one core operation, then the window shows the state the core left.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/demodulator.h"
#include "live/listen_source.h"
#include "live/live_decoding.h"
#include "loading/file_load.h"
#include "model/session.h"
#include "model/steady_clock.h"
#include "model/ui_host.h"
#include "settings/setting_table.h"
#include "settings/startup_settings.h"
#include "signal_monitor/signal_monitor.h"
#include "ui/file_dialog.h"
#include "ui/key_state_tracker.h"
#include "ui/message_boxes.h"
#include "ui/snapshot.h"
#include "window_state/command_lock.h"
#include "window_state/live_follow.h"
#include "window_state/record_counter.h"
#include "window_state/refresh_throttle.h"
#include "window_state/window_load.h"

class QButtonGroup;
class QDockWidget;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTimer;
class QAction;

namespace okris {

class AboutBox;
class ChartView;
class ForwardIndicator;
class HexDumpView;
class LiveIndicator;
class LiveRun;
struct LiveRunSetup;
class LogListModel;
class LogListView;
class QueuedFileLoad;
class SignalPanel;
class TabPanel;
class WindowForwarding;

struct MainWindowSetup {
    // Holds conf.ini and is the default image and capture folder (no user folders are looked
    // at); empty: the executable's folder, with the user's configuration, pictures and documents
    // folders (FindStartupFolders).
    std::filesystem::path program_folder;
    // Set: exactly these folders, and program_folder is not looked at.
    std::optional<StartupFolders> startup_folders;
    // Null: Qt's own dialog.
    std::unique_ptr<FileDialog> file_dialog;
    // Unset parts: the converter beside the program or on PATH, and the real message box.
    SnapshotServices snapshot;
    // Warnings and questions of connects, imports and quit; unset parts: the real boxes.
    MessageBoxes messages;
    // Paces the progress shown of loads and the refreshes; empty: std::chrono::steady_clock.
    SteadyClock clock;
    // Downloads from the SatNOGS DB: at most one request per interval (the DB allows about 6 a
    // minute).
    std::chrono::milliseconds satnogs_request_interval{10000};
};

class MainWindow : public QMainWindow, public UiHost {
    Q_OBJECT

  public:
    explicit MainWindow(MainWindowSetup setup = {});
    ~MainWindow() override;

    Session& session() { return session_; }
    QWidget* ClientArea() const;

    // File > Open Kiss File.
    void OpenKissFileCommand();
    // File > Open SatNOGS CSV; its menu item stays disabled, drops and okris-cli reach the import.
    void OpenSatnogsCsvCommand();
    // File > Open audio...: recordings decoded into captures in the capture folder, then read.
    void OpenAudioCommand();
    // Files named on the command line or dropped on the window: *.csv through the SatNOGS import
    // (which starts the records over, so it runs first), the rest as a confirmed KISS selection.
    // `then` runs once the load is over (at once when none starts).
    void OpenFiles(const std::vector<std::string>& paths, std::function<void()> then = {});
    // A load reads its files on a thread of its own and hands them over to be merged here; while
    // it runs, loadFinished has yet to come.
    bool LoadRunning() const { return load_ != nullptr; }
    // File > Cancel loading (Esc): the file being read leaves nothing behind, files read before
    // it in the same command stay.
    void CancelLoad();
    // TLM File > Write CSV File / Write TLM File.
    void WriteChannelTableCommand();
    void WriteTelemetryReportCommand();
    // File > Connect to KISS TNC...: the ConnectDialog asks for the source (the last one used
    // offered first) and shows the capture folder, which "Change..." replaces; then connects.
    // Once connected, the source is remembered in conf.ini (SettingKey::KissSource) and a changed
    // folder too (SettingKey::CapturePath).
    void ConnectKissCommand();
    // Records every frame into a new capture in the capture folder (made when missing) and decodes
    // it as it arrives; InputPath becomes the capture. False when `source` is no source (the
    // reason in the status line) or the folder cannot take the capture (a message box says why):
    // then nothing connects. The source is offered first next time either way.
    bool ConnectKiss(const std::string& source);
    // File > Listen to audio input...: the ListenDialog asks for a sound card or a UDP address
    // (the last one used offered first), the modem, whether to keep the audio and the capture
    // folder; then listens.
    void ListenCommand();
    // Decodes live audio as a KISS connection's frames are received: into a new capture in the
    // capture folder, records as they come, forwarded as this station's. Replaces a connection
    // or listening before it. Once it runs, `source` is remembered in conf.ini
    // (SettingKey::AudioSource). A sound card not there is looked for every few seconds, as a
    // lost one is. False when the capture or the FLAC cannot be made or the UDP address bound.
    bool Listen(const ListenSource& source, audio::Modem modem, bool keep_audio);
    // File > Disconnect (File > Stop listening): ends the connection or the listening.
    void DisconnectKiss();
    bool LiveConnected() const;
    // The last connect's run, stopped or not; null before the first.
    const LiveRun* Live() const { return live_.get(); }
    // Where the next connect records.
    const std::string& CaptureFolder() const { return capture_folder_; }

    // File > Station and forwarding...: the station dialog saves conf.ini, then forwarding
    // follows the new settings (starts, stops, or resumes a destination a settings error paused).
    void StationSettingsCommand();
    // TLM File > Download from SatNOGS DB...: the dialog downloads into a new SatNOGS export file
    // in the capture folder, which is then imported as a SatNOGS export is.
    void DownloadSatnogsCommand();
    // Live beacons go to the outbox and on to the destinations while the window is open.
    const WindowForwarding& Forwarding() const { return *forwarding_; }

    // Info: one modeless About box, brought to the front when it is already open.
    void ShowAboutBox();

    // Brings every control in line with the display state.
    void ShowDisplayState();
    // The client area as drawn now, at full size: no title, frame or menu bar.
    QImage RenderClientArea();

    // Shows the state as it stands, the load's progress included; a load calls it at most once
    // per LoadPacer::kProgressInterval.
    virtual void ShowLoadProgress();

    // UiHost
    std::int16_t QueryKeyState(ChartKey key) override;

  signals:
    // A load has ended and everything it read is merged and shown.
    void loadFinished();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    struct ChannelWidgets {
        QRadioButton* option = nullptr;  // Option1(i)
        QLineEdit* value_box = nullptr;  // Text1(i)
        QLabel* unit_label = nullptr;    // Label2(i)
    };
    // What the controls show, so that unchanged ones are not touched.
    struct ShownChannel {
        std::string caption, tooltip, value, unit;
        int colour = -1;
    };
    struct ShownState {
        std::array<ShownChannel, kChannelCount> channels;
        std::string reception_time, pwr1_time_caption, chart_time_span, satellite_identification,
            acb1_time_caption, acb2_time_caption, pwr2_time_caption, chart_caption, record_counter,
            status_line;
        int command1_visible = -1;
        std::uint64_t chart_revision = 0;
    };

    class CommandScope;

    // main_window_controls.cpp: the controls as the form laid them out.
    void BuildClientArea();
    void BuildMenus();
    void BuildTabs(QWidget* client);
    void BuildLowerControls(QWidget* client);
    // The controls below the tab panel for a client area of this size.
    void PlaceLowerControls(QSize client);
    // The one place the chart inside Frame1 is made, and where it is brought up to date.
    ChartView* CreateChartView(QWidget* frame);
    void ShowChart();
    void SaveSnapshot();

    void SetBusy(bool busy);
    // The load of `files` on its own thread; `command` is held until it ends, then `then` runs.
    void StartLoad(std::vector<FileToLoad> files, std::unique_ptr<CommandScope> command,
                   std::function<void()> then, CapturesAfterImports captures = {});
    // One slice of the merge per turn of the event loop; the load ends after the last.
    void MergeLoadedFiles();
    void EndLoad();
    // The one rule for a load: every input that would change the records, the settings or the
    // view under it is disabled (menus, buttons, the chart and the boxes); drops are refused and
    // a close cancels the load and waits for its end.
    void SetInputsEnabledForLoad(bool enabled);
    void ShowTooManyFilesMessage();
    void LockCommands(bool locked, bool lock_snapshot_button);
    // Notes in the status line that `command` was not run because another one is running.
    void Refuse(WindowCommand command);

    // main_window_display.cpp, with ShowDisplayState and ShowChart.
    void ShowChannels();
    void OnOptionClicked(ChannelIndex channel);
    void OnScrollChanged(int position);
    void OnChartStyleClicked(bool checked);
    // The "T" box: the chart's x axis, remembered in conf.ini (SettingKey::ChartAxis).
    void OnChartAxisClicked(bool checked);
    // The chart's context menu: the range dialog, and the image or the data written to a file the
    // user chooses; the outcome in the status line.
    void ChartRangeCommand();
    void SaveChartImageCommand();
    void SaveChartDataCommand();
    // New records and the live status, a few times a second at most.
    void ShowLiveProgress();
    // Asks for ShowLiveProgress, as soon as the throttle lets it.
    void LiveChanged();
    // The connection indicator from the live run's status and the records in view.
    void ShowLiveIndicator();
    // While listening: the indicator and the signal panel, from listen_tick_.
    void ShowListening();
    // A new run in place of the one before; false, told in a box (`refused_box`: reason) and the
    // status line (`refused_line` reason), when it cannot start.
    bool StartLive(LiveRunSetup setup, const std::string& refused_box,
                   const std::string& refused_line);
    // `key` = `value` and a chosen capture folder into conf.ini; a note on what failed.
    std::string RememberLiveSettings(SettingKey key, const std::string& value);
    // The forwarding indicator; at most every forward_throttle_ interval while answers stream in.
    void ShowForwardIndicator();
    void ForwardingChanged();
    // A live record made: queued for forwarding, a refusal in the status line.
    void ForwardLiveRecord(std::int64_t record_number);
    // Forwarding as conf.ini now says; a failure to open the outbox in the status line.
    void ReloadForwarding();
    // Records added since last counted go to `path` (a file read) or to the live capture.
    void CountFileRecords(const std::string& path);
    void CountLiveRecords();
    // A SatNOGS import clears the store: while connected, the user confirms that the live records
    // leave the view. False: declined, nothing is to happen.
    bool ConfirmImportWhileConnected();
    void StartRecordsOver();
    void ShowWriteFailure();
    // Writing the capture works again: the failure's box goes, the status line says so.
    void ShowCaptureCaughtUp();
    // At the quit: frames not written yet are tried once more, then the user says whether to
    // retry, save them elsewhere or lose them. False: the box was closed without an answer and
    // the window stays.
    bool SettleUnwrittenFrames();
    // The unwritten frames to a file the user picks; a failure to save them is told.
    void SaveUnwrittenElsewhere();

    Session session_;
    // Where live frames are decoded: held while a load merges.
    LiveDecoding live_decoding_{session_};
    std::unique_ptr<FileDialog> file_dialog_;
    SnapshotServices snapshot_services_;
    MessageBoxes message_boxes_;
    KeyStateTracker key_state_;

    std::array<ChannelWidgets, kChannelCount> channels_{};
    QButtonGroup* option_group_ = nullptr;
    TabPanel* tabs_ = nullptr;
    QLabel *reception_time_label_ = nullptr, *pwr1_time_label_ = nullptr,
           *chart_time_span_label_ = nullptr, *identification_label_ = nullptr,
           *acb1_time_label_ = nullptr, *acb2_time_label_ = nullptr, *pwr2_time_label_ = nullptr;
    QGroupBox* chart_frame_ = nullptr;
    ChartView* chart_ = nullptr;
    QCheckBox* chart_style_box_ = nullptr;
    QCheckBox* chart_axis_box_ = nullptr;
    QPushButton* snapshot_button_ = nullptr;
    QLineEdit* status_line_ = nullptr;
    QLineEdit* record_counter_ = nullptr;
    QScrollBar* record_scroll_bar_ = nullptr;
    LogListView* log_list_ = nullptr;
    LogListModel* log_model_ = nullptr;
    HexDumpView* hex_dump_ = nullptr;
    std::array<QPalette, 3> value_box_palettes_;

    std::filesystem::path settings_file_;  // the conf.ini in force
    std::string settings_note_;            // why the live source was not remembered, if so
    StartupSettings live_settings_;        // the live source and capture folder keys
    std::string capture_folder_;           // where the next connect records
    bool capture_folder_chosen_ = false;   // by the user: remembered in conf.ini
    std::unique_ptr<LiveRun> live_;
    QTimer* live_refresh_ = nullptr;
    // The indicator while listening, a few times a second.
    static constexpr std::chrono::milliseconds kListenRefreshInterval{250};
    QTimer* listen_tick_ = nullptr;
    // The level meter and waterfall of the audio listened to, docked under the window while it
    // listens.
    QDockWidget* signal_dock_ = nullptr;
    SignalPanel* signal_panel_ = nullptr;
    audio::Modem listen_modem_ = audio::Modem::kAuto;
    // The audio listened to: its level for the indicator's tooltip; made at its sample rate.
    std::optional<SignalMonitor> signal_;
    RefreshThrottle live_throttle_{std::chrono::milliseconds(250)};
    LiveFollow live_follow_;
    QAction* disconnect_action_ = nullptr;
    QAction* connect_action_ = nullptr;
    QAction* listen_action_ = nullptr;
    LiveIndicator* live_indicator_ = nullptr;
    ForwardIndicator* forward_indicator_ = nullptr;
    std::unique_ptr<WindowForwarding> forwarding_;
    QTimer* forward_refresh_ = nullptr;

    // Forwarding's own poll: the indicator refreshes this often without news too.
    static constexpr std::chrono::milliseconds kForwardPollInterval{5000};
    static constexpr std::chrono::milliseconds kForwardCloseWait{3000};
    RefreshThrottle forward_throttle_{std::chrono::milliseconds(250)};
    RecordCounter records_;
    std::string write_failure_;  // a failure to write the capture not shown yet

    QPointer<AboutBox> about_box_;
    ShownState shown_;
    SteadyClock clock_;
    std::chrono::milliseconds satnogs_request_interval_;
    std::vector<QAction*> lockable_actions_;  // menu commands locked while a command runs
    CommandLock commands_;
    bool busy_ = false;
    std::optional<WindowLoad> merging_;  // the load's state, from its start to its end
    LoadWorker load_worker_;             // reads every load's files, one load after the other
    std::unique_ptr<QueuedFileLoad> load_;
    std::unique_ptr<CommandScope> load_command_;
    std::function<void()> after_load_;
    bool close_after_load_ = false;
    QTimer* merge_timer_ = nullptr;
    QAction* cancel_load_action_ = nullptr;
    QAction* station_action_ = nullptr;
    QAction* download_action_ = nullptr;
    bool shown_once_ = false;
};

}  // namespace okris
