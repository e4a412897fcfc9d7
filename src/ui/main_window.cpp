/*
 * Builds the decoder's main window and runs its commands: opening files, connecting to or
 * listening for live reception, exports, settings and closing. A file command holds a CommandScope
 * that locks the other commands while it runs. It then starts a QueuedFileLoad, and WindowLoad
 * merges the loaded records into the shared session one slice per event-loop turn until EndLoad
 * releases everything. A live run and forwarding feed the same session and report changes;
 * throttled single-shot timers turn those reports into status and indicator refreshes. Closing
 * walks NextCloseStep's policy: it cancels a load, stops the run, settles unwritten frames and
 * waits for forwarding answers.
 */
#include "ui/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <utility>

#include "audio/live_audio_source.h"
#include "audio/recording_load.h"
#include "export/channel_table.h"
#include "export/chart_data_table.h"
#include "export/setting_update.h"
#include "export/telemetry_report.h"
#include "live/listen_source.h"
#include "live/live_source.h"
#include "live/live_status.h"
#include "model/channel_chart.h"
#include "model/record_browser.h"
#include "platform/decimal_separator.h"
#include "platform/startup_folders.h"
#include "readers/open_commands.h"
#include "settings/startup_settings.h"
#include "signal_monitor/signal_monitor.h"
#include "transport/live_run.h"
#include "transport/queued_file_load.h"
#include "transport/sound_card_input.h"
#include "ui/about_box.h"
#include "ui/artwork.h"
#include "ui/chart_range_dialog.h"
#include "ui/chart_view.h"
#include "ui/connect_dialog.h"
#include "ui/forward_indicator.h"
#include "ui/listen_dialog.h"
#include "ui/live_indicator.h"
#include "ui/log_list_model.h"
#include "ui/satnogs_download_dialog.h"
#include "ui/signal_panel.h"
#include "ui/station_dialog.h"
#include "ui/window_forwarding.h"
#include "ui/window_look.h"
#include "ui/windows1252.h"
#include "window_state/close_policy.h"
#include "window_state/opened_files.h"
#include "window_state/status_line.h"

namespace okris {
namespace {

constexpr char kCaption[] = "OKRIS Telemetry Decoder (QD0QX)";
constexpr char kTooManyFilesText[] = "Es wurden zu viele Dateien ausgew\u00e4hlt!";
// Records merged per turn of the event loop: a few milliseconds' work.
constexpr std::int64_t kMergeSlice = 20000;
// ShowNotice and CloseNotice both use this object name to find the same non-modal write-failure
// box.
constexpr char kWriteFailureBox[] = "CaptureWriteFailure";
const QStringList kChartImageFilters = {QStringLiteral("PNG Image (*.png)"),
                                        QStringLiteral("PDF Document (*.pdf)")};
const QStringList kChartDataFilters = {QStringLiteral("CSV Files (*.csv)"),
                                       QStringLiteral("All Files (*)")};

}  // namespace

// One command at a time: while one lives and runs, the others are locked and refused.
class MainWindow::CommandScope {
  public:
    // Begin on the shared command state decides whether this command runs, and only a running
    // scope locks the actions. A load's scope also disables the snapshot button; other commands
    // leave the button as it is.
    CommandScope(MainWindow& window, bool loading)
        : window_(window), runs_(window.commands_.Begin()) {
        if (runs_) window_.LockCommands(true, loading);
    }
    // A refused scope never took the lock, so it has nothing to undo.
    ~CommandScope() {
        if (!runs_) return;
        // Unlocking enables the snapshot button too, whichever kind of command ran, before the
        // command state is ended.
        window_.LockCommands(false, true);
        window_.commands_.End();
        // A capture that failed to write during the command is told once the command is over.
        if (!window_.write_failure_.empty())
            QTimer::singleShot(0, &window_, [w = &window_] { w->ShowWriteFailure(); });
    }
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

    bool Runs() const { return runs_; }

  private:
    MainWindow& window_;
    // The flag is fixed at construction, so a refused scope can never start running later.
    const bool runs_;
};

// The explicit flags give a title bar with a system menu, a maximize button and a close button,
// but no minimize button. An injected clock replaces steady_clock for every refresh throttle and
// for the merge.
MainWindow::MainWindow(MainWindowSetup setup)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                               Qt::WindowCloseButtonHint),
      file_dialog_(std::move(setup.file_dialog)),
      snapshot_services_(std::move(setup.snapshot)),
      message_boxes_(WithDefaultBoxes(std::move(setup.messages))),
      clock_(setup.clock ? std::move(setup.clock)
                         : [] { return std::chrono::steady_clock::now(); }),
      satnogs_request_interval_(setup.satnogs_request_interval) {
    // Without an injected dialog, the real Qt file dialog is used.
    if (!file_dialog_) file_dialog_ = std::make_unique<QtFileDialog>();
    // The filter is installed on the whole application so that key_state_ sees key events for
    // every widget; the destructor removes it again.
    qApp->installEventFilter(&key_state_);

    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromLatin1(kCaption));
    setWindowIcon(ProgramIcon());
    setAcceptDrops(true);
    SetColour(this, QPalette::Window, kWindowGrey);

    BuildClientArea();

    // Start-up: the channel table onto the controls, then the settings.
    session_.decimal_separator = SystemDecimalSeparator();  // as okris-cli takes it
    InitChannelCatalogue(session_.display);
    StartupFolders folders;
    // The folders come from the setup when it gives them whole. Otherwise they come from a given
    // program folder alone, and failing that they are searched for from the executable's
    // directory.
    if (setup.startup_folders)
        folders = *setup.startup_folders;
    else if (!setup.program_folder.empty())
        folders.program_folder = setup.program_folder;
    else
        folders = FindStartupFolders(QCoreApplication::applicationDirPath());
    LoadedSettings loaded = LoadStartupSettings(session_, folders);
    live_settings_ = std::move(loaded.settings);
    settings_file_ = std::move(loaded.file);
    capture_folder_ = std::move(loaded.capture_folder);
    live_refresh_ = new QTimer(this);
    live_refresh_->setObjectName(QStringLiteral("LiveRefresh"));
    // The timer is single-shot and armed by LiveChanged with the throttle's delay, so a burst of
    // changes turns into one refresh.
    live_refresh_->setSingleShot(true);
    connect(live_refresh_, &QTimer::timeout, this, &MainWindow::ShowLiveProgress);
    // While listening: the quiet seconds and the level move on without news of the run.
    listen_tick_ = new QTimer(this);
    listen_tick_->setObjectName(QStringLiteral("ListenTick"));
    listen_tick_->setInterval(kListenRefreshInterval);
    connect(listen_tick_, &QTimer::timeout, this, &MainWindow::ShowListening);
    signal_panel_ = new SignalPanel;
    signal_panel_->setObjectName(QStringLiteral("SignalPanel"));
    signal_dock_ = new QDockWidget(QStringLiteral("Audio"), this);
    signal_dock_->setObjectName(QStringLiteral("SignalDock"));
    signal_dock_->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    signal_dock_->setWidget(signal_panel_);
    addDockWidget(Qt::BottomDockWidgetArea, signal_dock_);
    // The audio dock stays hidden until Listen starts, and hides again on a stop or on a new
    // connect.
    signal_dock_->hide();
    merge_timer_ = new QTimer(this);
    // Each merge turn is armed with a zero delay, so the event loop handles input between slices.
    merge_timer_->setSingleShot(true);
    connect(merge_timer_, &QTimer::timeout, this, &MainWindow::MergeLoadedFiles);

    // Forwarding starts with the window: what waited from the last run goes out now.
    forward_refresh_ = new QTimer(this);
    forward_refresh_->setSingleShot(true);
    connect(forward_refresh_, &QTimer::timeout, this, &MainWindow::ShowForwardIndicator);
    WindowForwardingSetup forwarding;
    forwarding.settings_file = settings_file_;
    forwarding.xdg_state_home = qEnvironmentVariable("XDG_STATE_HOME").toStdString();
    forwarding.home = QFile::encodeName(QDir::homePath()).toStdString();
    forwarding.changed = [this] { ForwardingChanged(); };
    forwarding.finish_wait = kForwardCloseWait;
    forwarding.poll = kForwardPollInterval;
    forwarding_ = std::make_unique<WindowForwarding>(std::move(forwarding));
    // Loads the forwarding settings and shows the indicator; any message from the reload is joined
    // onto the status line.
    ReloadForwarding();

    ShowDisplayState();
    ShowLiveIndicator();
}

MainWindow::~MainWindow() {
    load_.reset();  // its thread reads into a session of its own: waited for, and then dropped
    // The load's command scope goes only after the load it guarded has finished.
    load_command_.reset();
    // The live run goes before forwarding, because its beacon callback queues records into
    // forwarding_.
    live_.reset();
    forwarding_.reset();
    qApp->removeEventFilter(&key_state_);
    // A wait cursor still set by an unfinished load is restored.
    if (busy_) QGuiApplication::restoreOverrideCursor();
    // The views read the session, which goes before the window's children otherwise would.
    delete takeCentralWidget();
    delete log_model_;
}

QWidget* MainWindow::ClientArea() const {
    return centralWidget();
}

void MainWindow::SaveSnapshot() {
    // The snapshot button stays as it is: it is hidden while the picture is taken anyway.
    const CommandScope command(*this, false);
    if (!command.Runs()) return Refuse(WindowCommand::Export);
    SnapshotServices services = snapshot_services_;
    // Without an injected status hook, the snapshot refreshes the window's own display.
    if (!services.show_status) services.show_status = [this] { ShowDisplayState(); };
    // The client area is captured, with the chart style box and the snapshot button passed
    // alongside; the last slot is left empty.
    SaveWindowSnapshot(session_, {ClientArea(), chart_style_box_, snapshot_button_, nullptr},
                       std::move(services));
}

void MainWindow::OnOptionClicked(ChannelIndex channel) {
    ClickChannelOption(session_, channel, *this);
    ShowDisplayState();
}

void MainWindow::OnScrollChanged(int position) {
    ScrollTo(session_, position);
    ShowDisplayState();
}

void MainWindow::OnChartStyleClicked(bool checked) {
    const std::string before = session_.display.status_line;
    ToggleChartStyle(session_, checked);
    std::string error;
    // The chart style change applies even when the settings file cannot be written. WithStatusNote
    // then adds the failure beside the status line that the toggle produced.
    if (!RememberSetting(settings_file_.string(), kChartBarsKey, ChartBarsSettingText(checked),
                         error))
        session_.display.status_line =
            WithStatusNote(session_.display.status_line, before,
                           std::string(kChartBarsKey) + " not remembered in " +
                               settings_file_.string() + ": " + error);
    ShowDisplayState();
}

void MainWindow::OnChartAxisClicked(bool checked) {
    const std::string before = session_.display.status_line;
    // Checked means a time axis; unchecked means the records axis.
    const ChartAxis axis = checked ? ChartAxis::Time : ChartAxis::Records;
    SetChartAxis(session_, axis);
    std::string error;
    if (!RememberSetting(settings_file_.string(), kChartAxisKey, ChartAxisSettingText(axis), error))
        session_.display.status_line =
            WithStatusNote(session_.display.status_line, before,
                           std::string(kChartAxisKey) + " not remembered in " +
                               settings_file_.string() + ": " + error);
    ShowDisplayState();
}

void MainWindow::ChartRangeCommand() {
    const CommandScope command(*this, false);
    if (!command.Runs()) return Refuse(WindowCommand::Range);
    // The dialog opens on the store and the current range; cancelling leaves the range as it was.
    ChartRangeDialog dialog(session_.store, session_.display.chart_range, this);
    if (dialog.exec() != QDialog::Accepted) return;
    SetChartRange(session_, dialog.Range());
    ShowDisplayState();
}

void MainWindow::SaveChartImageCommand() {
    const CommandScope command(*this, false);
    if (!command.Runs()) return Refuse(WindowCommand::Export);
    // The suggested file name sits in the capture folder.
    const QString path = file_dialog_->ChooseSaveFile(
        this, QStringLiteral("Save chart image"),
        QFile::decodeName((std::filesystem::path(capture_folder_) / "chart.png").string().c_str()),
        kChartImageFilters);
    if (path.isEmpty()) return;
    QString error;
    // The chosen name is turned into local file-name bytes, as the status line and the writers
    // take std::string paths.
    const std::string name = QFile::encodeName(path).toStdString();
    // Either outcome goes to the status line only; no box opens.
    session_.display.status_line =
        chart_->saveImage(path, error)
            ? "chart image saved to " + name
            : "chart image not saved to " + name + ": " + error.toStdString();
    ShowDisplayState();
}

void MainWindow::SaveChartDataCommand() {
    const CommandScope command(*this, false);
    if (!command.Runs()) return Refuse(WindowCommand::Export);
    const QString path =
        file_dialog_->ChooseSaveFile(this, QStringLiteral("Save chart data"),
                                     QFile::decodeName((std::filesystem::path(capture_folder_) /
                                                        ChartDataFileName(session_.display.chart))
                                                           .string()
                                                           .c_str()),
                                     kChartDataFilters);
    if (path.isEmpty()) return;
    std::string error;
    const std::string name = QFile::encodeName(path).toStdString();
    session_.display.status_line = WriteChartData(session_, name, error)
                                       ? "chart data saved to " + name
                                       : "chart data not saved to " + name + ": " + error;
    ShowDisplayState();
}

void MainWindow::OpenKissFileCommand() {
    // The scope is held in a unique_ptr because a started load keeps it until EndLoad. Any early
    // return releases it here instead.
    auto command = std::make_unique<CommandScope>(*this, true);
    if (!command->Runs()) return Refuse(WindowCommand::OpenFiles);
    const DialogResult chosen = file_dialog_->ChooseFiles(this, kKissFileFilters);
    // The message comes first. The dialog's result still goes to StartOpenKissFiles, and a false
    // return from it ends the command with only a status refresh.
    if (chosen.kind == DialogResult::Kind::TooManyNames) ShowTooManyFilesMessage();
    if (!StartOpenKissFiles(session_, chosen)) return ShowDisplayState();
    std::vector<FileToLoad> files;
    // The list is read back from the session's chosen_files, which StartOpenKissFiles has just
    // filled.
    for (const std::string& path : session_.display.chosen_files)
        files.push_back({path, FileFormat::KissCapture});
    StartLoad(std::move(files), std::move(command), {});
}

void MainWindow::OpenSatnogsCsvCommand() {
    auto command = std::make_unique<CommandScope>(*this, true);
    if (!command->Runs()) return Refuse(WindowCommand::OpenFiles);
    const DialogResult chosen = file_dialog_->ChooseFiles(this, kSatnogsFileFilters);
    if (chosen.kind == DialogResult::Kind::TooManyNames) ShowTooManyFilesMessage();
    // Only a confirmed selection starts the records over. Declining the question asked while
    // connected drops the whole command.
    const bool starts_over = chosen.kind == DialogResult::Kind::Confirmed;
    if (starts_over && !ConfirmImportWhileConnected()) return;
    // The current records are counted against their present origin before any start-over clears
    // the counts.
    CountLiveRecords();
    if (starts_over) StartRecordsOver();
    if (!StartOpenSatnogsFiles(session_, chosen)) return ShowDisplayState();
    std::vector<FileToLoad> files;
    for (const std::string& path : session_.display.chosen_files)
        files.push_back({path, FileFormat::SatnogsExport});
    StartLoad(std::move(files), std::move(command), {});
}

void MainWindow::OpenAudioCommand() {
    auto command = std::make_unique<CommandScope>(*this, true);
    if (!command->Runs()) return Refuse(WindowCommand::OpenFiles);
    const DialogResult chosen = file_dialog_->ChooseFiles(this, kAudioFileFilters);
    if (chosen.kind == DialogResult::Kind::TooManyNames) ShowTooManyFilesMessage();
    // Audio files take the same opening path as captures; only the format tag on each file
    // differs.
    if (!StartOpenKissFiles(session_, chosen)) return ShowDisplayState();
    std::vector<FileToLoad> files;
    for (const std::string& path : session_.display.chosen_files)
        files.push_back({path, FileFormat::AudioRecording});
    StartLoad(std::move(files), std::move(command), {});
}

void MainWindow::OpenFiles(const std::vector<std::string>& paths, std::function<void()> then) {
    // run_then lets every early return still call the continuation, so a caller such as the
    // SatNOGS download always gets to write its summary.
    const auto run_then = [&then] {
        if (then) then();
    };
    if (paths.empty()) return run_then();
    auto command = std::make_unique<CommandScope>(*this, true);
    if (!command->Runs()) {
        Refuse(WindowCommand::OpenFiles);
        return run_then();
    }
    // SortOpenedFiles splits the paths into SatNOGS exports, KISS captures and audio recordings.
    auto [exports, captures, recordings] = SortOpenedFiles(paths);
    // Recordings join the captures' command: decoded into captures, they are read as those are.
    captures.insert(captures.end(), recordings.begin(), recordings.end());
    // Declined: none of the files, as the captures would have come after the import.
    if (!exports.empty() && !ConfirmImportWhileConnected()) return run_then();
    // The dialog's limit on the length of the names is the dialog's own: drops and the command
    // line have none, and a message box would block an unattended --snapshot run.
    std::vector<FileToLoad> files;
    CountLiveRecords();
    if (!exports.empty()) {
        StartRecordsOver();
        // The exports are opened as a confirmed selection, as if chosen in a dialog, after the
        // records have started over.
        StartOpenSatnogsFiles(session_, ConfirmedSelection(exports));
        for (const std::string& path : session_.display.chosen_files)
            files.push_back({path, FileFormat::SatnogsExport});
    }
    CapturesAfterImports switch_to_captures;
    if (!captures.empty()) {
        // After an import, the captures' command starts where its merge begins, as it would
        // after reading the import; their order is the one that command gives them.
        const DialogResult selection = ConfirmedSelection(captures);
        // This records where the captures begin in files. For example, two exports put the switch
        // at index 2, where the load moves on to the captures' command.
        if (!exports.empty()) switch_to_captures = {files.size(), selection};
        // A scratch session gives the captures the order that the capture command would choose,
        // without changing this session's chosen files when exports were opened too.
        Session order;
        ChooseInputFiles(order, selection);
        // Without exports, this session is set up exactly as the captures' open command would set
        // it.
        if (exports.empty()) StartOpenKissFiles(session_, selection);
        for (const std::string& path : order.display.chosen_files) {
            // Recordings are told apart by their names within the sorted list.
            if (IsAudioRecordingName(path))
                files.push_back({path, FileFormat::AudioRecording});
            else
                files.push_back({path, FileFormat::KissCapture});
        }
    }
    StartLoad(std::move(files), std::move(command), std::move(then), std::move(switch_to_captures));
}

void MainWindow::StartLoad(std::vector<FileToLoad> files, std::unique_ptr<CommandScope> command,
                           std::function<void()> then, CapturesAfterImports captures) {
    // The scope and the continuation stay on the window until EndLoad releases them.
    load_command_ = std::move(command);
    after_load_ = std::move(then);
    // While busy_ is set, ShowLiveProgress only updates the indicator and leaves live records
    // unshown.
    SetBusy(true);
    // The counts are settled first, so records already present keep their origin apart from the
    // files' records.
    CountLiveRecords();
    merging_.emplace(session_, *this, &live_decoding_, files, std::move(captures), clock_);
    SetInputsEnabledForLoad(false);
    // The timer is started only when idle, so files that finish in a burst still merge one turn at
    // a time.
    const auto step_soon = [this] {
        if (!merge_timer_->isActive()) merge_timer_->start(0);
    };
    FileLoad::Callbacks callbacks;
    // Progress is redrawn only when Reading reports a change worth showing.
    callbacks.reading = [this](const LoadStep& step) {
        if (merging_->Reading(step)) ShowLoadProgress();
    };
    callbacks.file_read = [this, step_soon](LoadedFile file) {
        merging_->FileRead(std::move(file));
        step_soon();
    };
    callbacks.finished = [this, step_soon](bool cancelled) {
        merging_->ReadingEnded(cancelled);
        step_soon();
    };
    // Recordings become captures where live captures go.
    callbacks.decode_recording = [folder = capture_folder_](const std::string& path,
                                                            const RecordingGoOn& go_on) {
        return audio::DecodeRecordingToCapture(path, folder, go_on);
    };
    load_ = std::make_unique<QueuedFileLoad>(session_, std::move(files), std::move(callbacks),
                                             &load_worker_);
    ShowDisplayState();
}

void MainWindow::MergeLoadedFiles() {
    if (!merging_) return;
    // Each turn merges at most kMergeSlice records and reports where the merge stands.
    switch (merging_->Step(kMergeSlice)) {
        case WindowLoad::StepResult::Waiting:
            return;  // the load's thread starts the timer again
        case WindowLoad::StepResult::Merging:
            // The chart the file's end draws then reads only the last rows: a short last turn.
            chart_->readAhead(session_.store, ChartAfterFileLoad(session_),
                              merging_->RecordsWhenMerged());
            break;
        case WindowLoad::StepResult::FileMerged:
            // Each merged file is counted against the store's total right after its merge, so the
            // record origins can tell the files apart.
            CountFileRecords(merging_->LastMerged().path);
            ShowDisplayState();
            break;
        case WindowLoad::StepResult::Ended:
            return EndLoad();
    }
    // The timer is re-armed for the next slice in every case that neither waits nor ends.
    merge_timer_->start(0);
}

void MainWindow::EndLoad() {
    // The load and its merge go first. The command scope is released only once the counts, the
    // indicator and the input state are current.
    load_.reset();
    merging_.reset();
    CountLiveRecords();
    ShowLiveIndicator();
    // The live frames decoded at the release: the view follows them as it follows new arrivals.
    if (live_) LiveChanged();
    SetBusy(false);
    SetInputsEnabledForLoad(true);
    load_command_.reset();
    ShowDisplayState();
    emit loadFinished();
    // exchange clears the continuation before it runs, so a continuation that starts another load
    // keeps the continuation it sets.
    if (auto then = std::exchange(after_load_, nullptr)) then();
    // A close that arrived during the load is carried out now; closeEvent cancelled the load in
    // order to get here.
    if (std::exchange(close_after_load_, false)) close();
}

void MainWindow::CancelLoad() {
    if (load_) load_->Cancel();
}

void MainWindow::SetInputsEnabledForLoad(bool enabled) {
    // Cancel is available only while loading. Disconnect is available only when not loading and a
    // run is connected.
    cancel_load_action_->setEnabled(!enabled);
    disconnect_action_->setEnabled(enabled && LiveConnected());
    // The menu commands and the snapshot button follow the command lock.
    const std::vector<QWidget*> inputs = {record_scroll_bar_, chart_, chart_style_box_,
                                          chart_axis_box_};
    for (QWidget* input : inputs) input->setEnabled(enabled);
    for (const ChannelWidgets& w : channels_) w.option->setEnabled(enabled);
}

bool MainWindow::ConfirmImportWhileConnected() {
    // Without a running connection, an import needs no question.
    if (!LiveConnected()) return true;
    const QString question =
        QStringLiteral(
            "Importing SatNOGS exports starts the records over: the live records shown so far "
            "leave the view. They stay in the capture %1, and reception goes on.\n\nImport?")
            .arg(QFile::decodeName(live_->CapturePath().c_str()));
    return message_boxes_.confirm(this, question);
}

void MainWindow::StartRecordsOver() {
    records_.StartOver();
}

void MainWindow::CountFileRecords(const std::string& path) {
    records_.CountFile(path, session_.store.RecordCount());
}

void MainWindow::CountLiveRecords() {
    const std::int64_t count = session_.store.RecordCount();
    // With a live run, records are counted against its capture file; without one they carry no
    // origin.
    if (live_)
        records_.CountLive(live_->CapturePath(), count);
    else
        records_.CountWithoutOrigin(count);
}

void MainWindow::ConnectKissCommand() {
    // Refused at once while another command holds the lock; no dialog opens.
    if (commands_.Held()) return Refuse(WindowCommand::Connect);
    QStringList offered;
    // The remembered source comes first, then the two built-in KISS sources, leaving out empty and
    // repeated entries.
    for (const std::string& s : {live_settings_.kiss_source, std::string(kDireWolfKissSource),
                                 std::string(kSoundmodemKissSource)})
        if (!s.empty() && !offered.contains(QString::fromStdString(s)))
            offered << QString::fromStdString(s);
    ConnectDialog dialog(offered, QFile::decodeName(capture_folder_.c_str()), *file_dialog_, this);
    if (dialog.exec() != QDialog::Accepted) return;
    // A folder changed in the dialog is marked as chosen, so RememberLiveSettings saves it after a
    // successful start.
    if (dialog.CaptureFolderChanged()) {
        capture_folder_ = QFile::encodeName(dialog.CaptureFolder()).toStdString();
        capture_folder_chosen_ = true;
    }
    ConnectKiss(dialog.Source().toStdString());
}

bool MainWindow::ConnectKiss(const std::string& text) {
    // Like any other command, a connect waits for the end of a load.
    if (commands_.Held()) {
        Refuse(WindowCommand::Connect);
        return false;
    }
    // A source that cannot be parsed only sets the status line; nothing is started.
    const ParsedLiveSource parsed = ParseLiveSource(text);
    if (!parsed.source) {
        session_.display.status_line = parsed.error;
        ShowDisplayState();
        return false;
    }
    live_settings_.kiss_source = text;  // offered first next time, whatever comes of it
    LiveRunSetup setup;
    setup.sources = {*parsed.source};
    // StartLive reports its own refusal in a warning box and on the status line.
    if (!StartLive(std::move(setup), "Not connected to " + text, "not connected: ")) return false;
    // The source is saved only after the run has started.
    const std::string note = RememberLiveSettings(SettingKey::KissSource, text);
    // The name alone fits the status line; the indicator's tooltip has the folder.
    session_.display.status_line =
        "recording into " + std::filesystem::path(live_->CapturePath()).filename().string() + note;
    ShowLiveProgress();
    return true;
}

void MainWindow::ListenCommand() {
    if (commands_.Held()) return Refuse(WindowCommand::Listen);
    const ParsedListenSource remembered = ParseListenSource(live_settings_.audio_source);
    ListenDialog dialog(SoundCardInputs(), remembered.source,
                        QFile::decodeName(capture_folder_.c_str()), *file_dialog_, this);
    if (dialog.exec() != QDialog::Accepted) return;
    if (dialog.CaptureFolderChanged()) {
        capture_folder_ = QFile::encodeName(dialog.CaptureFolder()).toStdString();
        capture_folder_chosen_ = true;
    }
    Listen(dialog.Source(), dialog.Modem(), dialog.KeepAudio());
}

bool MainWindow::Listen(const ListenSource& source, audio::Modem modem, bool keep_audio) {
    if (commands_.Held()) {
        Refuse(WindowCommand::Listen);
        return false;
    }
    live_settings_.audio_source = source.Text();  // offered first next time
    LiveRunSetup setup;
    setup.audio.modem = modem;
    setup.audio.record_audio = keep_audio;
    // Called with each block of input samples. The monitor is created, or rebuilt when the first
    // input's sample rate differs from it, for example a change from 48000 to 8000.
    setup.audio.samples = [this](std::span<const std::int16_t> samples) {
        // A rate of 0 or less, with no run or no rate yet, drops the samples.
        const int rate = live_ ? live_->AudioInputs().front()->SampleRate() : 0;
        if (rate <= 0) return;
        if (!signal_ || signal_->SampleRate() != rate) signal_.emplace(rate);
        signal_->Add(samples);
    };
    if (source.kind == ListenSource::Kind::kUdp) {
        // A ListenSource's address was checked as okris-cli's --audio udp: is.
        setup.audio.sources = {{audio::LiveAudioSource::Kind::kUdp, source.address, source.port}};
    } else {
        setup.audio.feeds = {[id = source.device_id, modem](AudioFeed::Callbacks callbacks) {
            return std::make_unique<SoundCardInput>(id, modem, std::move(callbacks));
        }};
    }
    // The old run's monitor is dropped before the start, so the new run's first samples set the
    // rate afresh.
    signal_.reset();
    if (!StartLive(std::move(setup), "Not listening to " + source.Text(), "not listening: "))
        return false;
    const std::string note = RememberLiveSettings(SettingKey::AudioSource, source.Text());
    // The first audio input describes where listening happens, for the status line.
    const AudioFeed& input = *live_->AudioInputs().front();
    std::string line = "listening " + input.Where() + ", recording into " +
                       std::filesystem::path(live_->CapturePath()).filename().string();
    if (!input.RecordingPath().empty())
        line += " and " + std::filesystem::path(input.RecordingPath()).filename().string();
    const AudioInputStatus status = input.Status();
    // A device missing at the start does not fail the run: the line says it is looked for again
    // every kDeviceRetryInterval seconds.
    if (status.view.state == ListenState::DeviceLost)
        line += "; the device is not there (" + status.view.reason + "): looked for every " +
                std::to_string(kDeviceRetryInterval.count()) + " s";
    session_.display.status_line = line + note;
    // The modem is kept for the signal panel, which ShowListening redraws on each tick.
    listen_modem_ = modem;
    signal_panel_->Clear();
    signal_dock_->show();
    listen_tick_->start();
    ShowLiveProgress();
    return true;
}

bool MainWindow::StartLive(LiveRunSetup setup, const std::string& refused_box,
                           const std::string& refused_line) {
    // The counts are settled before the old run goes, so its records keep its capture as their
    // origin.
    CountLiveRecords();
    // Any previous run is dropped before the new one is set up, so at most one run exists at a
    // time.
    live_.reset();
    listen_tick_->stop();
    signal_dock_->hide();
    setup.capture_folder = capture_folder_;
    setup.decoding = &live_decoding_;
    LiveRun::Callbacks callbacks;
    // Each decoded beacon is queued for forwarding by its record number.
    callbacks.beacon = [this](std::int64_t record_number) { ForwardLiveRecord(record_number); };
    callbacks.changed = [this] { LiveChanged(); };
    callbacks.write_failed = [this](const std::string& reason) {
        // An empty reason is replaced by a generic one, because ShowWriteFailure returns without a
        // box when the reason is empty.
        write_failure_ = reason.empty() ? std::string("the capture cannot be written") : reason;
        // Told from the event loop rather than inside the run's own call, and after any load.
        QTimer::singleShot(0, this, [this] {
            if (!commands_.Held()) ShowWriteFailure();
        });
    };
    callbacks.caught_up = [this] {
        write_failure_.clear();  // not told yet: nothing to tell any more
        QTimer::singleShot(0, this, [this] { ShowCaptureCaughtUp(); });
    };
    live_ = std::make_unique<LiveRun>(session_, std::move(setup), std::move(callbacks));
    // On failure the run is dropped, and the reason goes to the status line and to a warning box,
    // while the indicator shows no connection.
    if (!live_->Start()) {
        const std::string reason = live_->StartError();
        live_.reset();
        session_.display.status_line = refused_line + reason;
        ShowDisplayState();
        ShowLiveIndicator();
        message_boxes_.warn(this,
                            QStringLiteral("%1: %2").arg(QString::fromUtf8(refused_box.c_str()),
                                                         QString::fromUtf8(reason.c_str())));
        return false;
    }
    // Records already in the store count as shown, so only later arrivals make the view follow.
    live_follow_.ShownUpTo(session_.store.RecordCount());
    records_.CountWithoutOrigin(session_.store.RecordCount());
    // The action's text tells an audio run apart from a KISS connection.
    disconnect_action_->setText(live_->AudioInputs().empty() ? QStringLiteral("Disconnect")
                                                             : QStringLiteral("Stop listening"));
    disconnect_action_->setEnabled(true);
    return true;
}

std::string MainWindow::RememberLiveSettings(SettingKey key, const std::string& value) {
    // Remembered for the next start only once it worked; conf.ini stays as it was otherwise.
    std::string error, note;
    // Each failed save adds its own note. If both saves fail, two parts of the form "; … not
    // remembered in …" are appended.
    if (!RememberSetting(settings_file_.string(), key, value, error))
        note += "; " + std::string(SettingName(key)) + " not remembered in " +
                settings_file_.string() + ": " + error;
    // The capture folder is saved only if it was changed in a dialog.
    if (capture_folder_chosen_ &&
        !RememberSetting(settings_file_.string(), SettingKey::CapturePath, capture_folder_, error))
        note += "; " + std::string(SettingName(SettingKey::CapturePath)) + " not remembered in " +
                settings_file_.string() + ": " + error;
    return note;
}

void MainWindow::DisconnectKiss() {
    if (!live_) return;
    // Stop keeps live_ in place, so its status, capture path and recordings can still be reported,
    // and the indicator shows the ended run.
    live_->Stop();
    listen_tick_->stop();
    signal_dock_->hide();
    disconnect_action_->setEnabled(false);
    const bool audio = !live_->AudioInputs().empty();
    const std::string name = std::filesystem::path(live_->CapturePath()).filename().string();
    std::string line = audio ? "stopped listening; " : "disconnected; ";
    // A capture that received nothing has been removed by the run, and the line says so instead of
    // naming what it holds.
    line += live_->Status().capture_removed
                ? "nothing was received: the empty capture " + name + " was removed"
                : name + " holds what was received";
    // Each audio input adds the file holding its recording, or its recording error.
    for (const auto& input : live_->AudioInputs()) {
        if (!input->RecordingPath().empty() && input->RecordingError().empty())
            line += "; the audio is in " +
                    std::filesystem::path(input->RecordingPath()).filename().string();
        if (!input->RecordingError().empty()) line += "; " + input->RecordingError();
    }
    session_.display.status_line = line;
    ShowLiveProgress();
}

bool MainWindow::LiveConnected() const {
    return live_ && live_->Running();
}

void MainWindow::ShowLiveProgress() {
    if (!live_) return;
    // The refresh is marked now, so the throttle measures LiveChanged's next delay from this
    // moment.
    live_throttle_.Refreshed(clock_());
    // A load merges its records a slice at a time: those merged so far are no live records and
    // no place to scroll to. Its end hands the decoding back, which asks for a refresh again.
    if (busy_) return ShowLiveIndicator();
    CountLiveRecords();
    // Arrived gives a value only when records came in since they were last shown; the view then
    // moves to them.
    if (const auto shown = live_follow_.Arrived(session_.store.RecordCount()))
        ShowArrivedRecords(session_, *shown);
    ShowDisplayState();
    ShowLiveIndicator();
}

void MainWindow::LiveChanged() {
    // Only one refresh is pending at a time; changes that come while it waits are picked up when
    // it fires.
    if (!live_refresh_->isActive()) live_refresh_->start(live_throttle_.DelayAt(clock_()));
}

void MainWindow::ShowLiveIndicator() {
    const std::string records = records_.Text(session_.store.RecordCount());
    // Without a run, the indicator shows the no-connection view together with the record origins.
    if (!live_) return live_indicator_->Show(LiveIndicatorView(nullptr, records));
    LiveStatus status = live_->Status();
    // While running, the signal monitor's level replaces each audio input's level.
    if (live_->Running() && signal_)
        for (AudioInputStatus& input : status.audio_inputs)
            input.level = LevelText(signal_->Level());
    live_indicator_->Show(LiveIndicatorView(&status, records));
}

void MainWindow::ShowListening() {
    ShowLiveIndicator();
    if (signal_) signal_panel_->Show(*signal_, listen_modem_);
}

void MainWindow::ReloadForwarding() {
    // The reload's message is joined onto the status line instead of replacing it.
    session_.display.status_line =
        JoinedStatus(session_.display.status_line, forwarding_->Reload());
    ShowForwardIndicator();
}

void MainWindow::ForwardLiveRecord(std::int64_t record_number) {
    const std::string trouble = forwarding_->QueueLiveRecord(session_, record_number);
    if (!trouble.empty()) session_.display.status_line = trouble;  // shown with the record
    ForwardingChanged();
}

void MainWindow::ForwardingChanged() {
    // The same throttle pattern as LiveChanged: one pending indicator refresh, delayed from the
    // last one.
    if (!forward_refresh_->isActive()) forward_refresh_->start(forward_throttle_.DelayAt(clock_()));
}

void MainWindow::ShowForwardIndicator() {
    forward_throttle_.Refreshed(clock_());
    forward_indicator_->Show(forwarding_->Texts());
}

void MainWindow::StationSettingsCommand() {
    if (commands_.Held()) return Refuse(WindowCommand::Settings);
    StationDialog dialog(settings_file_, this);
    if (dialog.exec() != QDialog::Accepted) return;
    session_.display.status_line =
        "station and forwarding settings saved in " + settings_file_.string();
    ReloadForwarding();
    ShowDisplayState();
}

void MainWindow::DownloadSatnogsCommand() {
    if (commands_.Held()) return Refuse(WindowCommand::Download);
    SatnogsDownloadDialogSetup setup;
    // As saved now: the dialog may have changed the NORAD IDs since forwarding started.
    ApplyStationSettingsFile(settings_file_, setup.station);
    setup.settings_file = settings_file_;
    setup.folder = capture_folder_;
    setup.request_interval = satnogs_request_interval_;
    SatnogsDownloadDialog dialog(std::move(setup), this);
    if (dialog.exec() != QDialog::Accepted) return;
    // For example, 120 frames with 3 skipped results read "120 frames downloaded into <path> (3
    // results without a usable frame left out)".
    std::string line =
        std::to_string(dialog.FramesWritten()) + " frames downloaded into " + dialog.WrittenPath();
    if (dialog.Skipped() > 0)
        line +=
            " (" + std::to_string(dialog.Skipped()) + " results without a usable frame left out)";
    if (!dialog.TokenNote().empty()) line += "; " + dialog.TokenNote();
    // As a dropped export: starts the records over, after the question while connected.
    OpenFiles({dialog.WrittenPath()}, [this, line] {
        // The import's own summary follows what was downloaded.
        session_.display.status_line = JoinedStatus(line, session_.display.status_line);
        ShowDisplayState();
    });
}

void MainWindow::ShowWriteFailure() {
    // Returns when the failure was already told or the run is gone. exchange empties the reason,
    // so each failure is shown once.
    if (write_failure_.empty() || !live_) return;
    const std::string reason = std::exchange(write_failure_, std::string());
    // Beside the window, not in its way: reception goes on, and the box goes once writing works.
    ShowNotice(this, QString::fromLatin1(kWriteFailureBox),
               QStringLiteral("Received frames cannot be written to %1: %2\n\nThey are decoded "
                              "and shown, and kept in memory until writing works again; the "
                              "indicator in the status bar counts them.")
                   .arg(QFile::decodeName(live_->CapturePath().c_str()),
                        QString::fromUtf8(reason.c_str())));
}

void MainWindow::ShowCaptureCaughtUp() {
    if (!live_) return;
    const LiveStatus status = live_->Status();
    // Failing again since it was announced: the box stays.
    if (status.unwritten_frames > 0 || !status.capture_error.empty()) return;
    CloseNotice(this, QString::fromLatin1(kWriteFailureBox));
    if (commands_.Held()) return;  // the command's own outcome goes in the status line
    std::string line =
        "capture caught up: " + std::filesystem::path(status.capture_path).filename().string() +
        " holds every frame kept while it could not be written";
    if (status.unwritten_dropped > 0)
        line += "; " + std::to_string(status.unwritten_dropped) +
                " frames were lost: too many to keep unwritten";
    session_.display.status_line = line;
    ShowDisplayState();
}

bool MainWindow::SettleUnwrittenFrames() {
    // The loop ends when the frames are written, when the user gives them up, or when the user
    // refuses. Retry (choice 0) simply tries again.
    for (;;) {
        if (live_->RetryUnwritten()) break;
        const LiveStatus status = live_->Status();
        QString question =
            QStringLiteral("%1 received frames could not be written to %2%3.")
                .arg(status.unwritten_frames)
                .arg(QFile::decodeName(status.capture_path.c_str()),
                     status.capture_error.empty()
                         ? QString()
                         : QStringLiteral(": ") + QString::fromUtf8(status.capture_error.c_str()));
        if (status.unwritten_dropped > 0)
            question += QStringLiteral(" %1 more were lost already: too many to keep unwritten.")
                            .arg(status.unwritten_dropped);
        question += QStringLiteral(
            "\n\nRetry once there is room again, or save them, with their reception times, to "
            "another file.");
        const int choice = message_boxes_.choose(
            this, question,
            {QStringLiteral("Retry"), QStringLiteral("Save them elsewhere..."),
             QStringLiteral("Quit and lose %1 frames").arg(status.unwritten_frames)});
        // Choice 2 quits and loses the frames. Any answer outside the three, such as closing the
        // box, keeps the window open.
        if (choice == 2) break;
        if (choice == 1)
            SaveUnwrittenElsewhere();  // saved: the next retry finds none left
        else if (choice != 0)
            return false;
    }
    // Lost or saved as the user said: a close that the forwarding delays does not ask again.
    CountLiveRecords();
    // The run goes, so the close that follows finds no unwritten frames and does not ask again.
    live_.reset();
    return true;
}

void MainWindow::SaveUnwrittenElsewhere() {
    const std::filesystem::path capture(live_->CapturePath());
    // The suggested file is in the home folder, named after the capture's stem: capture a.kss
    // gives a-unwritten.kss.
    const QString start = QDir::home().filePath(
        QFile::decodeName((capture.stem().string() + "-unwritten.kss").c_str()));
    const QString path = file_dialog_->ChooseSaveFile(
        this, QStringLiteral("Save the unwritten frames"), start, kKissFileFilters);
    if (path.isEmpty()) return;
    std::string error;
    // A failed save only warns; SettleUnwrittenFrames' loop then asks again.
    if (!live_->SaveUnwrittenTo(QFile::encodeName(path).toStdString(), error))
        message_boxes_.warn(this, QStringLiteral("The unwritten frames were not saved in %1: %2")
                                      .arg(path, QString::fromUtf8(error.c_str())));
}

void MainWindow::WriteChannelTableCommand() {
    const CommandScope command(*this, false);
    if (!command.Runs()) return Refuse(WindowCommand::Export);
    WriteChannelTable(session_);
    ShowDisplayState();
}

void MainWindow::WriteTelemetryReportCommand() {
    const CommandScope command(*this, false);
    if (!command.Runs()) return Refuse(WindowCommand::Export);
    WriteTelemetryReport(session_);
    ShowDisplayState();
}

void MainWindow::LockCommands(bool locked, bool lock_snapshot_button) {
    // Every lockable action follows the lock; the snapshot button follows it only when asked.
    for (QAction* action : lockable_actions_) action->setEnabled(!locked);
    if (lock_snapshot_button) snapshot_button_->setEnabled(!locked);
}

void MainWindow::Refuse(WindowCommand command) {
    commands_.Refuse(command);
    ShowDisplayState();
}

void MainWindow::ShowAboutBox() {
    // The box is created once, is non-modal and is reused on later calls.
    if (!about_box_) about_box_ = new AboutBox(this);
    about_box_->show();
    about_box_->raise();
    about_box_->activateWindow();
}

QImage MainWindow::RenderClientArea() {
    return ClientArea()->grab().toImage();
}

void MainWindow::ShowLoadProgress() {
    ShowDisplayState();
}

void MainWindow::SetBusy(bool busy) {
    // The guard sets and restores the override cursor exactly once per busy period, which keeps
    // Qt's cursor stack balanced.
    if (busy == busy_) return;
    busy_ = busy;
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

std::int16_t MainWindow::QueryKeyState(ChartKey key) {
    return key_state_.Query(key);
}

void MainWindow::ShowTooManyFilesMessage() {
    QMessageBox box(QMessageBox::NoIcon, windowTitle(), QString::fromUtf8(kTooManyFilesText),
                    QMessageBox::Ok, this);
    box.exec();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Centring on the screen and the first focus happen on the first show only.
    if (shown_once_) return;
    shown_once_ = true;
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    record_counter_->setFocus();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Read before the loop, because settling unwritten frames resets live_.
    const bool had_live_run = live_ != nullptr;
    CloseFacts facts;
    // Each pass refreshes the facts and lets NextCloseStep choose one step. Steps that change the
    // state go round again; the others return.
    for (;;) {
        facts.loading = load_ != nullptr;
        facts.live_running = live_ && live_->Running();
        facts.unwritten_frames = live_ ? live_->Status().unwritten_frames : 0;
        const CloseStep step = NextCloseStep(facts);
        // The About box stays while a load holds the window open.
        if (step != CloseStep::CancelLoad && about_box_) about_box_->close();
        switch (step) {
            case CloseStep::CancelLoad:
                // EndLoad calls close again once the cancelled load has ended.
                close_after_load_ = true;
                load_->Cancel();
                return event->ignore();
            case CloseStep::StopLiveRun:
                live_->Stop();
                listen_tick_->stop();
                disconnect_action_->setEnabled(false);
                break;
            case CloseStep::SettleUnwrittenFrames:
                // If the user refuses to settle, the frames are kept, and the next step reports
                // that.
                facts.unwritten_kept = !SettleUnwrittenFrames();
                break;
            case CloseStep::KeepUnwrittenFrames:
                // The status line says why the window stays open.
                session_.display.status_line = kUnwrittenFramesKeptText;
                ShowLiveProgress();
                return event->ignore();
            case CloseStep::AwaitForwardingAnswers:
                if (had_live_run) CloseNotice(this, QString::fromLatin1(kWriteFailureBox));
                // The window closes again once they came.
                facts.answers_on_their_way = forwarding_->AwaitAnswers([this] { close(); });
                // Forwarding is marked as stopped, so the next pass moves on to waiting or to
                // closing.
                facts.forwarding_stopped = true;
                break;
            case CloseStep::WaitForAnswers:
                return event->ignore();
            case CloseStep::Close:
                return QMainWindow::closeEvent(event);
        }
    }
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    if (!data->hasUrls()) return;
    // The first local file decides the answer: the drag is accepted when no command holds the
    // lock, and refused at once otherwise. Drags without local files get no answer.
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        if (!commands_.Held()) return event->acceptProposedAction();
        event->ignore();
        return Refuse(WindowCommand::OpenFiles);
    }
}

void MainWindow::dropEvent(QDropEvent* event) {
    if (commands_.Held()) {
        event->ignore();
        return Refuse(WindowCommand::OpenFiles);
    }
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    if (paths.empty()) return;
    event->acceptProposedAction();
    // Read after the drop has finished, so the program the files came from is not kept waiting.
    QMetaObject::invokeMethod(
        this, [this, paths] { OpenFiles(paths); }, Qt::QueuedConnection);
}

}  // namespace okris
