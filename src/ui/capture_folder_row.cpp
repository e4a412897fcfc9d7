#include "ui/capture_folder_row.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "ui/file_dialog.h"

namespace okris {

CaptureFolderRow::CaptureFolderRow(const QString& capture_folder, FileDialog& folders,
                                   QWidget* parent)
    : QWidget(parent), folders_(folders), folder_(capture_folder), initial_folder_(capture_folder) {
    box_ = new QLineEdit(this);
    box_->setObjectName(QStringLiteral("CaptureFolder"));
    box_->setReadOnly(true);
    // Room for a usual path; a longer one shows its end, and whole in the tooltip.
    box_->setMinimumWidth(box_->fontMetrics().averageCharWidth() * 48);
    // The current folder is where a relative or empty folder lands: show it as such.
    Show(folder_.isEmpty() ? QDir::currentPath() : folder_);
    auto* change = new QPushButton(QStringLiteral("Change..."), this);
    change->setObjectName(QStringLiteral("ChangeCaptureFolder"));
    change->setAutoDefault(false);
    connect(change, &QPushButton::clicked, this, &CaptureFolderRow::Change);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(box_, 1);
    row->addWidget(change);
}

void CaptureFolderRow::Change() {
    const QString start = folder_.isEmpty() ? QDir::currentPath() : folder_;
    const QString chosen =
        folders_.ChooseFolder(window(), QStringLiteral("Folder for live captures"), start);
    if (chosen.isEmpty()) return;
    folder_ = chosen;
    Show(chosen);
}

void CaptureFolderRow::Show(const QString& folder) {
    box_->setText(QDir::toNativeSeparators(folder));
    box_->setToolTip(box_->text());
}

}  // namespace okris
