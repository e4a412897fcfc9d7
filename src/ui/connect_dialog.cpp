#include "ui/connect_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/file_dialog.h"

namespace okris {

ConnectDialog::ConnectDialog(const QStringList& sources, const QString& capture_folder,
                             FileDialog& folders, QWidget* parent)
    : QDialog(parent),
      folders_(folders),
      capture_folder_(capture_folder),
      initial_folder_(capture_folder) {
    setObjectName(QStringLiteral("ConnectDialog"));
    setWindowTitle(QStringLiteral("Connect to KISS TNC"));

    source_ = new QComboBox(this);
    source_->setObjectName(QStringLiteral("KissSource"));
    source_->setEditable(true);
    source_->setInsertPolicy(QComboBox::NoInsert);
    source_->addItems(sources);
    source_->setMinimumContentsLength(32);

    folder_box_ = new QLineEdit(this);
    folder_box_->setObjectName(QStringLiteral("CaptureFolder"));
    folder_box_->setReadOnly(true);
    // Room for a usual path; a longer one shows its end, and whole in the tooltip.
    folder_box_->setMinimumWidth(folder_box_->fontMetrics().averageCharWidth() * 48);
    // The current folder is where a relative or empty folder lands: show it as such.
    ShowFolder(capture_folder_.isEmpty() ? QDir::currentPath() : capture_folder_);
    auto* change = new QPushButton(QStringLiteral("Change..."), this);
    change->setObjectName(QStringLiteral("ChangeCaptureFolder"));
    change->setAutoDefault(false);
    connect(change, &QPushButton::clicked, this, &ConnectDialog::ChangeFolder);
    auto* folder_row = new QHBoxLayout;
    folder_row->addWidget(folder_box_, 1);
    folder_row->addWidget(change);

    auto* form = new QFormLayout;
    form->addRow(
        new QLabel(QStringLiteral("KISS source (HOST:PORT, [IPv6]:PORT or /dev/DEVICE[@BAUD]):")));
    form->addRow(source_);
    form->addRow(QStringLiteral("Capture folder:"), folder_row);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    QPushButton* connect_button =
        buttons->addButton(QStringLiteral("Connect"), QDialogButtonBox::AcceptRole);
    connect_button->setObjectName(QStringLiteral("ConnectButton"));
    connect_button->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

QString ConnectDialog::Source() const {
    return source_->currentText().trimmed();
}

QString ConnectDialog::CaptureFolder() const {
    return capture_folder_;
}

void ConnectDialog::ChangeFolder() {
    const QString start = capture_folder_.isEmpty() ? QDir::currentPath() : capture_folder_;
    const QString chosen =
        folders_.ChooseFolder(this, QStringLiteral("Folder for live captures"), start);
    if (chosen.isEmpty()) return;
    capture_folder_ = chosen;
    ShowFolder(chosen);
}

void ConnectDialog::ShowFolder(const QString& folder) {
    folder_box_->setText(QDir::toNativeSeparators(folder));
    folder_box_->setToolTip(folder_box_->text());
}

}  // namespace okris
