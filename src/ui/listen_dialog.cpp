/*
 * Builds a form choosing either a sound card input or a UDP address and port, plus the modem,
 * whether to keep the audio and the capture folder; the radio buttons enable one side's fields.
 * Accepting turns the choice into the text ParseListenSource reads ("device:<id>" or
 * "udp:<host>:<port>"), and the dialog closes only when that parses, otherwise showing the
 * parser's error. The parsed source is what Source returns; the modem, keep-audio and folder
 * getters read their widgets directly.
 */
#include "ui/listen_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/capture_folder_row.h"

namespace okris {
namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

ListenDialog::ListenDialog(const std::vector<SoundCardChoice>& devices,
                           const std::optional<ListenSource>& remembered,
                           const QString& capture_folder, FileDialog& folders, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("ListenDialog"));
    setWindowTitle(QStringLiteral("Listen to audio input"));

    device_choice_ = new QRadioButton(QStringLiteral("Sound card input:"), this);
    device_choice_->setObjectName(QStringLiteral("DeviceChoice"));
    device_ = new QComboBox(this);
    device_->setObjectName(QStringLiteral("AudioDevice"));
    int default_index = -1;
    for (const SoundCardChoice& d : devices) {
        // Before the item is added, count() equals the index it will get; -1 remains when the list
        // has no default.
        if (d.is_default) default_index = device_->count();
        // The visible text is the description, while the item data holds the id that findData and
        // accept use.
        device_->addItem(FromUtf8(d.description), FromUtf8(d.id));
    }
    const bool remembered_device = remembered && remembered->kind == ListenSource::Kind::kDevice;
    if (remembered_device) {
        int index = device_->findData(FromUtf8(remembered->device_id));
        // Unplugged now: listening looks for it until it comes.
        if (index < 0) {
            // The appended entry carries the id as its data, so accepting it still gives
            // "device:<id>".
            index = device_->count();
            device_->addItem(FromUtf8(remembered->device_id) + QStringLiteral(" (not connected)"),
                             FromUtf8(remembered->device_id));
        }
        device_->setCurrentIndex(index);
    } else if (default_index >= 0) {
        device_->setCurrentIndex(default_index);
    }

    udp_choice_ = new QRadioButton(QStringLiteral("UDP (S16LE mono, 48,000 Hz) on:"), this);
    udp_choice_->setObjectName(QStringLiteral("UdpChoice"));
    const ListenSource udp =
        remembered && remembered->kind == ListenSource::Kind::kUdp ? *remembered : ListenSource{};
    address_ = new QLineEdit(FromUtf8(udp.address), this);
    address_->setObjectName(QStringLiteral("UdpAddress"));
    port_ = new QSpinBox(this);
    port_->setObjectName(QStringLiteral("UdpPort"));
    port_->setRange(1, 65535);
    // The spin box clamps any port outside 1..65535 into that range.
    port_->setValue(udp.port);
    auto* udp_row = new QHBoxLayout;
    udp_row->addWidget(address_, 1);
    udp_row->addWidget(new QLabel(QStringLiteral("port"), this));
    udp_row->addWidget(port_);

    // A remembered choice wins; else a sound card when there is one.
    (remembered_device || (!remembered && device_->count() > 0) ? device_choice_ : udp_choice_)
        ->setChecked(true);
    // The count includes the "not connected" entry, so a remembered device stays choosable even
    // when the system lists no inputs.
    device_choice_->setEnabled(device_->count() > 0);
    // The radios are exclusive, so checking UDP unchecks the device radio and this one signal
    // covers both changes.
    connect(device_choice_, &QRadioButton::toggled, this, &ListenDialog::ShowChoice);

    modem_ = new QComboBox(this);
    modem_->setObjectName(QStringLiteral("Modem"));
    // Each modem's enum value is stored as int data and cast back in Modem().
    modem_->addItem(QStringLiteral("auto (9600 and 1200 baud)"),
                    static_cast<int>(audio::Modem::kAuto));
    modem_->addItem(QStringLiteral("9600 baud G3RUH"), static_cast<int>(audio::Modem::kG3ruh9600));
    modem_->addItem(QStringLiteral("1200 baud AFSK"), static_cast<int>(audio::Modem::kAfsk1200));

    keep_audio_ = new QCheckBox(QStringLiteral("Keep the audio (FLAC beside the capture)"), this);
    keep_audio_->setObjectName(QStringLiteral("KeepAudio"));

    folder_ = new CaptureFolderRow(capture_folder, folders, this);

    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("ListenProblem"));
    problem_->setWordWrap(true);
    problem_->hide();

    auto* form = new QFormLayout;
    form->addRow(device_choice_, device_);
    form->addRow(udp_choice_, udp_row);
    form->addRow(QStringLiteral("Modem:"), modem_);
    form->addRow(keep_audio_);
    form->addRow(QStringLiteral("Capture folder:"), folder_);
    form->addRow(problem_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    QPushButton* listen =
        buttons->addButton(QStringLiteral("Listen"), QDialogButtonBox::AcceptRole);
    listen->setObjectName(QStringLiteral("ListenButton"));
    listen->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Brings the fields' enabled state in line with the radio checked above.
    ShowChoice();
}

audio::Modem ListenDialog::Modem() const {
    return static_cast<audio::Modem>(modem_->currentData().toInt());
}

bool ListenDialog::KeepAudio() const {
    return keep_audio_->isChecked();
}

// Validates through the same parser other listen-source text goes through, instead of closing at
// once.
void ListenDialog::accept() {
    std::string text;
    if (device_choice_->isChecked()) {
        text = "device:" + device_->currentData().toString().toStdString();
    } else {
        const QString address = address_->text().trimmed();
        // An address containing a colon is bracketed, so "::1" with port 5000 becomes
        // "udp:[::1]:5000".
        const QString host = address.contains(u':') ? u'[' + address + u']' : address;
        text = "udp:" + host.toStdString() + ":" + std::to_string(port_->value());
    }
    const ParsedListenSource parsed = ParseListenSource(text);
    // On failure the dialog stays open with the error shown and source_ unchanged.
    if (!parsed.source) {
        problem_->setText(FromUtf8(parsed.error));
        problem_->show();
        return;
    }
    source_ = *parsed.source;
    QDialog::accept();
}

void ListenDialog::ShowChoice() {
    const bool device = device_choice_->isChecked();
    device_->setEnabled(device);
    address_->setEnabled(!device);
    port_->setEnabled(!device);
}

QString ListenDialog::CaptureFolder() const {
    return folder_->Folder();
}

bool ListenDialog::CaptureFolderChanged() const {
    return folder_->Changed();
}

}  // namespace okris
