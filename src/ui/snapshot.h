// Command1's click: the window's client area as a bitmap, then the converter. The core decides
// the steps and texts; this file supplies the picture, the files, the process and the message.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

#include "model/session.h"

class QImage;
class QProcess;
class QWidget;

namespace okris {

struct SnapshotWidgets {
    // Grabbed at full size: no menu bar, title or frame. A running converter belongs to it:
    // when it goes, the converter is stopped and its end is no longer reported.
    QWidget* client_area = nullptr;
    QWidget* chart_style_box = nullptr;  // Check1
    QWidget* snapshot_button = nullptr;  // Command1
    QImage* canvas = nullptr;            // Picture2's image; the picture lands here
};

// The seams a test replaces; the defaults are what the program uses.
struct SnapshotServices {
    // Text4 of the session changed and should be shown; also when the converter has ended.
    std::function<void()> show_status;
    // Full path of the converter, or empty when there is none.
    std::function<QString()> locate_converter;
    // Starts the program in `process`; its end arrives through the process's signals.
    std::function<void(QProcess& process, const QString& program, const QStringList& arguments)>
        start_converter;
    std::function<void(QWidget* parent)> show_converter_not_found;
};

// The converter in the installed helpers' folder, then beside the running program, then on
// PATH; empty when none has one.
QString LocateConverter(const QString& own_folder);
QString LocateConverter();
void StartConverterProcess(QProcess& process, const QString& program, const QStringList& arguments);
// "nconvert.exe not found", caption "Error", information icon, OK only.
void ShowConverterNotFoundBox(QWidget* parent);

// Returns once the bitmap is saved and the converter started; the status line reports the
// converter's outcome when it ends. The session must stay valid while the client area takes
// events. Unset services take the defaults above.
void SaveWindowSnapshot(Session& session, const SnapshotWidgets& widgets,
                        SnapshotServices services = {});

}  // namespace okris
