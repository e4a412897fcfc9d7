// The capture folder of a live source's dialog: the folder shown read-only, whole in its tooltip,
// and "Change..." that replaces it through the folder chooser.
#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;

namespace okris {

class FileDialog;

class CaptureFolderRow : public QWidget {
  public:
    // `folders` answers "Change..." and must outlive the row.
    CaptureFolderRow(const QString& capture_folder, FileDialog& folders, QWidget* parent);

    QString Folder() const { return folder_; }
    // The user chose another folder than the one the row opened with.
    bool Changed() const { return folder_ != initial_folder_; }

  private:
    void Change();
    void Show(const QString& folder);

    FileDialog& folders_;
    QLineEdit* box_ = nullptr;
    QString folder_;
    const QString initial_folder_;
};

}  // namespace okris
