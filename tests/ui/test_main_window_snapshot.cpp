// Command1 on the real window: the picture, the status line and the converter.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <string>

#include "ui/main_window.h"
#include "ui_test_support.h"

using namespace okris;

namespace {

// The real converter, found by path in the build's binary folder rather than by the window's own
// search.
const QString kConverter = QStringLiteral(OKRIS_BIN_DIR "/nconvert");
using testing::kConverterTimeoutMs;
using testing::StatusText;

// Cuts out the rectangle that `control` covers, mapped into `client` coordinates, and converts it
// to RGB32. Images loaded from disk and images rendered in memory can then be compared pixel for
// pixel with == and !=, whatever format each was stored in.
QImage Region(const QImage& image, const QWidget* control, const QWidget* client) {
    return image.copy(QRect(control->mapTo(client, QPoint(0, 0)), control->size()))
        .convertToFormat(QImage::Format_RGB32);
}

}  // namespace

// Checks Command1's snapshot. The controls it hides stay out of the saved picture and are visible
// again afterwards. The status line reports the outcome. The external converter runs without
// blocking the window and is stopped when the window goes away.
class MainWindowSnapshotTest : public QObject {
    Q_OBJECT

  private slots:
    // The folder name contains a space, so every path built from it also checks that names with
    // spaces work. Each test builds its own window through OpenWindow, because each test needs
    // different SnapshotServices.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        QVERIFY(QDir(dir_->path()).mkdir("shot folder"));
        messages_ = 0;
    }
    // The window goes before the next init replaces dir_. A converter started by the window is
    // therefore handled while its folder still exists.
    void cleanup() { window_.reset(); }

    // With no converter found, the not-found callback records whether Check1 and Command1 are
    // visible at the moment the message appears. The test expects them visible, so the message
    // comes only after the controls are shown again.
    void commandOneLeavesItselfAndCheckOneOutOfThePicture() {
        SnapshotServices services;
        services.locate_converter = [] { return QString(); };
        services.show_converter_not_found = [this](QWidget* parent) {
            ++messages_;
            QCOMPARE(parent, static_cast<QWidget*>(window_.get()));
            controls_visible_at_message_ =
                chart_style_box_->isVisible() && snapshot_button_->isVisible();
        };
        OpenWindow(std::move(services));
        QWidget* client = window_->ClientArea();
        // Rendered before the click, with both controls on screen, as the reference the bitmap
        // must differ from.
        const QImage with_controls = window_->RenderClientArea();

        QTest::mouseClick(snapshot_button_, Qt::LeftButton);

        // The bitmap is named after the input: "/captures/pass 1.2018.kss" becomes "pass
        // 1.2018.bmp" in ImagePath.
        const QImage bitmap(BitmapPath());
        QVERIFY(!bitmap.isNull());
        QCOMPARE(bitmap.size(), client->size());
        QCOMPARE(messages_, 1);
        QVERIFY(controls_visible_at_message_);
        QVERIFY(chart_style_box_->isVisible());
        QVERIFY(snapshot_button_->isVisible());
        // Even with no converter, the bitmap counts as saved and the status line says so.
        QCOMPARE(StatusText(window_.get()), BitmapPath() + " saved");

        // The controls are hidden only long enough to render the reference without them. Showing
        // them again keeps later checks and the next test's state as they were.
        chart_style_box_->hide();
        snapshot_button_->hide();
        const QImage without_controls = window_->RenderClientArea();
        chart_style_box_->show();
        snapshot_button_->show();
        for (QWidget* control :
             {static_cast<QWidget*>(chart_style_box_), static_cast<QWidget*>(snapshot_button_)}) {
            // Inside each control's rectangle, the bitmap must equal the hidden-controls render
            // and differ from the visible one. If the area merely matched, that could mean nothing
            // was drawn there at all.
            QCOMPARE(Region(bitmap, control, client), Region(without_controls, control, client));
            QVERIFY(Region(bitmap, control, client) != Region(with_controls, control, client));
        }
    }

    // The "T" box beside Check1 leaves the picture with it and is back afterwards.
    void commandOneLeavesTheAxisBoxOutToo() {
        SnapshotServices services;
        services.locate_converter = [] { return QString(); };
        // Only counts messages; this test is about Check2 alone.
        services.show_converter_not_found = [this](QWidget*) { ++messages_; };
        OpenWindow(std::move(services));
        QWidget* client = window_->ClientArea();
        auto* axis_box = window_->findChild<QCheckBox*>("Check2");
        QVERIFY(axis_box && axis_box->isVisible());
        const QImage with_box = window_->RenderClientArea();

        QTest::mouseClick(snapshot_button_, Qt::LeftButton);

        const QImage bitmap(BitmapPath());
        QVERIFY(!bitmap.isNull());
        QVERIFY(axis_box->isVisible());
        axis_box->hide();
        const QImage without_box = window_->RenderClientArea();
        axis_box->show();
        QCOMPARE(Region(bitmap, axis_box, client), Region(without_box, axis_box, client));
        QVERIFY(Region(bitmap, axis_box, client) != Region(with_box, axis_box, client));
    }

    // With the real converter, the window reports the bitmap at once, and later reports the PNG
    // once the converter finishes.
    void commandOneEndsWithThePngFromTheConverter() {
        SnapshotServices services;
        services.locate_converter = [] { return kConverter; };
        services.show_converter_not_found = [this](QWidget*) { ++messages_; };
        OpenWindow(std::move(services));

        snapshot_button_->click();

        const QString png = dir_->filePath("shot folder/pass 1.2018.png");
        QCOMPARE(StatusText(window_.get()), BitmapPath() + " saved");  // the window did not wait
        // Polls the event loop until the asynchronous conversion reports, or until
        // kConverterTimeoutMs runs out.
        QTRY_COMPARE_WITH_TIMEOUT(StatusText(window_.get()), png + " converted and saved",
                                  kConverterTimeoutMs);
        QCOMPARE(messages_, 0);
        // After a successful conversion, the intermediate bitmap is removed.
        QVERIFY(!QFile::exists(BitmapPath()));
        const QImage picture(png);
        QCOMPARE(picture.size(), window_->ClientArea()->size());
        // Where the hidden button was, the window's grey shows, and the grey is transparent.
        const QPoint button_centre =
            snapshot_button_->mapTo(window_->ClientArea(), snapshot_button_->rect().center());
        // The grey behind the hidden button became fully transparent (alpha 0) in the PNG.
        QCOMPARE(qAlpha(picture.pixel(button_centre)), 0);
    }

    void commandOneReportsAFailedConversionAndKeepsTheBitmap() {
        SnapshotServices services;
        // The fake converter's script is just "exit 2". The status line is expected to pass that
        // exit status on.
        const QString fake = testing::WriteFakeConverter(dir_->filePath("nconvert"), "exit 2");
        services.locate_converter = [fake] { return fake; };
        OpenWindow(std::move(services));

        snapshot_button_->click();

        QTRY_COMPARE_WITH_TIMEOUT(StatusText(window_.get()),
                                  dir_->filePath("shot folder/pass 1.2018.png") +
                                      " could not be converted: nconvert exited with status 2",
                                  kConverterTimeoutMs);
        // A failed conversion leaves the bitmap as the only picture.
        QVERIFY(QFile::exists(BitmapPath()));
    }

    void windowClosedWhileTheConverterRunsStopsIt() {
        SnapshotServices services;
        // The fake converter writes its process id to "<name>.pid" beside the bitmap, then waits.
        // The pid is used to look up /proc/<pid>, which only exists on Linux.
        const QString fake = testing::WriteFakeConverter(dir_->filePath("nconvert"),
                                                         testing::kConverterWaitingForInput);
        services.locate_converter = [fake] { return fake; };
        OpenWindow(std::move(services));
        snapshot_button_->click();
        QFile pid_file(dir_->filePath("shot folder/pass 1.2018.pid"));
        // Polls until the pid has been written, not just until the file exists, so a file that is
        // still empty is never read.
        QTRY_VERIFY_WITH_TIMEOUT(pid_file.size() > 0, kConverterTimeoutMs);
        QVERIFY(pid_file.open(QIODevice::ReadOnly));
        const QString process = "/proc/" + QString::fromLatin1(pid_file.readAll().trimmed());
        QVERIFY(QFileInfo::exists(process));

        window_->close();
        window_.reset();
        // Runs pending deleteLater calls, so objects the window scheduled for deletion are
        // destroyed before the process check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();

        QVERIFY(!QFileInfo::exists(process));
        QVERIFY(QFile::exists(BitmapPath()));
    }

    // Hiding a focused S handed the focus to the status line, which selected its text, so every
    // snapshot showed the status highlighted.
    void snapshotShowsNoSelectionAndLeavesTheFocusWhereItWas_data() {
        // Two ways to start the snapshot: a mouse click, which moves focus to S, or click(), which
        // leaves focus on the scroll bar.
        QTest::addColumn<bool>("mouse_on_s");
        QTest::newRow("S clicked with the mouse, so S has the focus") << true;
        QTest::newRow("S clicked while the scroll bar has the focus") << false;
    }
    void snapshotShowsNoSelectionAndLeavesTheFocusWhereItWas() {
        QFETCH(bool, mouse_on_s);
        SnapshotServices services;
        // Leaves the bitmap in place for the check.
        const QString fake = testing::WriteFakeConverter(dir_->filePath("nconvert"), "exit 0");
        services.locate_converter = [fake] { return fake; };
        OpenWindow(std::move(services));
        // The window must be active for a focus widget to exist and for the focus checks to mean
        // anything.
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        auto* hscroll1 = window_->findChild<QWidget*>("HScroll1");
        QVERIFY(hscroll1);
        // Puts text in the status line, so that a wrong focus change would have something to
        // select.
        ShowStatus("ready");
        QWidget* client = window_->ClientArea();

        QWidget* expected_focus = mouse_on_s ? static_cast<QWidget*>(snapshot_button_) : hscroll1;
        if (mouse_on_s) {
            QTest::mouseClick(snapshot_button_, Qt::LeftButton);
        } else {
            // TabFocusReason focus works like tabbing to the widget. click() then fires the button
            // without moving focus.
            hscroll1->setFocus(Qt::TabFocusReason);
            snapshot_button_->click();
        }
        // The script exits 0 without writing a PNG. The run ends with the failure report, and the
        // bitmap is left to inspect.
        QTRY_VERIFY_WITH_TIMEOUT(StatusText(window_.get()).contains("could not be converted"),
                                 kConverterTimeoutMs);

        const QImage bitmap(BitmapPath());
        QVERIFY(!bitmap.isNull());
        const QImage status_in_picture = Region(bitmap, status_line_, client);
        // Both the Active and the Inactive highlight colours are checked. A selection drawn in
        // either state, however the focus stood at capture time, is then caught.
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            const QRgb highlight = status_line_->palette().color(group, QPalette::Highlight).rgb();
            for (int y = 0; y < status_in_picture.height(); ++y) {
                for (int x = 0; x < status_in_picture.width(); ++x)
                    QVERIFY2(status_in_picture.pixel(x, y) != highlight, "status text selected");
            }
        }
        // The status line as it was when the picture was taken, drawn again unfocused.
        ShowStatus("ready");
        // The status line is re-rendered with the same text and no focus. The captured region must
        // match it exactly, not merely lack the highlight colour.
        QCOMPARE(status_in_picture, Region(window_->RenderClientArea(), status_line_, client));
        QCOMPARE(QApplication::focusWidget(), expected_focus);
        QVERIFY(!status_line_->hasSelectedText());
    }

    // With an empty InputPath, only "no input file" appears. No file is written to the folder and
    // no converter message is shown.
    void commandOneWithoutInputFileOnlySaysSo() {
        SnapshotServices services;
        services.show_converter_not_found = [this](QWidget*) { ++messages_; };
        OpenWindow(std::move(services));
        window_->session().workspace.InputPath.clear();

        snapshot_button_->click();

        QCOMPARE(StatusText(window_.get()), QStringLiteral("no input file"));
        QVERIFY(QDir(dir_->filePath("shot folder")).isEmpty());
        QCOMPARE(messages_, 0);
    }

  private:
    // No conf.ini exists in program_folder, so the window starts from its defaults. ImagePath ends
    // with "/", and the bitmap's name is appended straight after it.
    void OpenWindow(SnapshotServices services) {
        MainWindowSetup setup;
        setup.program_folder = dir_->path().toStdString();  // no conf.ini there
        setup.snapshot = std::move(services);
        window_ = std::make_unique<MainWindow>(std::move(setup));
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        chart_style_box_ = window_->findChild<QCheckBox*>("Check1");
        snapshot_button_ = window_->findChild<QPushButton*>("Command1");
        status_line_ = window_->findChild<QLineEdit*>("Text4");
        QVERIFY(chart_style_box_ && snapshot_button_ && status_line_);
        QVERIFY(snapshot_button_->isVisible());
        Session& session = window_->session();
        session.workspace.InputPath = "/captures/pass 1.2018.kss";
        session.workspace.ImagePath = dir_->filePath("shot folder").toStdString() + "/";
    }

    // Sets the status in the session's display state, then has the window push that state to its
    // widgets. The check confirms the status line really shows it.
    void ShowStatus(const std::string& text) {
        window_->session().display.status_line = text;
        window_->ShowDisplayState();
        QCOMPARE(StatusText(window_.get()), QString::fromStdString(text));
    }

    QString BitmapPath() const { return dir_->filePath("shot folder/pass 1.2018.bmp"); }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<MainWindow> window_;
    QCheckBox* chart_style_box_ = nullptr;
    QPushButton* snapshot_button_ = nullptr;
    QLineEdit* status_line_ = nullptr;
    // Counts calls to show_converter_not_found.
    int messages_ = 0;
    // Set inside the not-found callback: whether both controls were visible when the message was
    // shown.
    bool controls_visible_at_message_ = false;
};

OKRIS_UI_TEST_MAIN(MainWindowSnapshotTest)

#include "test_main_window_snapshot.moc"
