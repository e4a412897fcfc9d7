/*
 * Builds the Connect dialog: an editable combo box of offered KISS sources and a capture folder
 * row, laid out in a form above Cancel and Connect buttons. After exec() the caller reads the
 * choices back through the accessors. The accessors use the child widgets, so they work only while
 * the dialog exists.
 */
#include "ui/connect_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/capture_folder_row.h"

namespace okris {

ConnectDialog::ConnectDialog(const QStringList& sources, const QString& capture_folder,
                             FileDialog& folders, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("ConnectDialog"));
    setWindowTitle(QStringLiteral("Connect to KISS TNC"));

    source_ = new QComboBox(this);
    source_->setObjectName(QStringLiteral("KissSource"));
    source_->setEditable(true);
    // A typed source is never added to the list; Source() reads the edit text directly.
    source_->setInsertPolicy(QComboBox::NoInsert);
    source_->addItems(sources);
    source_->setMinimumContentsLength(32);

    folder_ = new CaptureFolderRow(capture_folder, folders, this);

    auto* form = new QFormLayout;
    form->addRow(
        new QLabel(QStringLiteral("KISS source (HOST:PORT, [IPv6]:PORT or /dev/DEVICE[@BAUD]):")));
    form->addRow(source_);
    form->addRow(QStringLiteral("Capture folder:"), folder_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    QPushButton* connect_button =
        buttons->addButton(QStringLiteral("Connect"), QDialogButtonBox::AcceptRole);
    connect_button->setObjectName(QStringLiteral("ConnectButton"));
    // Enter presses Connect, whose AcceptRole emits accepted and so accept().
    connect_button->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

QString ConnectDialog::Source() const {
    // Surrounding blanks are dropped, so " host:8001 " becomes "host:8001".
    return source_->currentText().trimmed();
}

QString ConnectDialog::CaptureFolder() const {
    return folder_->Folder();
}

bool ConnectDialog::CaptureFolderChanged() const {
    return folder_->Changed();
}

}  // namespace okris
