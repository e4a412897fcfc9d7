// The chart's controls on Form1: the "T" box and CHART_AXIS, the "B" box and CHART_BARS, Ctrl+click
// adding channels, the range dialog and the context menu's "Satellites", "Save image..." and
// "Save data...".
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <chrono>
#include <functional>

#include "export/chart_data_table.h"
#include "model/settings_file.h"
#include "trend/range_presets.h"
#include "ui/chart_range_dialog.h"
#include "ui/chart_view.h"
#include "ui_test_support.h"

using namespace okris;
using namespace okris::testing;
using namespace std::chrono;

namespace {

// A file that cannot be opened reads as empty bytes.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Beacons `hours` apart from 2019-03-01 00:00:00, so the presets have days and weeks to cut.
std::vector<TestBeacon> SpreadBeacons(int count, int hours) {
    // Starts from the numbered beacons and replaces only their capture times; with hours 24,
    // beacon 2 gets "2019-03-03 00:00:00", and with hours 1, beacon 25 gets "2019-03-02 01:00:00".
    std::vector<TestBeacon> beacons = NumberedBeacons(count);
    const sys_seconds start = sys_days{year{2019} / 3 / 1};
    for (int k = 0; k < count; ++k) {
        const sys_seconds t = start + hours * k * 1h;
        const year_month_day day{floor<days>(t)};
        const hh_mm_ss<seconds> time{t - floor<days>(t)};
        // Minutes and seconds are written as "00:00", which holds because t is always a whole
        // number of hours after midnight.
        beacons[static_cast<std::size_t>(k)].capture_time =
            QStringLiteral("%1-%2-%3 %4:00:00")
                .arg(int(day.year()))
                .arg(unsigned(day.month()), 2, 10, QLatin1Char('0'))
                .arg(unsigned(day.day()), 2, 10, QLatin1Char('0'))
                .arg(time.hours().count(), 2, 10, QLatin1Char('0'))
                .toStdString();
    }
    return beacons;
}

// Runs `answer` on the range dialog once it shows, then the caller's request goes on.
void AnswerRangeDialog(QWidget* window, std::function<void(ChartRangeDialog&)> answer,
                       bool* shown) {
    // The timer fires from the next pass of event processing, which the dialog's own loop gives
    // once the request has opened it; if no dialog is found then, nothing is answered and shown
    // stays false.
    QTimer::singleShot(0, window, [window, answer = std::move(answer), shown] {
        auto* dialog = window->findChild<ChartRangeDialog*>(QStringLiteral("ChartRangeDialog"));
        if (dialog == nullptr) return;
        *shown = true;
        answer(*dialog);
        if (dialog->isVisible()) dialog->reject();  // a bound: the test never hangs
    });
}

// Clicks OK in the box named ButtonBox; when the typed range is refused, the dialog stays open.
void ClickOk(ChartRangeDialog& dialog) {
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("ButtonBox"));
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

QString Field(ChartRangeDialog& dialog, const char* name) {
    return dialog.findChild<QLineEdit*>(QString::fromLatin1(name))->text();
}

// An unset time gives an empty field, an open end; 5 March 2019 at midnight gives
// "2019-03-05T00:00:00Z".
QString IsoText(std::optional<sys_seconds> t) {
    if (!t) return {};
    const year_month_day day{floor<days>(*t)};
    const hh_mm_ss<seconds> time{*t - floor<days>(*t)};
    return QStringLiteral("%1-%2-%3T%4:%5:%6Z")
        .arg(int(day.year()))
        .arg(unsigned(day.month()), 2, 10, QLatin1Char('0'))
        .arg(unsigned(day.day()), 2, 10, QLatin1Char('0'))
        .arg(time.hours().count(), 2, 10, QLatin1Char('0'))
        .arg(time.minutes().count(), 2, 10, QLatin1Char('0'))
        .arg(time.seconds().count(), 2, 10, QLatin1Char('0'));
}

}  // namespace

// Each test opens its own window with OpenWindow, sometimes on a folder below the blocker file,
// loads spread beacons and drives the chart on Form1.
class MainWindowChartTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        // A fresh folder for each test function, so conf.ini written by one never reaches the
        // next.
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        // A file where a folder should be: nothing can be written below it, not even by root.
        QVERIFY(!WriteFile(dir_->filePath("blocker"), "x").isEmpty());
    }
    void cleanup() {
        // The window goes before the folder it reads and writes.
        window_.reset();
        dir_.reset();
    }

    // The "T" box switches the axis of the drawn chart and of later ones, and conf.ini keeps it.
    void axisBoxSwitchesAndIsRemembered_data() {
        // The box starts unchecked, so an odd number of clicks gives the time axis and an even
        // number gives records.
        QTest::addColumn<int>("clicks");
        QTest::addColumn<bool>("time");
        QTest::addColumn<QString>("remembered");
        QTest::newRow("once") << 1 << true << "TIME";
        QTest::newRow("twice") << 2 << false << "RECORDS";
        QTest::newRow("three times") << 3 << true << "TIME";
    }
    void axisBoxSwitchesAndIsRemembered() {
        QFETCH(int, clicks);
        QFETCH(bool, time);
        QFETCH(QString, remembered);
        OpenWindow(dir_->path());
        Load(SpreadBeacons(5, 1));
        // Charts channel 5 so that there is a drawn chart whose axis can change.
        ClickOption(5);
        auto* box = Find<QCheckBox>(window_.get(), "Check2");
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("T"));
        QVERIFY(!box->toolTip().isEmpty());
        QVERIFY(!box->isChecked());
        for (int k = 0; k < clicks; ++k) QTest::mouseClick(box, Qt::LeftButton);
        const ChartAxis axis = time ? ChartAxis::Time : ChartAxis::Records;
        QCOMPARE(box->isChecked(), time);
        // Both the remembered choice and the axis of the chart drawn now follow the box.
        QCOMPARE(window_->session().display.chart_axis, axis);
        QCOMPARE(window_->session().display.chart.axis, axis);
        // conf.ini is read right after the clicks, so each click writes the setting at once.
        const QByteArray conf = ReadAll(dir_->filePath("conf.ini"));
        QCOMPARE(SettingValue(conf.toStdString(), "CHART_AXIS"),
                 std::optional<std::string>(remembered.toStdString()));
        // Another channel keeps the axis.
        ClickOption(6);
        QCOMPARE(window_->session().display.chart.axis, axis);
    }

    // The "B" box switches bars and line, and conf.ini keeps the style as CHART_BARS.
    void styleBoxIsRemembered_data() {
        // The box starts checked as bars, so one click gives a line, remembered as "NO".
        QTest::addColumn<int>("clicks");
        QTest::addColumn<bool>("bars");
        QTest::addColumn<QString>("remembered");
        QTest::newRow("once") << 1 << false << "NO";
        QTest::newRow("twice") << 2 << true << "YES";
    }
    void styleBoxIsRemembered() {
        QFETCH(int, clicks);
        QFETCH(bool, bars);
        QFETCH(QString, remembered);
        OpenWindow(dir_->path());
        Load(SpreadBeacons(5, 1));
        ClickOption(5);
        auto* box = Find<QCheckBox>(window_.get(), "Check1");
        QVERIFY(box && box->isChecked());
        for (int k = 0; k < clicks; ++k) QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(window_->session().display.chart_as_bars, bars);
        const QByteArray conf = ReadAll(dir_->filePath("conf.ini"));
        QCOMPARE(SettingValue(conf.toStdString(), "CHART_BARS"),
                 std::optional<std::string>(remembered.toStdString()));
        // Read back by the next window.
        window_.reset();
        OpenWindow(dir_->path());
        QCOMPARE(Find<QCheckBox>(window_.get(), "Check1")->isChecked(), bars);
    }

    // The chart menu's "Satellites" chooses what the time axis shows.
    void satellitesMenuChoosesTheSatellites_data() {
        // entry is the object name of the action in the "Satellites" menu.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("okris_a");
        QTest::addColumn<bool>("okris_b");
        QTest::addColumn<bool>("others");
        QTest::newRow("OKRIS-A") << "satellitesA" << true << false << false;
        QTest::newRow("OKRIS-B") << "satellitesB" << false << true << false;
        QTest::newRow("both") << "satellitesBoth" << true << true << false;
        QTest::newRow("others") << "satellitesOthers" << false << false << true;
    }
    void satellitesMenuChoosesTheSatellites() {
        QFETCH(QString, entry);
        QFETCH(bool, okris_a);
        QFETCH(bool, okris_b);
        QFETCH(bool, others);
        OpenWindow(dir_->path());
        // Every third beacon from OKRIS-B, every third from another station.
        std::vector<TestBeacon> beacons = SpreadBeacons(30, 1);
        // Callsigns rotate through the three by beacon index, ten beacons each.
        const std::string_view callsigns[] = {"QT7KVA", "QT7KVB", "DL1ABC"};
        for (std::size_t k = 0; k < beacons.size(); ++k)
            beacons[k].content.source_callsign = callsigns[k % 3];
        Load(beacons);
        ClickOption(5);
        auto* chart = Find<ChartView>(window_.get(), "MSChart1");
        auto* menu = chart->findChild<QMenu*>(QStringLiteral("satellitesMenu"));
        QVERIFY(menu != nullptr);
        QVERIFY(!menu->isEnabled());  // the record axis charts every record
        QTest::mouseClick(Find<QCheckBox>(window_.get(), "Check2"), Qt::LeftButton);  // time axis
        auto* action = menu->findChild<QAction*>(entry);
        QVERIFY(action != nullptr);
        // Triggers the action as a choice from the menu would.
        action->trigger();
        const SatelliteSelection chosen = window_->session().display.chart.satellites;
        QCOMPARE(chosen.okris_a, okris_a);
        QCOMPARE(chosen.okris_b, okris_b);
        QCOMPARE(chosen.others, others);
        // The chart drawn says so.
        QCOMPARE(static_cast<int>(chart->title().count(QStringLiteral("OKRIS-"))),
                 int(okris_a) + int(okris_b));
        QCOMPARE(chart->title().contains(QStringLiteral("others")), others);
        QVERIFY(menu->isEnabled());
        QVERIFY(action->isChecked());
    }

    // A conf.ini without CHART_AXIS starts on the record axis.
    void axisReadAtStart_data() {
        QTest::addColumn<QByteArray>("conf");
        QTest::addColumn<bool>("time");
        QTest::newRow("TIME") << QByteArray("CHART_AXIS = TIME\n") << true;
        QTest::newRow("RECORDS") << QByteArray("CHART_AXIS = RECORDS\n") << false;
        QTest::newRow("absent") << QByteArray("SCREENSHOT = 1\n") << false;
    }
    void axisReadAtStart() {
        QFETCH(QByteArray, conf);
        QFETCH(bool, time);
        // Written before the window opens, so it can only be read at start.
        QVERIFY(!WriteFile(dir_->filePath("conf.ini"), conf).isEmpty());
        OpenWindow(dir_->path());
        // The box follows conf.ini before anything is loaded.
        QCOMPARE(Find<QCheckBox>(window_.get(), "Check2")->isChecked(), time);
        Load(SpreadBeacons(5, 1));
        ClickOption(5);
        QCOMPARE(window_->session().display.chart.axis,
                 time ? ChartAxis::Time : ChartAxis::Records);
    }

    // The folder lies below a file, so conf.ini cannot be written; the axis still switches in the
    // session, and the status line names the full path that failed.
    void axisNotRememberedIsReported() {
        OpenWindow(dir_->filePath("blocker/program"));
        QTest::mouseClick(Find<QCheckBox>(window_.get(), "Check2"), Qt::LeftButton);
        QCOMPARE(window_->session().display.chart_axis, ChartAxis::Time);
        const QString status = StatusLine();
        QVERIFY2(status.contains(QStringLiteral("CHART_AXIS not remembered in ") +
                                 dir_->filePath("blocker/program/conf.ini")),
                 qPrintable(status));
    }

    // The box beside "B" leaves the snapshot with it.
    void axisBoxHidesWithTheStyleBox() {
        OpenWindow(dir_->path());
        auto* style = Find<QCheckBox>(window_.get(), "Check1");
        auto* axis = Find<QCheckBox>(window_.get(), "Check2");
        QVERIFY(axis->isVisible());
        // Hiding the style box hides the axis box, and showing it brings the axis box back.
        style->hide();
        QVERIFY(!axis->isVisible());
        style->show();
        QVERIFY(axis->isVisible());
    }

    // Ctrl+click adds a series; the channel clicked first stays the selected one.
    void controlClickAddsAChannel_data() {
        // The second click follows a plain click on channel 5; series lists the charted channels
        // in order.
        QTest::addColumn<int>("second");
        QTest::addColumn<bool>("control");
        QTest::addColumn<QList<int>>("series");
        QTest::newRow("plain click starts over") << 6 << false << QList<int>{6};
        QTest::newRow("Ctrl adds") << 6 << true << QList<int>{5, 6};
        QTest::newRow("Ctrl on a magnetometer axis adds that axis")
            << 34 << true << QList<int>{5, 34};
    }
    void controlClickAddsAChannel() {
        QFETCH(int, second);
        QFETCH(bool, control);
        QFETCH(QList<int>, series);
        OpenWindow(dir_->path());
        Load(SpreadBeacons(5, 1));
        ClickOption(5);
        const QString caption = Find<QGroupBox>(window_.get(), "Frame1")->title();
        auto* option = Find<QRadioButton>(window_.get(), Indexed("Option1", second));
        // Control is pressed as a key as well as set on the click, so either way of reading the
        // modifier sees it held.
        if (control) QTest::keyPress(option, Qt::Key_Control);
        QTest::mouseClick(option, Qt::LeftButton, control ? Qt::ControlModifier : Qt::NoModifier);
        if (control) QTest::keyRelease(option, Qt::Key_Control);

        const ChartDescription& chart = window_->session().display.chart;
        QCOMPARE(chart.series_count, int(series.size()));
        for (int k = 0; k < series.size(); ++k)
            QCOMPARE(chart.series[static_cast<std::size_t>(k)].channel, series[k]);
        // The first channel in the series stays the checked option; the clicked option is checked
        // only when it is that channel.
        const int selected = series.first();
        QVERIFY(Find<QRadioButton>(window_.get(), Indexed("Option1", selected))->isChecked());
        QCOMPARE(option->isChecked(), selected == second);
        // A Ctrl+click leaves the frame's caption as the first channel set it.
        if (control) QCOMPARE(Find<QGroupBox>(window_.get(), "Frame1")->title(), caption);
    }

    // The presets fill the fields from the newest record back; OK charts that range.
    void rangePresets_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("preset");
        QTest::newRow("last day") << "LastDayButton" << int(RangePreset::LastDay);
        QTest::newRow("last week") << "LastWeekButton" << int(RangePreset::LastWeek);
        QTest::newRow("last month") << "LastMonthButton" << int(RangePreset::LastMonth);
        QTest::newRow("all") << "AllButton" << int(RangePreset::All);
    }
    void rangePresets() {
        QFETCH(QString, button);
        QFETCH(int, preset);
        OpenWindow(dir_->path());
        Load(SpreadBeacons(60, 24));  // two months, one a day
        ClickOption(5);
        // The range each preset must give, worked out from the loaded store.
        const TimeRange expected = PresetRange(window_->session().store, RangePreset(preset));
        // Every preset but All has both ends on 60 daily records.
        if (RangePreset(preset) != RangePreset::All) QVERIFY(expected.Bounded());
        // Starts from a range typed before, so "All" has something to undo.
        SetRange({sys_days{year{2019} / 3 / 5}, sys_days{year{2019} / 3 / 9}});

        bool shown = false;
        QString from, to;
        // The answer clicks the preset, reads both fields, then accepts.
        AnswerRangeDialog(
            window_.get(),
            [&](ChartRangeDialog& dialog) {
                QTest::mouseClick(dialog.findChild<QPushButton*>(button), Qt::LeftButton);
                from = Field(dialog, "FromEdit");
                to = Field(dialog, "ToEdit");
                ClickOk(dialog);
            },
            &shown);
        // Emits the signal as the chart's menu would; the handler opens the dialog, in whose loop
        // the answer runs.
        Chart()->rangeRequested();
        QVERIFY(shown);
        // The fields show the preset's ends in IsoText form, and OK charts that same range.
        QCOMPARE(from, IsoText(expected.from));
        QCOMPARE(to, IsoText(expected.to));
        QCOMPARE(window_->session().display.chart_range, expected);
        QCOMPARE(window_->session().display.chart.range, expected);
    }

    void rangeTyped_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("accepted");
        // error is a piece of the error label's text; empty for accepted rows.
        QTest::addColumn<QString>("error");
        QTest::newRow("dates") << "2019-03-05"
                               << "2019-03-09" << true << "";
        // A time without Z is still taken, as the same instant as the one with Z.
        QTest::newRow("date and time, Z left out") << "2019-03-05T00:00:00"
                                                   << "2019-03-09T00:00:00Z" << true << "";
        // Two empty fields give an unbounded range.
        QTest::newRow("open end") << ""
                                  << "" << true << "";
        // A time with an offset is refused, and the error names From.
        QTest::newRow("offset refused") << "2019-03-05T00:00:00+01:00"
                                        << "" << false << "From";
        QTest::newRow("bad to") << "2019-03-05"
                                << "March 9" << false << "To";
        QTest::newRow("to before from") << "2019-03-09"
                                        << "2019-03-05" << false << "after";
    }
    void rangeTyped() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, accepted);
        QFETCH(QString, error);
        OpenWindow(dir_->path());
        Load(SpreadBeacons(30, 24));
        ClickOption(5);
        // A refused range must leave the session's range as it was here.
        const TimeRange before = window_->session().display.chart_range;
        bool shown = false, still_open = false;
        QString error_text;
        AnswerRangeDialog(
            window_.get(),
            [&](ChartRangeDialog& dialog) {
                dialog.findChild<QLineEdit*>("FromEdit")->setText(from);
                dialog.findChild<QLineEdit*>("ToEdit")->setText(to);
                ClickOk(dialog);
                // Read straight after OK: a refused range leaves the dialog open, which the caller
                // then rejects.
                still_open = dialog.isVisible();
                auto* label = dialog.findChild<QLabel*>("ErrorLabel");
                if (label->isVisible()) error_text = label->text();
            },
            &shown);
        Chart()->rangeRequested();
        QVERIFY(shown);
        QCOMPARE(still_open, !accepted);
        // Every string contains the empty string, so accepted rows pass this and are held to the
        // next check, an empty error.
        QCOMPARE(error_text.contains(error), true);
        QCOMPARE(error_text.isEmpty(), accepted);
        // Refused keeps the earlier range, two empty fields give an unbounded range, and the rest
        // give 5 to 9 March.
        const TimeRange expected = !accepted        ? before
                                   : from.isEmpty() ? TimeRange{}
                                                    : TimeRange{sys_days{year{2019} / 3 / 5},
                                                                sys_days{year{2019} / 3 / 9}};
        QCOMPARE(window_->session().display.chart_range, expected);
    }

    void rangeCancelledChangesNothing() {
        OpenWindow(dir_->path());
        Load(SpreadBeacons(30, 24));
        ClickOption(5);
        // The chart's revision before the dialog, compared after a cancel.
        const std::uint64_t revision = window_->session().display.chart.revision;
        bool shown = false;
        AnswerRangeDialog(
            window_.get(),
            [](ChartRangeDialog& dialog) {
                // Text typed and then cancelled must not reach the session.
                dialog.findChild<QLineEdit*>("FromEdit")->setText("2019-03-05");
                dialog.reject();
            },
            &shown);
        Chart()->rangeRequested();
        QVERIFY(shown);
        QCOMPARE(window_->session().display.chart_range, TimeRange{});
        // An unchanged revision means the chart was not rebuilt.
        QCOMPARE(window_->session().display.chart.revision, revision);
    }

    // "Save data...": what WriteChartData writes for the chart shown, in the file chosen.
    void saveData_data() {
        QTest::addColumn<QString>("answer");  // relative to the folder; empty: cancelled
        QTest::addColumn<QString>("status");  // start of the status line; empty: unchanged
        QTest::newRow("saved") << "chart.csv"
                               << "chart data saved to ";
        QTest::newRow("cancelled") << ""
                                   << "";
        QTest::newRow("unwritable") << "blocker/chart.csv"
                                    << "chart data not saved to ";
    }
    void saveData() {
        QFETCH(QString, answer);
        QFETCH(QString, status);
        // The window takes ownership of the dialog; files keeps a raw pointer to read what was
        // asked afterwards.
        auto dialog = std::make_unique<ScriptedFileDialog>();
        ScriptedFileDialog* files = dialog.get();
        const QString path = answer.isEmpty() ? QString() : dir_->filePath(answer);
        // An empty answer is how the dialog is cancelled.
        files->save_answers.push_back(path);
        OpenWindow(dir_->path(), std::move(dialog));
        Load(SpreadBeacons(30, 24));
        ClickOption(5);
        // A range is set so that it appears in the suggested file name.
        SetRange({sys_days{year{2019} / 3 / 5}, sys_days{year{2019} / 3 / 9}});
        const QString status_before = StatusLine();

        Chart()->saveDataRequested();

        QCOMPARE(files->asked_save_filters.size(), std::size_t{1});
        QCOMPARE(files->asked_save_filters[0].first(), QStringLiteral("CSV Files (*.csv)"));
        // Named after the channel and the range.
        QCOMPARE(QFileInfo(files->asked_save_starts.value(0)).fileName(),
                 QStringLiteral("Battery 1 Volt_20190305T000000Z_20190309T000000Z.csv"));
        // A cancelled save leaves the status line as it was.
        if (status.isEmpty()) {
            QCOMPARE(StatusLine(), status_before);
            return;
        }
        // The status line starts with its message followed by the chosen path.
        QCOMPARE(StatusLine().left(status.size() + path.size()), status + path);
        // Answers under the blocker file cannot be written.
        const bool saved = !answer.startsWith("blocker");
        QCOMPARE(QFile::exists(path), saved);
        if (!saved) {
            // More than two characters follow the path: a reason is given.
            QVERIFY(StatusLine().size() > status.size() + path.size() + 2);  // and why
            return;
        }
        std::string error;
        const QString reference = dir_->filePath("reference.csv");
        // A reference written by WriteChartData from the same session must equal the saved file
        // byte for byte.
        QVERIFY(WriteChartData(window_->session(), reference.toStdString(), error));
        const QByteArray written = ReadAll(path);
        QVERIFY(written.count('\n') >= 4);  // records of 5 March to 8 March, and a heading
        QCOMPARE(written, ReadAll(reference));
    }

    // "Save image...": PNG or PDF by the name chosen; a failure named in the status line.
    void saveImage_data() {
        QTest::addColumn<QString>("answer");
        // starts holds the file's expected first bytes, or nothing when no file may be written.
        QTest::addColumn<QByteArray>("starts");  // the file's first bytes; empty: not written
        QTest::newRow("PNG") << "chart.png" << QByteArray("\x89PNG");
        QTest::newRow("PDF") << "chart.pdf" << QByteArray("%PDF");
        QTest::newRow("unwritable") << "blocker/chart.png" << QByteArray();
    }
    void saveImage() {
        QFETCH(QString, answer);
        QFETCH(QByteArray, starts);
        auto dialog = std::make_unique<ScriptedFileDialog>();
        ScriptedFileDialog* files = dialog.get();
        // Every row answers with a path; no row cancels.
        const QString path = dir_->filePath(answer);
        files->save_answers.push_back(path);
        OpenWindow(dir_->path(), std::move(dialog));
        Load(SpreadBeacons(30, 24));
        ClickOption(5);

        Chart()->saveImageRequested();

        QCOMPARE(files->asked_save_filters.size(), std::size_t{1});
        QCOMPARE(files->asked_save_filters[0],
                 (QStringList{"PNG Image (*.png)", "PDF Document (*.pdf)"}));
        const QString expected_start =
            (starts.isEmpty() ? QStringLiteral("chart image not saved to ")
                              : QStringLiteral("chart image saved to ")) +
            path;
        QVERIFY2(StatusLine().startsWith(expected_start), qPrintable(StatusLine()));
        // For the unwritable row, left(0) and reading a missing file both give empty bytes.
        QCOMPARE(ReadAll(path).left(starts.size()), starts);
        // The PNG must also decode as an image.
        if (starts == "\x89PNG") QVERIFY(!QImage(path).isNull());
    }

    // The chart's dialogs would stall a load in their own event loop: refused, as exports are.
    void chartCommandsRefusedDuringALoad_data() {
        QTest::addColumn<int>("command");  // 0 range, 1 save image, 2 save data
        QTest::addColumn<QString>("refusal");
        QTest::newRow("Range...") << 0 << "range not changed: another command is still running";
        QTest::newRow("Save image...") << 1 << "nothing written: another command is still running";
        QTest::newRow("Save data...") << 2 << "nothing written: another command is still running";
    }
    void chartCommandsRefusedDuringALoad() {
        QFETCH(int, command);
        QFETCH(QString, refusal);
        // A window of its own is built with the scripted dialog, to open a held capture next to a
        // normal one.
        auto dialog = std::make_unique<ScriptedFileDialog>();
        ScriptedFileDialog* files = dialog.get();
        files->save_answers.push_back(dir_->filePath("chart.png"));
        auto window = std::make_unique<MainWindow>(SetupIn(dir_->path(), std::move(dialog)));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QString path = dir_->filePath("a.kss");
        QVERIFY(!WriteFile(path, CaptureBytes(SpreadBeacons(20, 1))).isEmpty());
        bool range_dialog_shown = false;
        // The held capture keeps the load from finishing until Release, so the commands below
        // arrive while it still runs.
        HeldCapture held(dir_->filePath("0held.kss"));
        QVERIFY(held.Held());
        // The spy is made before the load starts, so an early loadFinished is still counted.
        QSignalSpy finished(window.get(), &MainWindow::loadFinished);
        window->OpenFiles({Utf8(held.path()), path.toStdString()});
        QVERIFY(window->LoadRunning());
        auto* chart = Find<ChartView>(window.get(), "MSChart1");
        if (command == 0) {
            // The answer would accept a dialog if one showed; range_dialog_shown must stay false.
            AnswerRangeDialog(
                window.get(), [](ChartRangeDialog& d) { d.accept(); }, &range_dialog_shown);
            emit chart->rangeRequested();
        }
        if (command == 1) emit chart->saveImageRequested();
        if (command == 2) emit chart->saveDataRequested();
        // Released only after all commands have been sent during the load.
        held.Release();
        // Passes at once if the load already finished, else waits up to kLoadTimeoutMs.
        QVERIFY(finished.count() > 0 || finished.wait(kLoadTimeoutMs));
        // The store has a.kss's 20 records, so the load finished normally despite the refused
        // commands.
        QCOMPARE(window->session().store.RecordCount(), std::int64_t{20});
        QVERIFY(!range_dialog_shown);
        // No save dialog was asked for and no image was written.
        QVERIFY(files->asked_save_filters.empty());
        QVERIFY(!QFile::exists(dir_->filePath("chart.png")));
        const QString status = StatusText(window.get());
        QVERIFY2(status.contains(refusal), qPrintable(status));
    }

  private:
    // A failed QVERIFY returns from this helper only; the test then goes on with the window it
    // has.
    void OpenWindow(const QString& folder, std::unique_ptr<FileDialog> dialog = {}) {
        window_ = std::make_unique<MainWindow>(SetupIn(folder, std::move(dialog)));
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    // Each call writes a.kss again and checks the store holds exactly the beacons given.
    void Load(const std::vector<TestBeacon>& beacons) {
        const QString path = dir_->filePath("a.kss");
        QVERIFY(!WriteFile(path, CaptureBytes(beacons)).isEmpty());
        QVERIFY(OpenAndWait(*window_, {path.toStdString()}));
        QCOMPARE(window_->session().store.RecordCount(), std::int64_t(beacons.size()));
    }
    void ClickOption(int channel) {
        auto* option = Find<QRadioButton>(window_.get(), Indexed("Option1", channel));
        // Channels above 60 are on tab 1 and the rest on tab 0; the tab is made current so the
        // option is shown before it is clicked.
        Find<QTabWidget>(window_.get(), "SSTab1")->setCurrentIndex(channel > 60 ? 1 : 0);
        QTest::mouseClick(option, Qt::LeftButton);
    }
    // Types both ends through the dialog, accepts it, and checks the session took the range.
    void SetRange(const TimeRange& range) {
        bool shown = false;
        AnswerRangeDialog(
            window_.get(),
            [&](ChartRangeDialog& dialog) {
                dialog.findChild<QLineEdit*>("FromEdit")->setText(IsoText(range.from));
                dialog.findChild<QLineEdit*>("ToEdit")->setText(IsoText(range.to));
                ClickOk(dialog);
            },
            &shown);
        Chart()->rangeRequested();
        QVERIFY(shown);
        QCOMPARE(window_->session().display.chart_range, range);
    }
    // Looks up MSChart1 each time it is asked for.
    ChartView* Chart() { return Find<ChartView>(window_.get(), "MSChart1"); }
    QString StatusLine() { return StatusText(window_.get()); }

    std::unique_ptr<QTemporaryDir> dir_;  // one per test function
    std::unique_ptr<MainWindow> window_;
};

OKRIS_UI_TEST_MAIN(MainWindowChartTest)
#include "test_main_window_chart.moc"
