/*
 * Edits the chart's time range in a dialog: a From field (inclusive) and a To field (exclusive),
 * preset buttons that fill both fields from the record store, and an OK that only closes the
 * dialog once the fields parse. The constructor builds the widgets and shows the range it was
 * given. The presets and ShowRange only rewrite the fields and hide any old error. TryAccept
 * parses both fields together and stores the result in range_ only on success, so Range() keeps
 * the opening range after Cancel or a failed OK.
 */
#include "ui/chart_range_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>
#include <string>

#include "model/utc_time_argument.h"

namespace okris {
namespace {

// An open end shows as an empty field, which FieldText reads back as open again.
QString TimeText(const std::optional<std::chrono::sys_seconds>& time) {
    return time ? QString::fromStdString(UtcIsoText(*time)) : QString();
}

// Empty: that end stays open.
std::optional<std::string> FieldText(const QLineEdit* field) {
    // Trimmed so that a field holding only spaces also counts as empty, leaving that end open.
    const QString text = field->text().trimmed();
    if (text.isEmpty()) return std::nullopt;
    return text.toStdString();
}

// kNone maps to an empty string; TryAccept only calls this with a real error.
QString ErrorText(TimeRangeError error) {
    static const QString forms = QStringLiteral(
        "a UTC date (2019-06-01) or date and time (2019-06-01T12:00:00Z), or nothing");
    switch (error) {
        case TimeRangeError::kBadFrom:
            return QStringLiteral("From: ") + forms;
        case TimeRangeError::kBadTo:
            return QStringLiteral("To: ") + forms;
        case TimeRangeError::kEmpty:
            return QStringLiteral("To must come after From");
        case TimeRangeError::kNone:
            break;
    }
    return {};
}

}  // namespace

ChartRangeDialog::ChartRangeDialog(const RecordStore& store, const TimeRange& current,
                                   QWidget* parent)
    : QDialog(parent), store_(store), range_(current) {
    setObjectName(QStringLiteral("ChartRangeDialog"));
    setWindowTitle(QStringLiteral("Chart range"));

    from_ = new QLineEdit(this);
    from_->setObjectName(QStringLiteral("FromEdit"));
    to_ = new QLineEdit(this);
    to_->setObjectName(QStringLiteral("ToEdit"));
    for (QLineEdit* field : {from_, to_})
        field->setPlaceholderText(QStringLiteral("open (YYYY-MM-DD or YYYY-MM-DDThh:mm:ssZ)"));
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("From (UTC, inclusive):"), from_);
    fields->addRow(QStringLiteral("To (UTC, exclusive):"), to_);

    auto* presets = new QHBoxLayout;
    struct Choice {
        const char* name;
        const char* text;
        RangePreset preset;
    };
    // Each button captures its preset by value, because `c` does not outlive the loop.
    for (const Choice& c : {Choice{"LastDayButton", "Last day", RangePreset::LastDay},
                            Choice{"LastWeekButton", "Last week", RangePreset::LastWeek},
                            Choice{"LastMonthButton", "Last month", RangePreset::LastMonth},
                            Choice{"AllButton", "All", RangePreset::All}}) {
        auto* button = new QPushButton(QString::fromLatin1(c.text), this);
        button->setObjectName(QString::fromLatin1(c.name));
        button->setAutoDefault(false);  // Return is OK's
        connect(button, &QPushButton::clicked, this, [this, p = c.preset] { ApplyPreset(p); });
        presets->addWidget(button);
    }

    // Hidden until TryAccept fails; ShowRange hides it again when a preset or the opening range
    // fills the fields.
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("ErrorLabel"));
    error_->setWordWrap(true);
    error_->hide();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("ButtonBox"));
    // OK goes to TryAccept rather than accept, so input that does not parse keeps the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &ChartRangeDialog::TryAccept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(new QLabel(QStringLiteral("Counted back from the newest record:"), this));
    layout->addLayout(presets);
    layout->addWidget(error_);
    layout->addWidget(buttons);
    ShowRange(current);
}

void ChartRangeDialog::ShowRange(const TimeRange& range) {
    from_->setText(TimeText(range.from));
    to_->setText(TimeText(range.to));
    error_->hide();
}

// A preset only fills the fields; nothing is accepted until OK.
void ChartRangeDialog::ApplyPreset(RangePreset preset) {
    ShowRange(PresetRange(store_, preset));
}

void ChartRangeDialog::TryAccept() {
    const std::optional<std::string> from = FieldText(from_);
    const std::optional<std::string> to = FieldText(to_);
    // Both ends are parsed in one call, so a To that is not after From is caught as kEmpty.
    const TimeRangeArguments read = ParseTimeRangeArguments(from, to);
    if (read.error != TimeRangeError::kNone) {
        error_->setText(ErrorText(read.error));
        error_->show();
        return;
    }
    // range_ changes only here, after a parse with no error.
    range_ = read.range;
    accept();
}

}  // namespace okris
