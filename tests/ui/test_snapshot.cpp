// The snapshot on real widgets: what the picture shows, the files left behind, the converter.

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "build_info.h"
#include "model/channel_chart.h"
#include "model/display_state.h"
#include "ui/chart_view.h"
#include "ui/snapshot.h"
#include "ui_test_support.h"

namespace {

using okris::testing::kConverterTimeoutMs;
using okris::testing::kConverterWaitingForInput;

// The colour is opaque, and AllBackground forces the alpha byte to ff on every pixel before
// comparing with it, so a pixel that differs from this colour only in alpha still counts as
// background.
constexpr QRgb kBackground = 0xfff0f0f0;  // 240, 240, 240
// The path is fixed at build time from OKRIS_BIN_DIR; convertsWithTheRealConverter fails at once
// if no file is found there.
const QString kConverter = QStringLiteral(OKRIS_BIN_DIR "/nconvert");

// A client area with the two controls the snapshot hides and a marker block that can change.
struct TestWindow {
    // Declared before the three pointers so that it already exists when their initialisers pass
    // &client as parent; Qt deletes the children together with client.
    QWidget client;
    QCheckBox* check1 = new QCheckBox(QStringLiteral("B"), &client);
    QPushButton* command1 = new QPushButton(QStringLiteral("S"), &client);
    QLabel* marker = new QLabel(&client);
    // Filled by the snapshot through Widgets(); when no picture is taken it stays a null image,
    // which noInputFileOnlySetsTheStatus checks.
    QImage picture2;

    TestWindow() {
        // The later checks depend on this layout: the marker spans x 100..139 and y 20..59, so the
        // sampled pixel (120, 40) lies inside it, and both controls lie inside the 300 by 200
        // area.
        client.resize(300, 200);
        QPalette palette = client.palette();
        palette.setColor(QPalette::Window, QColor(kBackground));
        client.setPalette(palette);
        // Without auto-fill the Window colour set above would not be painted, and the areas under
        // the hidden controls would not grab as kBackground.
        client.setAutoFillBackground(true);
        check1->setGeometry(250, 150, 25, 17);
        check1->setChecked(true);
        command1->setGeometry(8, 170, 33, 21);
        marker->setGeometry(100, 20, 40, 40);
        // Auto-fill again, so that SetMarker's colour actually shows up in the grab at (120, 40).
        marker->setAutoFillBackground(true);
        SetMarker(Qt::blue);
        // Shown so that isVisible() reports true and grab() paints real content; the tests compare
        // visibility before and after each snapshot.
        client.show();
    }

    // Only the palette changes, and the next grab or snapshot paints the new colour; the tests use
    // blue and then red to tell an old bitmap from a new one.
    void SetMarker(QColor colour) {
        QPalette palette = marker->palette();
        palette.setColor(QPalette::Window, colour);
        marker->setPalette(palette);
    }

    // Aggregate initialisation, so the order must follow the fields of SnapshotWidgets: client
    // area, check box, button, then the image that receives the picture.
    okris::SnapshotWidgets Widgets() { return {&client, check1, command1, &picture2}; }
};

// QRect's right() and bottom() are inclusive, so both loops use <=; for check1's geometry (250,
// 150, 25, 17) this visits x 250..274 and y 150..166.
bool AllBackground(const QImage& image, QRect area) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if ((image.pixel(x, y) | 0xff000000u) != kBackground) return false;
        }
    }
    return true;
}

// Stand-ins for the converter, as shell scripts; the bitmap is the last of the 11 arguments.
const char* const kWritesPng = R"(: > "${11%.bmp}.png" && rm "${11}")";
// The same once its input is closed: the test reads the bitmap before the converter removes it.
const char* const kWritesPngWhenLetGo = R"(read line; : > "${11%.bmp}.png" && rm "${11}")";

}  // namespace

class SnapshotTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls init before every test function, so each test gets a new temporary folder,
    // window, session and counters, and PATH changes or leftover files from one test cannot reach
    // the next.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        window_ = std::make_unique<TestWindow>();
        session_ = okris::Session{};
        // Blanks in both folders: the converter gets its argument as one list element.
        QVERIFY(QDir(dir_->path()).mkpath("my shots"));
        // The tests expect "pass 1.2018.bmp" and "pass 1.2018.png", so only the last suffix is
        // replaced and the dot inside the name is kept.
        session_.workspace.InputPath = "/captures/pass 1.2018.kss";
        // The trailing slash is needed because the expected paths are this folder string followed
        // directly by the file name.
        session_.workspace.ImagePath = dir_->filePath("my shots").toStdString() + "/";
        status_shown_ = 0;
        messages_ = 0;
        started_.clear();
    }

    void controlsLeftOutOfThePictureAndShownAgain_data() {
        QTest::addColumn<bool>("converter_found");
        QTest::newRow("converter started") << true;
        QTest::newRow("converter missing") << false;
    }
    void controlsLeftOutOfThePictureAndShownAgain() {
        QFETCH(bool, converter_found);
        // Precondition that makes the check below meaningful: visible, they are in the picture.
        const QImage with_controls = window_->client.grab().toImage();
        QVERIFY(!AllBackground(with_controls, window_->check1->geometry()));
        QVERIFY(!AllBackground(with_controls, window_->command1->geometry()));

        bool visible_at_message = false;
        // With a converter, the script blocks on "read line", so the bitmap still exists when it
        // is read below; an empty path makes the locator report that no converter was found.
        auto services = Recording(converter_found ? FakeConverter(kWritesPngWhenLetGo) : QString());
        // Records visibility at the moment of the message; the expected value is true when the
        // converter is missing, which means the controls are visible again before the message
        // appears.
        services.show_converter_not_found = [&](QWidget*) {
            ++messages_;
            visible_at_message = window_->check1->isVisible() && window_->command1->isVisible();
        };
        okris::SaveWindowSnapshot(session_, window_->Widgets(), services);

        // Read right after SaveWindowSnapshot returns; in the converter row the script is still
        // waiting on stdin, so the file has not been removed yet.
        const QImage bitmap(BitmapPath());
        QVERIFY(!bitmap.isNull());
        QCOMPARE(bitmap.size(), window_->client.size());
        QVERIFY(AllBackground(bitmap, window_->check1->geometry()));
        QVERIFY(AllBackground(bitmap, window_->command1->geometry()));
        QCOMPARE(bitmap.pixel(120, 40), QColor(Qt::blue).rgb());
        // The image handed to the caller must match the saved bitmap pixel for pixel once both are
        // in the same format.
        QCOMPARE(window_->picture2, bitmap.convertToFormat(window_->picture2.format()));
        // Shown again at once, not only after the converter.
        QVERIFY(window_->check1->isVisible());
        QVERIFY(window_->command1->isVisible());
        QCOMPARE(messages_, converter_found ? 0 : 1);
        QCOMPARE(visible_at_message, !converter_found);
        if (converter_found) {
            // started_ holds the list recorded by Recording's starter: 11 arguments with the
            // bitmap last, which is what the fake scripts rely on when they use ${11}.
            QCOMPARE(started_.size(), 11);
            QCOMPARE(started_.last(), BitmapPath());
            // The converter process is looked up as a child of the client area; closing its stdin
            // ends "read line", and because the script uses ";" it goes on to write the PNG and
            // remove the bitmap.
            auto* converter = window_->client.findChild<QProcess*>();
            QVERIFY(converter);
            converter->closeWriteChannel();
            // QTRY_ polls while processing events, which lets the process's finish be handled and
            // the status line be updated.
            QTRY_COMPARE_WITH_TIMEOUT(Status(), PngPath() + " converted and saved",
                                      kConverterTimeoutMs);
            QVERIFY(!QFile::exists(BitmapPath()));
        }
    }

    void converterMissingKeepsTheBitmapAndALaterSnapshotReplacesIt() {
        auto services = Recording(QString());
        okris::SaveWindowSnapshot(session_, window_->Widgets(), services);

        // One message per snapshot when no converter is found; the second snapshot raises the
        // count to 2.
        QCOMPARE(messages_, 1);
        QVERIFY(started_.isEmpty());
        QCOMPARE(Status(), BitmapPath() + " saved");
        QCOMPARE(QImage(BitmapPath()).pixel(120, 40), QColor(Qt::blue).rgb());

        // The marker turns red, so the pixel check after the second snapshot can show that the
        // bitmap was written again and not kept from the first run.
        window_->SetMarker(Qt::red);
        okris::SaveWindowSnapshot(session_, window_->Widgets(), services);

        QCOMPARE(messages_, 2);
        QCOMPARE(QImage(BitmapPath()).pixel(120, 40), QColor(Qt::red).rgb());
        // Exactly one file remains: the second snapshot reuses the same name and does not add a
        // numbered copy or a PNG.
        QCOMPARE(QDir(dir_->filePath("my shots")).entryList(QDir::Files),
                 QStringList{"pass 1.2018.bmp"});
    }

    // A chart shown in the client area puts its title above its plot for the picture, and into
    // the picture's text; a hidden one does not.
    void pictureCarriesTheChartsTitle_data() {
        QTest::addColumn<int>("charts");  // in the client area
        QTest::addColumn<bool>("shown");
        QTest::newRow("a chart") << 1 << true;
        QTest::newRow("a hidden chart") << 1 << false;
        QTest::newRow("no chart") << 0 << true;
    }
    void pictureCarriesTheChartsTitle() {
        QFETCH(int, charts);
        QFETCH(bool, shown);
        okris::InitChannelCatalogue(session_.display);
        // The minute is padded to two digits with '0', so n = 5 gives minute "05"; thirty records
        // give the chart something to plot.
        for (int n = 1; n <= 30; ++n)
            okris::AppendRecord(session_.store, QStringLiteral("2018-09-26 10:%1:00")
                                                    .arg(n, 2, 10, QLatin1Char('0'))
                                                    .toStdString());
        session_.display.chosen_files = {session_.workspace.InputPath};
        okris::DrawChannelChart(session_, 5);
        std::unique_ptr<okris::ChartView> chart;
        if (charts > 0) {
            // Parented to the client area and placed at y 60..179, inside the 300 by 200 area; the
            // unique_ptr deletes it at the end of the test, which also removes it from its parent.
            chart = std::make_unique<okris::ChartView>(&window_->client);
            chart->setGeometry(0, 60, 300, 120);
            chart->render(session_);
            // In the hidden row the chart exists but is not visible, and the expected Title text
            // is then empty.
            chart->setVisible(shown);
        }
        okris::SaveWindowSnapshot(session_, window_->Widgets(), Recording(QString()));

        const QString title = window_->picture2.text(QStringLiteral("Title"));
        // The Title text must be exactly the chart's own title, and only when a visible chart
        // exists; otherwise it must be empty.
        QCOMPARE(title, charts > 0 && shown ? chart->title() : QString());
        if (!title.isEmpty()) {
            QVERIFY2(title.startsWith(QStringLiteral("Battery 1 Volt")), qPrintable(title));
            QVERIFY2(title.contains(QStringLiteral("pass 1.2018.kss")), qPrintable(title));
        }
        // The version is built from data() and size() with an explicit length, so the comparison
        // does not depend on a terminating null.
        QCOMPARE(window_->picture2.text(QStringLiteral("Software")),
                 QStringLiteral("OKRIS Telemetry Decoder ") +
                     QString::fromUtf8(okris::kProgramVersion.data(),
                                       static_cast<qsizetype>(okris::kProgramVersion.size())));
        // Taken away again afterwards.
        if (chart) QVERIFY(chart->findChild<QObject*>(QStringLiteral("chartTitle")) == nullptr);
    }

    void converterOutcomeReachesTheStatusLine_data() {
        // "kill -KILL $$" kills the script's own shell and so gives a crash; "exit 0" without a
        // PNG gives a clean exit that must still count as a failure.
        QTest::addColumn<QString>("script");  // empty: no program at the located path
        QTest::addColumn<bool>("executable");
        QTest::addColumn<QString>("reason");  // empty: converted
        QTest::newRow("png written") << kWritesPng << true << "";
        QTest::newRow("non-zero exit") << "exit 3" << true << "nconvert exited with status 3";
        QTest::newRow("crash") << "kill -KILL $$" << true << "nconvert crashed";
        QTest::newRow("clean exit, no png") << "exit 0" << true << "nconvert wrote no PNG";
        QTest::newRow("not executable") << "exit 0" << false << "nconvert could not be started";
        QTest::newRow("gone") << "" << true << "nconvert could not be started";
    }
    void converterOutcomeReachesTheStatusLine() {
        QFETCH(QString, script);
        QFETCH(bool, executable);
        QFETCH(QString, reason);
        // For an empty script the path points into a "gone" folder that is never created, so the
        // program cannot be started.
        const QString program =
            script.isEmpty() ? dir_->filePath("gone/nconvert") : FakeConverter(script, executable);
        okris::SaveWindowSnapshot(session_, window_->Widgets(), Recording(program));

        const QString expected = reason.isEmpty()
                                     ? PngPath() + " converted and saved"
                                     : PngPath() + " could not be converted: " + reason;
        QTRY_COMPARE_WITH_TIMEOUT(Status(), expected, kConverterTimeoutMs);
        // Exactly two status updates: the "saved" step, then the converter's outcome.
        QCOMPARE(status_shown_, 2);  // "saved", then the outcome
        QCOMPARE(messages_, 0);
        // Recording stores the arguments before process.start, so they are there even when the
        // program could not be started.
        QCOMPARE(started_.last(), BitmapPath());
        // On failure the bitmap is left for the user.
        QCOMPARE(QFile::exists(BitmapPath()), !reason.isEmpty());
    }

    void statusClaimsNothingWhileTheConverterRunsAndASecondSnapshotWaits() {
        okris::SaveWindowSnapshot(session_, window_->Widgets(),
                                  Recording(FakeConverter(kConverterWaitingForInput)));
        // The test relies on the waiting script writing its process id to the .pid file beside the
        // bitmap, which shows that it is running.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(PidPath()).size() > 0, kConverterTimeoutMs);
        QCOMPARE(Status(), BitmapPath() + " saved");

        window_->SetMarker(Qt::red);
        // A second snapshot while the first converter is still alive must be refused; the bitmap
        // keeps its blue marker and the controls stay visible.
        okris::SaveWindowSnapshot(session_, window_->Widgets(), Recording(kConverter));
        QCOMPARE(Status(),
                 QStringLiteral("snapshot not taken: the previous one is still being converted"));
        QCOMPARE(QImage(BitmapPath()).pixel(120, 40), QColor(Qt::blue).rgb());
        QVERIFY(window_->check1->isVisible());
        QVERIFY(window_->command1->isVisible());

        auto* converter = window_->client.findChild<QProcess*>();
        QVERIFY(converter);
        // Closing stdin lets the waiting script finish, so the first conversion can report its
        // result.
        converter->closeWriteChannel();
        QTRY_COMPARE_WITH_TIMEOUT(Status(), PngPath() + " converted and saved",
                                  kConverterTimeoutMs);
        // Its end lets the next snapshot through.
        QTRY_VERIFY_WITH_TIMEOUT(window_->client.findChild<QProcess*>() == nullptr,
                                 kConverterTimeoutMs);
        // With no converter the status reaches "saved" before the call returns, so a plain
        // QCOMPARE is enough here.
        okris::SaveWindowSnapshot(session_, window_->Widgets(), Recording(QString()));
        QCOMPARE(Status(), BitmapPath() + " saved");
        QCOMPARE(QImage(BitmapPath()).pixel(120, 40), QColor(Qt::red).rgb());
    }

    // The session and the callbacks may be gone with the window: nothing may reach them.
    void closingTheWindowStopsTheConverterWithoutReporting() {
        okris::SaveWindowSnapshot(session_, window_->Widgets(),
                                  Recording(FakeConverter(kConverterWaitingForInput)));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(PidPath()).size() > 0, kConverterTimeoutMs);
        // The process id is read so that /proc can be checked before and after the window closes;
        // these checks only work on Linux.
        QFile pid_file(PidPath());
        QVERIFY(pid_file.open(QIODevice::ReadOnly));
        const QString pid = QString::fromLatin1(pid_file.readAll().trimmed());
        QVERIFY(!pid.isEmpty());
        QVERIFY(QFileInfo::exists("/proc/" + pid));
        // Taken before closing, so any status update arriving after the window is gone shows up as
        // a difference.
        const int shown_before = status_shown_;

        // Deleting the window deletes its client area and the QProcess child with it; sending
        // DeferredDelete events and processing events then runs any deleteLater and any queued
        // signal, so a late report would be seen.
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();

        QCOMPARE(status_shown_, shown_before);
        QVERIFY(!QFileInfo::exists("/proc/" + pid));
        // The interrupted conversion must leave the bitmap and must not leave a PNG.
        QVERIFY(QFile::exists(BitmapPath()));
        QVERIFY(!QFile::exists(PngPath()));
    }

    void convertsWithTheRealConverter() {
        QVERIFY2(QFile::exists(kConverter), qPrintable(kConverter));
        okris::SnapshotServices services = Recording(kConverter);
        // Setting the hook to nullptr makes SaveWindowSnapshot use its own starter; the other
        // hooks still record.
        services.start_converter = nullptr;  // the program's own starter
        okris::SaveWindowSnapshot(session_, window_->Widgets(), services);

        const QString png = PngPath();
        QTRY_COMPARE_WITH_TIMEOUT(Status(), png + " converted and saved", kConverterTimeoutMs);
        QCOMPARE(messages_, 0);
        QVERIFY(!QFile::exists(BitmapPath()));
        const QImage result(png);
        QVERIFY(!result.isNull());
        QCOMPARE(result.size(), window_->client.size());
        // The pixel at (2, 2) is plain background and must have alpha 0 in the PNG, while the
        // marker stays opaque blue.
        QCOMPARE(qAlpha(result.pixel(2, 2)), 0);                  // background
        QCOMPARE(result.pixel(120, 40), QColor(Qt::blue).rgb());  // opaque content
        QSet<QRgb> colours;
        for (int y = 0; y < result.height(); ++y) {
            for (int x = 0; x < result.width(); ++x) colours.insert(result.pixel(x, y));
        }
        // At most 256 distinct colours across the whole picture, which a palette image can hold.
        QVERIFY(colours.size() <= 256);
    }

    // Without an input file nothing is grabbed or written: one status update, no converter, an
    // empty folder and a null picture.
    void noInputFileOnlySetsTheStatus() {
        session_.workspace.InputPath.clear();
        okris::SaveWindowSnapshot(session_, window_->Widgets(), Recording(kConverter));
        QCOMPARE(Status(), QStringLiteral("no input file"));
        QCOMPARE(status_shown_, 1);
        QVERIFY(started_.isEmpty());
        QVERIFY(QDir(dir_->filePath("my shots")).isEmpty());
        QVERIFY(window_->picture2.isNull());
    }

    void unsavedBitmapIsReportedAndNothingStarts() {
        // The "missing" folder is never created, so writing the bitmap fails; the path in the
        // status keeps the slash given here.
        session_.workspace.ImagePath = dir_->filePath("missing/").toStdString();
        okris::SaveWindowSnapshot(session_, window_->Widgets(), Recording(kConverter));
        QCOMPARE(Status(), dir_->filePath("missing/pass 1.2018.bmp") + " could not be saved");
        QVERIFY(started_.isEmpty());
        QCOMPARE(messages_, 0);
        QVERIFY(window_->check1->isVisible());
        QVERIFY(window_->command1->isVisible());
    }

    void locatesTheConverterInTheHelperFolderThenBesideThenOnPath_data() {
        QTest::addColumn<bool>("in_helper_folder");
        QTest::addColumn<bool>("beside");
        QTest::addColumn<bool>("beside_executable");
        QTest::addColumn<bool>("on_path");
        QTest::addColumn<QString>("expected");  // "helper": the installed helpers' folder
        // The rows set up the priority: the helper folder first, then a copy beside the program
        // only if it is executable, then PATH, and otherwise an empty string.
        QTest::newRow("helper folder wins") << true << true << true << true << "helper";
        QTest::newRow("beside wins over path") << false << true << true << true << "own/nconvert";
        QTest::newRow("path") << false << false << false << true << "path/nconvert";
        QTest::newRow("beside but not executable")
            << false << true << false << true << "path/nconvert";
        QTest::newRow("nowhere") << false << false << false << false << "";
    }
    void locatesTheConverterInTheHelperFolderThenBesideThenOnPath() {
        QFETCH(bool, in_helper_folder);
        QFETCH(bool, beside);
        QFETCH(bool, beside_executable);
        QFETCH(bool, on_path);
        QFETCH(QString, expected);
        const QDir root(dir_->path());
        // The installed layout: <prefix>/bin beside <prefix>/libexec/okris.
        const QString helper_folder = QDir::cleanPath(
            root.filePath("own/" + QString::fromUtf8(okris::kHelperFolderFromPrograms.data(),
                                                     okris::kHelperFolderFromPrograms.size())));
        QVERIFY(root.mkpath("own") && root.mkpath("path") && root.mkpath(helper_folder));
        using okris::testing::WriteFakeConverter;
        if (in_helper_folder)
            QVERIFY(!WriteFakeConverter(helper_folder + "/nconvert", {}).isEmpty());
        if (beside)
            QVERIFY(!WriteFakeConverter(root.filePath("own/nconvert"), {}, beside_executable)
                         .isEmpty());
        if (on_path) QVERIFY(!WriteFakeConverter(root.filePath("path/nconvert"), {}).isEmpty());
        // PATH is narrowed to the test's own "path" folder for the single LocateConverter call and
        // restored before QCOMPARE, so a failed comparison does not leave it changed.
        const QByteArray saved_path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(root.filePath("path")));
        const QString found = okris::LocateConverter(root.filePath("own"));
        qputenv("PATH", saved_path);
        const QString wanted = expected == "helper" ? helper_folder + "/nconvert"
                               : expected.isEmpty() ? QString()
                                                    : root.filePath(expected);
        QCOMPARE(found, wanted);
    }

  private:
    // Each hook is replaced: status calls and missing-converter messages only increase counters,
    // the locator returns the given path (empty means not found), and the starter records the
    // arguments before starting the real process, so the fake scripts really run.
    okris::SnapshotServices Recording(const QString& converter) {
        okris::SnapshotServices services;
        services.show_status = [this] { ++status_shown_; };
        // Captured by value, so the lambda does not depend on the caller's string after this
        // function returns.
        services.locate_converter = [converter] { return converter; };
        services.start_converter = [this](QProcess& process, const QString& program,
                                          const QStringList& arguments) {
            started_ = arguments;
            process.start(program, arguments);
        };
        services.show_converter_not_found = [this](QWidget*) { ++messages_; };
        return services;
    }

    QString BitmapPath() const { return dir_->filePath("my shots/pass 1.2018.bmp"); }
    QString PngPath() const { return dir_->filePath("my shots/pass 1.2018.png"); }
    QString PidPath() const { return dir_->filePath("my shots/pass 1.2018.pid"); }

    QString FakeConverter(const QString& script, bool executable = true) const {
        return okris::testing::WriteFakeConverter(dir_->filePath("nconvert"), script, executable);
    }
    // The text comes from the session's status line; show_status only counts how many times it was
    // called.
    QString Status() const { return QString::fromStdString(session_.display.status_line); }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<TestWindow> window_;
    okris::Session session_;
    int status_shown_ = 0;
    int messages_ = 0;
    QStringList started_;
};

OKRIS_UI_TEST_MAIN(SnapshotTest)

#include "test_snapshot.moc"
