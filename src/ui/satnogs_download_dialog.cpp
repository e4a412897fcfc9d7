/*
 * A dialog that downloads a satellite's frames from the SatNOGS DB into a new file. StartDownload
 * checks the inputs and then starts a SatnogsDownloader, whose callbacks show progress and waits
 * in the status label and end in Finished. Finished stores or forgets the token, merges the
 * frames, claims a file in the capture folder and writes them. It accepts only a complete download
 * that was written; any other ending leaves the dialog open. Cancel during a download asks the
 * downloader to stop, and the dialog then closes once Finished has run.
 */
#include "ui/satnogs_download_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <utility>

#include "export/setting_update.h"
#include "forward/download_file.h"
#include "live/capture_folder.h"

namespace okris {
namespace {

// The start date defaults to seven days before today's UTC date.
constexpr int kDefaultDaysBack = 7;

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Counts with the right plural: 1 gives "1 frame", 0 gives "0 frames".
std::string Frames(std::int64_t n) {
    return std::to_string(n) + (n == 1 ? " frame" : " frames");
}

}  // namespace

// Takes the leading 1 to 9 digits of the text, optionally followed by whitespace and anything
// else. "12345 (NAME)" gives 12345. "abc" and "12345x" give 0, which StartDownload rejects. Nine
// digits always fit in an int.
int NoradOfText(const QString& text) {
    static const QRegularExpression kLeadingNumber(QStringLiteral("^\\s*(\\d{1,9})(\\s.*)?$"));
    const QRegularExpressionMatch match = kLeadingNumber.match(text);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

SatnogsDownloadDialog::SatnogsDownloadDialog(SatnogsDownloadDialogSetup setup, QWidget* parent)
    : QDialog(parent), setup_(std::move(setup)) {
    setObjectName(QStringLiteral("SatnogsDownloadDialog"));
    setWindowTitle(QStringLiteral("Download from SatNOGS DB"));

    norad_ = new QComboBox(this);
    norad_->setObjectName(QStringLiteral("SatnogsNorad"));
    norad_->setEditable(true);
    norad_->setInsertPolicy(QComboBox::NoInsert);
    // Only satellites with a configured NORAD number get an item. The combo is editable, so other
    // numbers can be typed, and NoInsert keeps typed entries out of the list.
    for (Satellite satellite : {Satellite::OkrisA, Satellite::OkrisB})
        if (const std::optional<int> norad = setup_.station.NoradOf(satellite))
            norad_->addItem(QStringLiteral("%1 (%2)").arg(*norad).arg(
                FromUtf8(std::string(SatelliteName(satellite)))));

    token_ = new QLineEdit(FromUtf8(setup_.station.satnogs_db_token), this);
    token_->setObjectName(QStringLiteral("SatnogsToken"));
    // The token is hidden as it is typed.
    token_->setEchoMode(QLineEdit::Password);
    token_->setPlaceholderText(QStringLiteral("API key from your profile on db.satnogs.org"));
    token_->setMinimumWidth(token_->fontMetrics().averageCharWidth() * 40);
    remember_ = new QCheckBox(QStringLiteral("Remember token"), this);
    remember_->setObjectName(QStringLiteral("SatnogsRememberToken"));
    // The box is ticked when a token is already stored in the station settings.
    remember_->setChecked(!setup_.station.satnogs_db_token.empty());
    remember_->setToolTip(QStringLiteral("Kept as %1 in %2, readable by you only")
                              .arg(QString::fromLatin1(SettingName(SettingKey::SatnogsDbToken)),
                                   QFile::decodeName(setup_.settings_file.c_str())));

    start_ = new QDateEdit(this);
    start_->setObjectName(QStringLiteral("SatnogsStartDate"));
    start_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    start_->setCalendarPopup(true);
    // The date is read as a UTC date, matching the "(UTC)" in the label.
    start_->setTimeSpec(Qt::UTC);
    start_->setDate(QDateTime::currentDateTimeUtc().date().addDays(-kDefaultDaysBack));

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("SatnogsDownloadStatus"));
    status_->setWordWrap(true);
    status_->setText(
        QStringLiteral("Into a new file in %1").arg(QFile::decodeName(setup_.folder.c_str())));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("NORAD ID:"), norad_);
    form->addRow(QStringLiteral("Token:"), token_);
    form->addRow(QString(), remember_);
    form->addRow(QStringLiteral("Frames since (UTC):"), start_);

    auto* buttons = new QDialogButtonBox(this);
    download_button_ = buttons->addButton(QStringLiteral("Download"), QDialogButtonBox::ActionRole);
    download_button_->setObjectName(QStringLiteral("SatnogsDownloadButton"));
    // Download is the default button, so Enter starts it. Cancel goes to the overridden reject.
    download_button_->setDefault(true);
    cancel_button_ = buttons->addButton(QDialogButtonBox::Cancel);
    cancel_button_->setObjectName(QStringLiteral("SatnogsCancelButton"));
    connect(download_button_, &QPushButton::clicked, this, &SatnogsDownloadDialog::StartDownload);
    connect(cancel_button_, &QPushButton::clicked, this, &SatnogsDownloadDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(status_);
    layout->addWidget(buttons);
}

void SatnogsDownloadDialog::ShowStatus(const std::string& text) {
    status_->setText(FromUtf8(text));
}

// The Cancel button is not in this list, so it stays usable while a download runs.
void SatnogsDownloadDialog::SetEditable(bool editable) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{norad_, token_, remember_, start_, download_button_})
        w->setEnabled(editable);
}

void SatnogsDownloadDialog::StartDownload() {
    // A second click while a download runs does nothing.
    if (Downloading()) return;
    const int norad = NoradOfText(norad_->currentText());
    if (norad <= 0) return ShowStatus("NORAD ID: not a catalogue number");
    const std::string token = token_->text().trimmed().toStdString();
    if (token.empty())
        return ShowStatus(
            "a SatNOGS DB token is needed: the API key shown in your profile on db.satnogs.org");
    const QDate date = start_->date();
    SatnogsDownloadSetup setup;
    setup.base_url = setup_.station.satnogs_url;
    setup.norad = norad;
    setup.token = token;
    // Midnight UTC at the start of the chosen date, built from its year, month and day.
    setup.since =
        std::chrono::sys_days(std::chrono::year(date.year()) / static_cast<unsigned>(date.month()) /
                              static_cast<unsigned>(date.day()));
    setup.request_interval = setup_.request_interval;
    // Kept for Finished, which uses it in the file name and in messages.
    norad_downloading_ = norad;
    SatnogsDownloader::Callbacks callbacks;
    callbacks.progress = [this](std::int64_t frames, int pages) {
        ShowStatus("downloading: " + Frames(frames) + " so far (" + std::to_string(pages) +
                   (pages == 1 ? " page)" : " pages)"));
    };
    callbacks.finished = [this](const SatnogsDownloadResult& result) { Finished(result); };
    // The downloader is owned by the dialog, and it stays in downloader_ until Finished clears it.
    downloader_ = new SatnogsDownloader(std::move(setup), std::move(callbacks), this);
    downloader_->SetWaitingCallback([this](std::chrono::milliseconds wait, const std::string& why) {
        // Rounded up, so a wait of 1500 ms shows as "waiting 2 s".
        const auto seconds = std::chrono::ceil<std::chrono::seconds>(wait).count();
        ShowStatus("waiting " + std::to_string(seconds) + " s: " + why);
    });
    // The inputs stay locked until Finished enables them again.
    SetEditable(false);
    ShowStatus("asking the SatNOGS DB for the frames of " + std::to_string(norad) + " since " +
               date.toString(Qt::ISODate).toStdString() + " ...");
    downloader_->Start();
}

void SatnogsDownloadDialog::reject() {
    // With no download running, this is an ordinary reject.
    if (!Downloading()) return QDialog::reject();
    // What came so far is written first; the dialog closes once the download has ended.
    close_when_finished_ = true;
    downloader_->Cancel();
}

// Writes the settings file only when the wanted value differs from the held one. On failure the
// error is kept in token_note_ and the held token is left unchanged.
void SatnogsDownloadDialog::RememberToken(const std::string& token) {
    const bool remember = remember_->isChecked();
    const std::string& held = setup_.station.satnogs_db_token;
    // Unticked forgets a token remembered before; ticked keeps the one that just worked.
    const std::string wanted = remember ? token : std::string();
    token_note_.clear();
    if (wanted == held) return;
    std::string error;
    if (!RememberSetting(setup_.settings_file.string(), SettingKey::SatnogsDbToken, wanted,
                         error)) {
        token_note_ =
            "the token was not remembered in " + setup_.settings_file.string() + ": " + error;
        return;
    }
    setup_.station.satnogs_db_token = wanted;
}

void SatnogsDownloadDialog::Finished(const SatnogsDownloadResult& result) {
    // deleteLater keeps the downloader alive until control returns to the event loop.
    if (downloader_) downloader_->deleteLater();
    downloader_ = nullptr;
    SetEditable(true);
    // A refused token is neither stored nor forgotten.
    if (!result.token_refused) RememberToken(token_->text().trimmed().toStdString());
    const std::string note = token_note_.empty() ? std::string() : "; " + token_note_;

    std::string ending;
    // A refused token wins over a cancel, and a cancel over an incomplete download. After a
    // complete download, ending stays empty.
    if (result.token_refused)
        ending = "the SatNOGS DB refused the token: " + result.error;
    else if (result.cancelled)
        ending = "cancelled";
    else if (!result.complete)
        ending = "the download stopped: " + result.error;

    // With no frames, no file is claimed. The message is either the "no frames" message or the
    // reason the download ended.
    if (result.frames.empty()) {
        ShowStatus((ending.empty() ? "no frames of " + std::to_string(norad_downloading_) +
                                         " in the SatNOGS DB since " +
                                         start_->date().toString(Qt::ISODate).toStdString()
                                   : ending) +
                   note);
        if (close_when_finished_) QDialog::reject();
        return;
    }
    // The current time is truncated to whole seconds for claiming the file name.
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    std::string error;
    const std::string path =
        ClaimSatnogsDownloadFile(setup_.folder, norad_downloading_, now, error);
    // Merged into an empty set, so the file holds only this download's frames.
    const std::vector<DownloadedFrame> frames = MergeFrames({}, result.frames);
    // An empty path means no file could be claimed; `error` then holds the reason.
    if (path.empty() || !WriteExportFile(path, frames, error)) {
        ShowStatus((ending.empty() ? std::string() : ending + "; ") +
                   Frames(static_cast<std::int64_t>(frames.size())) +
                   " downloaded but not written: " + error + note);
        if (close_when_finished_) QDialog::reject();
        return;
    }
    // The counts are recorded whenever the frames were written, even for a partial download.
    frames_written_ = static_cast<std::int64_t>(frames.size());
    skipped_ = result.skipped;
    // A partial download is kept on disk but the dialog does not accept. written_path_ is set only
    // on complete success.
    if (!ending.empty()) {
        ShowStatus(ending + "; " + Frames(frames_written_) + " kept in " + path +
                   " (not imported)" + note);
        if (close_when_finished_) QDialog::reject();
        return;
    }
    written_path_ = path;
    ShowStatus(Frames(frames_written_) + " written to " + path + note);
    QDialog::accept();
}

}  // namespace okris
