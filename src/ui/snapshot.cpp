#include "ui/snapshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

#include "build_info.h"
#include "export/snapshot_paths.h"
#include "export/window_snapshot.h"

namespace okris {

namespace {

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

class WidgetSnapshotHost final : public SnapshotHost {
  public:
    WidgetSnapshotHost(const SnapshotWidgets& widgets, SnapshotServices services)
        : widgets_(widgets), services_(std::move(services)) {
        if (widgets_.canvas == nullptr) widgets_.canvas = &own_canvas_;
    }

    void SetSnapshotControlsVisible(bool visible) override {
        if (widgets_.chart_style_box) widgets_.chart_style_box->setVisible(visible);
        if (widgets_.snapshot_button) widgets_.snapshot_button->setVisible(visible);
    }

    void ProcessPendingEvents() override { QCoreApplication::processEvents(); }

    // The widget renders itself, so windows in front of it cannot spoil the picture.
    void CaptureClientArea() override {
        if (widgets_.client_area == nullptr) {
            *widgets_.canvas = QImage();  // nothing to save: reported as not saved
            return;
        }
        *widgets_.canvas =
            widgets_.client_area->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    bool SaveCanvasAsBitmap(const std::string& path) override {
        return widgets_.canvas->save(ToQString(path), "BMP");
    }

    void ShowStatus() override {
        if (services_.show_status) services_.show_status();
    }

    bool StartConverter(const std::vector<std::string>& arguments) override {
        const QString program = services_.locate_converter();
        if (program.isEmpty()) return false;
        QStringList list;
        list.reserve(static_cast<qsizetype>(arguments.size()));
        for (const std::string& argument : arguments) list.push_back(ToQString(argument));
        return services_.start_converter(program, list);
    }

    void ShowConverterNotFound() override {
        services_.show_converter_not_found(widgets_.client_area ? widgets_.client_area->window()
                                                                : nullptr);
    }

  private:
    SnapshotWidgets widgets_;
    SnapshotServices services_;
    QImage own_canvas_;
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

bool StartConverterDetached(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}

void ShowConverterNotFoundBox(QWidget* parent) {
    QMessageBox box(QMessageBox::Information, ToQString(kConverterNotFoundCaption),
                    ToQString(kConverterNotFoundText), QMessageBox::Ok, parent);
    box.exec();
}

void SaveWindowSnapshot(Session& session, const SnapshotWidgets& widgets,
                        SnapshotServices services) {
    if (!services.locate_converter) services.locate_converter = [] { return LocateConverter(); };
    if (!services.start_converter) services.start_converter = StartConverterDetached;
    if (!services.show_converter_not_found) {
        services.show_converter_not_found = ShowConverterNotFoundBox;
    }
    WidgetSnapshotHost host(widgets, std::move(services));
    RunWindowSnapshot(session, host);
}

}  // namespace okris
