#include "ui/snapshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "build_info.h"
#include "export/snapshot_paths.h"
#include "export/window_snapshot.h"
#include "ui/chart_title.h"
#include "ui/chart_view.h"

namespace okris {

namespace {

const QString kConverterObjectName = QStringLiteral("SnapshotConverter");

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// One snapshot: the core's steps run over it, and once the converter has started it belongs
// to the client area until the converter ends, so it can report that end.
class SnapshotRun final : public QObject, public SnapshotHost {
  public:
    SnapshotRun(const SnapshotWidgets& widgets, SnapshotServices services)
        : widgets_(widgets), services_(std::move(services)) {
        if (widgets_.canvas == nullptr) widgets_.canvas = &own_canvas_;
    }

    // A converter still running here means the window is going, and its session with it: the
    // converter is stopped without a word. Killed, it is reaped at once; no half PNG is left,
    // as the converter replaces files only when complete. The bitmap stays.
    ~SnapshotRun() override {
        if (process_ == nullptr) return;
        process_->disconnect();
        if (process_->state() != QProcess::NotRunning) {
            process_->kill();
            process_->waitForFinished();
        }
    }

    bool ConverterRunning() override {
        if (widgets_.client_area == nullptr) return false;
        const auto converters = widgets_.client_area->findChildren<QProcess*>(kConverterObjectName);
        for (const QProcess* converter : converters) {
            if (converter->state() != QProcess::NotRunning) return true;
        }
        return false;
    }

    void SetSnapshotControlsVisible(bool visible) override {
        if (!visible) KeepFocusOffControls();
        if (widgets_.chart_style_box) widgets_.chart_style_box->setVisible(visible);
        if (widgets_.snapshot_button) widgets_.snapshot_button->setVisible(visible);
        if (visible) RestoreFocus();
    }

    // The widget renders itself, so windows in front of it cannot spoil the picture. A chart in
    // it shows its title meanwhile, which the picture also carries as text.
    void CaptureClientArea() override {
        if (widgets_.client_area == nullptr) {
            *widgets_.canvas = QImage();  // nothing to save: reported as not saved
            return;
        }
        QStringList titles;
        const auto charts = widgets_.client_area->findChildren<ChartView*>();
        for (ChartView* chart : charts) {
            if (!chart->isVisible()) continue;
            chart->setTitleShown(true);
            titles.append(chart->title());
        }
        *widgets_.canvas =
            widgets_.client_area->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (ChartView* chart : charts) chart->setTitleShown(false);
        if (!titles.isEmpty()) widgets_.canvas->setText(QStringLiteral("Title"), titles.join('\n'));
        widgets_.canvas->setText(QStringLiteral("Software"), ProgramNameAndVersion());
    }

    bool SaveCanvasAsBitmap(const std::string& path) override {
        return widgets_.canvas->save(ToQString(path), "BMP");
    }

    void ShowStatus() override {
        if (services_.show_status) services_.show_status();
    }

    bool StartConverter(const std::vector<std::string>& arguments,
                        std::function<void(const ConverterEnd&)> ended) override {
        const QString program = services_.locate_converter();
        if (program.isEmpty()) return false;
        QStringList list;
        list.reserve(static_cast<qsizetype>(arguments.size()));
        for (const std::string& argument : arguments) list.push_back(ToQString(argument));

        ended_ = std::move(ended);
        setParent(widgets_.client_area);
        process_ = new QProcess(this);
        process_->setObjectName(kConverterObjectName);
        // Nothing reads its output: it goes where the program's own goes.
        process_->setProcessChannelMode(QProcess::ForwardedChannels);
        connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart) End({ConverterEnd::Kind::NotStarted});
        });
        connect(process_, &QProcess::finished, this,
                [this](int exit_code, QProcess::ExitStatus status) {
                    End(status == QProcess::CrashExit
                            ? ConverterEnd{ConverterEnd::Kind::Crashed}
                            : ConverterEnd{ConverterEnd::Kind::Exited, exit_code});
                });
        services_.start_converter(*process_, program, list);
        return true;
    }

    void ShowConverterNotFound() override {
        services_.show_converter_not_found(widgets_.client_area ? widgets_.client_area->window()
                                                                : nullptr);
    }

    bool FileExists(const std::string& path) override { return QFileInfo::exists(ToQString(path)); }

  private:
    // Hiding a control that has the focus hands the focus on along the tab chain, and the
    // status line that gets it selects its text: the picture would show both. So the focus
    // leaves the control without going anywhere, and comes back once it is shown again.
    void KeepFocusOffControls() {
        if (widgets_.client_area == nullptr) return;
        QWidget* focus = widgets_.client_area->window()->focusWidget();
        for (QWidget* control : {widgets_.chart_style_box, widgets_.snapshot_button}) {
            if (control && focus && (focus == control || control->isAncestorOf(focus))) {
                focus_to_restore_ = focus;
                focus->clearFocus();
                return;
            }
        }
    }

    void RestoreFocus() {
        QWidget* focus = focus_to_restore_;
        focus_to_restore_ = nullptr;
        // Unless something else took the focus in the meantime.
        if (focus && focus->window()->focusWidget() == nullptr)
            focus->setFocus(Qt::OtherFocusReason);
    }

    // Once: a converter that crashes reports an error and then its finish.
    void End(const ConverterEnd& end) {
        if (!ended_) return;
        const auto ended = std::exchange(ended_, nullptr);
        ended(end);
        deleteLater();
    }

    SnapshotWidgets widgets_;
    SnapshotServices services_;
    QImage own_canvas_;
    QPointer<QWidget> focus_to_restore_;
    QProcess* process_ = nullptr;  // child, once started
    std::function<void(const ConverterEnd&)> ended_;
};

}  // namespace

QString LocateConverter(const QString& own_folder) {
    const QString program = ToQString(kConverterProgram);
    // Installed, the converter is kept off PATH in the package's own folder, found relative to
    // the executable so that an unpacked copy of the package works as well.
    const QDir folder(own_folder);
    for (const QString& candidate :
         {folder.filePath(ToQString(kHelperFolderFromPrograms) + '/' + program),
          folder.filePath(program)}) {
        const QFileInfo file(candidate);
        if (file.isFile() && file.isExecutable()) return QDir::cleanPath(file.absoluteFilePath());
    }
    return QStandardPaths::findExecutable(program);
}

QString LocateConverter() {
    return LocateConverter(QCoreApplication::applicationDirPath());
}

void StartConverterProcess(QProcess& process, const QString& program,
                           const QStringList& arguments) {
    process.start(program, arguments);
}

void ShowConverterNotFoundBox(QWidget* parent) {
    QMessageBox box(QMessageBox::Information, ToQString(kConverterNotFoundCaption),
                    ToQString(kConverterNotFoundText), QMessageBox::Ok, parent);
    box.exec();
}

void SaveWindowSnapshot(Session& session, const SnapshotWidgets& widgets,
                        SnapshotServices services) {
    if (!services.locate_converter) services.locate_converter = [] { return LocateConverter(); };
    if (!services.start_converter) services.start_converter = StartConverterProcess;
    if (!services.show_converter_not_found) {
        services.show_converter_not_found = ShowConverterNotFoundBox;
    }
    auto run = std::make_unique<SnapshotRun>(widgets, std::move(services));
    RunWindowSnapshot(session, *run);
    // A started converter's run is the client area's now; it deletes itself when it ends.
    if (run->parent() != nullptr) static_cast<void>(run.release());
}

}  // namespace okris
