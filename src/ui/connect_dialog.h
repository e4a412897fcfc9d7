// File > Connect to KISS TNC...: the source, typed or one of those offered, and the folder the
// capture goes to, which "Change..." replaces through the folder chooser.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;

namespace okris {

class CaptureFolderRow;
class FileDialog;

class ConnectDialog : public QDialog {
  public:
    // `sources`: offered in this order, the first shown; `folders` answers "Change..." and must
    // outlive the dialog.
    ConnectDialog(const QStringList& sources, const QString& capture_folder, FileDialog& folders,
                  QWidget* parent = nullptr);

    QString Source() const;  // trimmed
    QString CaptureFolder() const;
    // The user chose another folder than the one the dialog opened with.
    bool CaptureFolderChanged() const;

  private:
    QComboBox* source_ = nullptr;
    CaptureFolderRow* folder_ = nullptr;
};

}  // namespace okris
