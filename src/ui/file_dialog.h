// The multi-select open dialog, the folder chooser and the save dialog behind an interface, so
// tests can answer them without a window.
#pragma once

#include <QString>
#include <QStringList>

#include "readers/file_choice.h"

class QWidget;

namespace okris {

class FileDialog {
  public:
    virtual ~FileDialog() = default;
    // Shows the dialog with these name filters, the first in force, and reports its outcome.
    virtual DialogResult ChooseFiles(QWidget* parent, const QStringList& name_filters) = 0;
    // A folder, starting at `start`; empty when cancelled.
    virtual QString ChooseFolder(QWidget* parent, const QString& caption, const QString& start) = 0;
    // A file to write, starting at `start` (a folder or a suggested path), with these name
    // filters, the first in force; a name typed without a suffix gets the filter's. Empty when
    // cancelled.
    virtual QString ChooseSaveFile(QWidget* parent, const QString& caption, const QString& start,
                                   const QStringList& name_filters) = 0;
};

// Qt's own dialog; it reopens in the folder of the last confirmed selection.
class QtFileDialog : public FileDialog {
  public:
    DialogResult ChooseFiles(QWidget* parent, const QStringList& name_filters) override;
    QString ChooseFolder(QWidget* parent, const QString& caption, const QString& start) override;
    QString ChooseSaveFile(QWidget* parent, const QString& caption, const QString& start,
                           const QStringList& name_filters) override;

  private:
    QString last_folder_;
};

// "All Files" lists every file: "*.*" would hide names without a dot here.
inline const QStringList kKissFileFilters = {QStringLiteral("KISS Files (*.kss)"),
                                             QStringLiteral("All Files (*)")};
inline const QStringList kSatnogsFileFilters = {QStringLiteral("CSV Files (*.csv)"),
                                                QStringLiteral("All Files (*)")};
// What libsndfile reads (Opus inside Ogg included).
inline const QStringList kAudioFileFilters = {
    QStringLiteral("Audio recordings (*.wav *.flac *.ogg *.oga *.opus *.aiff *.au)"),
    QStringLiteral("All Files (*)")};

}  // namespace okris
