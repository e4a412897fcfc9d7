/*
 * Edits the station and forwarding keys of a settings file. The constructor reads the file text
 * once, builds a line edit per key (a check box for SatNOGS forwarding) and keeps each value as
 * read. Changes compares the fields with those values; ResultingText applies the changes to the
 * text as read, and ResultingSettings parses that, so both validation and the InfluxDB test see
 * unsaved edits. accept stays open while the parsed settings have errors, and otherwise writes
 * only the changed keys. Send test posts one point through an HttpCarrier created on first use,
 * which the destructor aborts.
 */
#include "ui/station_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <utility>

#include "forward/delivery_reply.h"
#include "forward/influx_points.h"
#include "forward/influx_test_point.h"
#include "forward/station_check.h"
#include "model/file_bytes.h"
#include "model/settings_file.h"
#include "transport/http_carrier.h"

namespace okris {
namespace {

// The timeout given to the HttpCarrier that sends the test point.
constexpr std::chrono::milliseconds kTestTimeout{15000};

// How one key appears in the form; for the check box only the label is used, as its text.
struct FieldLook {
    const char* object_name;
    const char* label;
    const char* placeholder;
};

// In the order of StationDialog::kKeys.
constexpr std::array<FieldLook, StationDialog::kKeys.size()> kLooks{{
    {"StationCallsign", "Callsign:", "e.g. DL1ABC"},
    {"StationLocator", "Locator:", "Maidenhead, 4 or 6 characters, e.g. JO62qm"},
    {"StationLatitude", "Latitude:", "decimal degrees, north positive (wins over the locator)"},
    {"StationLongitude", "Longitude:", "decimal degrees, east positive"},
    {"NoradQt7kva", "NORAD ID of OKRIS-A:", "none: OKRIS-A is not sent to the SatNOGS DB"},
    {"NoradQt7kvb", "NORAD ID of OKRIS-B:", "none: OKRIS-B is not sent to the SatNOGS DB"},
    {"SatnogsForward", "Send to the SatNOGS DB", ""},
    {"SatnogsUrl", "SatNOGS DB URL:", ""},
    {"InfluxUrl", "InfluxDB write URL:", "empty: off; e.g. http://127.0.0.1:8086/write?db=okris"},
    {"InfluxToken", "InfluxDB token:", "optional"},
    {"OutboxPath", "Outbox:", ""},
}};

// The length is passed explicitly, so the whole string is decoded, not just up to a first zero
// byte.
QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Trims before converting, so the saved value is the text that Changes compared.
std::string Utf8(const QString& text) {
    return text.trimmed().toStdString();
}

// A key missing from kKeys yields kKeys.size(). ShowRefusals checks for that before indexing;
// Field does not, so it needs a key that is listed and has a line edit.
std::size_t IndexOf(SettingKey key) {
    return static_cast<std::size_t>(std::ranges::find(StationDialog::kKeys, key) -
                                    StationDialog::kKeys.begin());
}

// The one key shown as a check box. The static_assert stops the build if kKeys is reordered and
// index 6 is no longer SatnogsForward.
constexpr std::size_t kSatnogsForward = 6;
static_assert(StationDialog::kKeys[kSatnogsForward] == SettingKey::SatnogsForward);

// The key's name as written in the settings file, for the tooltips.
QString NameOf(SettingKey key) {
    const std::string_view name = SettingName(key);
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace

StationDialog::StationDialog(std::filesystem::path settings_file, QWidget* parent)
    : QDialog(parent), settings_file_(std::move(settings_file)) {
    setObjectName(QStringLiteral("StationDialog"));
    setWindowTitle(QStringLiteral("Station and forwarding"));
    // An unreadable file leaves file_text_ empty: every field starts empty and ResultingText
    // builds on an empty text.
    const FileBytes file = ReadWholeFile(settings_file_.string());
    if (file.ok) file_text_.assign(file.bytes.begin(), file.bytes.end());

    auto* form = new QFormLayout;
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        // A key absent from the file starts as an empty string, so it counts as changed only once
        // the user types something.
        const std::optional<std::string> value = SettingValue(file_text_, SettingName(kKeys[i]));
        initial_[i] = FromUtf8(value.value_or(""));
        const QString tooltip =
            QStringLiteral("%1 in %2")
                .arg(NameOf(kKeys[i]), QFile::decodeName(settings_file_.c_str()));
        if (i == kSatnogsForward) {
            satnogs_forward_ = new QCheckBox(QString::fromLatin1(kLooks[i].label), this);
            satnogs_forward_->setObjectName(QString::fromLatin1(kLooks[i].object_name));
            // Only YES, in any case and with surrounding spaces, starts checked; "yes " does, "1"
            // or a missing key does not. YES or NO is written only if the box is toggled.
            satnogs_forward_initially_ = initial_[i].trimmed().toUpper() == QStringLiteral("YES");
            satnogs_forward_->setChecked(satnogs_forward_initially_);
            satnogs_forward_->setToolTip(tooltip);
            form->addRow(satnogs_forward_);
            continue;
        }
        auto* field = new QLineEdit(initial_[i], this);
        field->setObjectName(QString::fromLatin1(kLooks[i].object_name));
        field->setPlaceholderText(QString::fromLatin1(kLooks[i].placeholder));
        field->setToolTip(tooltip);
        // Wide enough for about 48 average characters, so the longer placeholders fit.
        field->setMinimumWidth(field->fontMetrics().averageCharWidth() * 48);
        fields_[i] = field;
        form->addRow(QString::fromLatin1(kLooks[i].label), field);
    }
    // Keys marked wholly secret in the settings table are masked; the check box's slot is null and
    // is skipped.
    for (std::size_t i = 0; i < kKeys.size(); ++i)
        if (fields_[i] && SettingRowOf(kKeys[i]).secret == SettingSecret::Whole)
            fields_[i]->setEchoMode(QLineEdit::Password);
    // These two placeholders are left empty in kLooks and filled here: the default DB URL, and
    // where the outbox goes when the field is empty.
    Field(SettingKey::SatnogsUrl)->setPlaceholderText(FromUtf8(std::string(kDefaultSatnogsUrl)));
    Field(SettingKey::OutboxPath)
        ->setPlaceholderText(QStringLiteral("$XDG_STATE_HOME/okris/outbox.sqlite"));

    test_button_ = new QPushButton(QStringLiteral("Send test"), this);
    test_button_->setObjectName(QStringLiteral("InfluxSendTest"));
    // Keeps the test button from becoming the dialog's default, so Enter in a field goes to Save
    // rather than sending a test.
    test_button_->setAutoDefault(false);
    test_button_->setToolTip(
        QStringLiteral("Writes one point (measurement okris, tag test=1) to InfluxDB with the "
                       "values above, without saving them"));
    connect(test_button_, &QPushButton::clicked, this, &StationDialog::SendInfluxTest);
    test_result_ = new QLabel(this);
    test_result_->setObjectName(QStringLiteral("InfluxTestResult"));
    test_result_->setWordWrap(true);
    auto* test_row = new QHBoxLayout;
    test_row->addWidget(test_button_);
    test_row->addWidget(test_result_, 1);
    form->addRow(QString(), test_row);

    refusals_ = new QLabel(this);
    refusals_->setObjectName(QStringLiteral("StationErrors"));
    refusals_->setWordWrap(true);
    // Refusals are drawn in red and hidden until there is something to show.
    QPalette palette = refusals_->palette();
    palette.setColor(QPalette::WindowText, QColor(210, 0, 0));
    refusals_->setPalette(palette);
    refusals_->hide();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Save)->setObjectName(QStringLiteral("StationSave"));
    // Save goes through the overridden accept, which validates and writes before closing; Cancel
    // closes without writing.
    connect(buttons, &QDialogButtonBox::accepted, this, &StationDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(refusals_);
    layout->addWidget(buttons);
}

StationDialog::~StationDialog() {
    // Answers after the dialog went would reach a dialog that is no more.
    if (carrier_) carrier_->AbortAll();
}

QLineEdit* StationDialog::Field(SettingKey key) const {
    return fields_[IndexOf(key)];
}

// A field counts as changed when its trimmed text differs from the value read at opening, so
// untouched keys keep their text in the file exactly as it was.
std::vector<SettingValueChange> StationDialog::Changes() const {
    std::vector<SettingValueChange> changes;
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        if (i == kSatnogsForward) {
            if (satnogs_forward_->isChecked() != satnogs_forward_initially_)
                changes.push_back({std::string(SettingName(kKeys[i])),
                                   satnogs_forward_->isChecked() ? "YES" : "NO"});
            continue;
        }
        const QString now = fields_[i]->text().trimmed();
        if (now != initial_[i]) changes.push_back({std::string(SettingName(kKeys[i])), Utf8(now)});
    }
    return changes;
}

// The changes are applied to the text as read at opening, not to the file as it is now, giving
// what saving would produce.
std::string StationDialog::ResultingText() const {
    std::string text = file_text_;
    for (const SettingValueChange& change : Changes())
        text = WithSetting(text, change.key, change.value);
    return text;
}

// Parsing the would-be file text puts the edited keys together with the file's other keys before
// anything is saved.
StationSettings StationDialog::ResultingSettings() const {
    StationSettings station;
    ApplyStationSettingsText(ResultingText(), station);
    return station;
}

// An empty list hides the label. A key not in kKeys gives index kKeys.size() and takes no focus.
void StationDialog::ShowRefusals(const std::vector<std::string>& refusals,
                                 std::optional<SettingKey> at_fault) {
    QStringList lines;
    for (const std::string& refusal : refusals) lines << FromUtf8(refusal);
    refusals_->setText(lines.join(QLatin1Char('\n')));
    refusals_->setVisible(!refusals.empty());
    if (!at_fault) return;
    const std::size_t index = IndexOf(*at_fault);
    if (index == kSatnogsForward)
        satnogs_forward_->setFocus();
    else if (index < kKeys.size())
        fields_[index]->setFocus();
}

void StationDialog::accept() {
    const std::vector<SettingError> refusals = StationSettingsRefusals(ResultingSettings());
    // The first key named alone gets the focus, so the user lands where the fault is.
    std::optional<SettingKey> at_fault;
    if (!refusals.empty() && !refusals.front().with) at_fault = refusals.front().key;
    ShowRefusals(ErrorTexts(refusals), at_fault);
    // With refusals the dialog stays open with them shown; nothing is written.
    if (!refusals.empty()) return;
    const std::vector<SettingValueChange> changes = Changes();
    std::string error;
    // With no changes the file is not touched and the dialog just closes. A failed write keeps the
    // dialog open and shows the error in the same label.
    if (!changes.empty() && !RememberSettings(settings_file_.string(), changes, error)) {
        ShowRefusals({"not saved in " + settings_file_.string() + ": " + error});
        return;
    }
    QDialog::accept();
}

void StationDialog::SendInfluxTest() {
    // A click while a test is out does nothing; the button is also disabled until the answer
    // comes.
    if (test_running_) return;
    const StationSettings station = ResultingSettings();
    std::vector<std::string> refusals;
    // Only errors naming the InfluxDB URL or token alone block the test; errors in other fields,
    // or those tied to a second key, do not.
    for (const SettingError& error : station.errors)
        if (!error.with &&
            (error.key == SettingKey::InfluxUrl || error.key == SettingKey::InfluxToken))
            refusals.push_back(error.Text());
    // Appended after any field errors, but only the first refusal is shown.
    if (!station.InfluxOn())
        refusals.push_back(
            SettingError{SettingKey::InfluxUrl, "no InfluxDB write URL to test"}.Text());
    if (!refusals.empty()) {
        test_result_->setText(FromUtf8(refusals.front()));
        return;
    }
    // Created on the first test and kept as the dialog's child; the destructor aborts whatever it
    // still has out.
    if (!carrier_) carrier_ = new HttpCarrier(kTestTimeout, this);
    test_running_ = true;
    test_button_->setEnabled(false);
    // The URL is shown without its credentials, so the label never displays them.
    test_result_->setText(QStringLiteral("sending a test point to %1 ...")
                              .arg(FromUtf8(UrlWithoutCredentials(station.influx_url))));
    carrier_->Send(
        InfluxTestRequest(station, std::chrono::system_clock::now()),
        [this, url = station.influx_url](const HttpReply& reply) {
            test_running_ = false;
            test_button_->setEnabled(true);
            const DeliveryVerdict verdict = JudgeInfluxReply(reply, url);
            if (verdict.delivery == Delivery::Delivered) {
                test_result_->setText(
                    QStringLiteral("InfluxDB took the test point (HTTP %1)").arg(reply.status));
                return;
            }
            std::string reason = verdict.reason;
            // When the judgement gives no reason, status 0 means no HTTP answer came, so the
            // transport error is shown; otherwise a status of 500 reads "not written: HTTP 500".
            if (reason.empty())
                reason = reply.status == 0 ? reply.transport_error
                                           : "HTTP " + std::to_string(reply.status);
            test_result_->setText(QStringLiteral("not written: %1").arg(FromUtf8(reason)));
        });
}

}  // namespace okris
