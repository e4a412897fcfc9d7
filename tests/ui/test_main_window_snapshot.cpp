// Command1 on the real window: the picture, the status line and the converter.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "ui/main_window.h"
#include "ui_test_support.h"

using namespace okris;

namespace {

const QString kConverter = QStringLiteral(OKRIS_BIN_DIR "/nconvert");

QImage Region(const QImage& image, const QWidget* control, const QWidget* client) {
    return image.copy(QRect(control->mapTo(client, QPoint(0, 0)), control->size()))
        .convertToFormat(QImage::Format_RGB32);
}

}  // namespace

class MainWindowSnapshotTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        QVERIFY(QDir(dir_->path()).mkdir("shot folder"));
        messages_ = 0;
    }
    void cleanup() { window_.reset(); }

    void commandOneLeavesItselfAndCheckOneOutOfThePicture() {
        SnapshotServices services;
        services.locate_converter = [] { return QString(); };
        services.show_converter_not_found = [this](QWidget* parent) {
            ++messages_;
            QCOMPARE(parent, static_cast<QWidget*>(window_.get()));
            controls_visible_at_message_ = check1_->isVisible() && command1_->isVisible();
        };
        OpenWindow(std::move(services));
        QWidget* client = window_->ClientArea();
        const QImage with_controls = window_->RenderClientArea();

        QTest::mouseClick(command1_, Qt::LeftButton);

        const QImage bitmap(BitmapPath());
        QVERIFY(!bitmap.isNull());
        QCOMPARE(bitmap.size(), client->size());
        QCOMPARE(messages_, 1);
        QVERIFY(controls_visible_at_message_);
        QVERIFY(check1_->isVisible());
        QVERIFY(command1_->isVisible());
        QCOMPARE(text4_->text(), BitmapPath() + " saved");

        check1_->hide();
        command1_->hide();
        const QImage without_controls = window_->RenderClientArea();
        check1_->show();
        command1_->show();
        for (QWidget* control :
             {static_cast<QWidget*>(check1_), static_cast<QWidget*>(command1_)}) {
            QCOMPARE(Region(bitmap, control, client), Region(without_controls, control, client));
            QVERIFY(Region(bitmap, control, client) != Region(with_controls, control, client));
        }
    }

    void commandOneEndsWithThePngFromTheConverter() {
        SnapshotServices services;
        services.locate_converter = [] { return kConverter; };
        // Run to the end, so the files can be checked without waiting on a clock.
        services.start_converter = [](const QString& program, const QStringList& arguments) {
            return QProcess::execute(program, arguments) == 0;
        };
        services.show_converter_not_found = [this](QWidget*) { ++messages_; };
        OpenWindow(std::move(services));

        command1_->click();

        const QString png = dir_->filePath("shot folder/pass 1.2018.png");
        QCOMPARE(messages_, 0);
        QCOMPARE(text4_->text(), png + " converted and saved");
        QVERIFY(!QFile::exists(BitmapPath()));
        const QImage picture(png);
        QCOMPARE(picture.size(), window_->ClientArea()->size());
        // Where the hidden button was, the window's grey shows, and the grey is transparent.
        const QPoint button_centre =
            command1_->mapTo(window_->ClientArea(), command1_->rect().center());
        QCOMPARE(qAlpha(picture.pixel(button_centre)), 0);
    }

    void commandOneWithoutInputFileOnlySaysSo() {
        SnapshotServices services;
        services.show_converter_not_found = [this](QWidget*) { ++messages_; };
        OpenWindow(std::move(services));
        window_->session().workspace.InputPath.clear();

        command1_->click();

        QCOMPARE(text4_->text(), QStringLiteral("no input file"));
        QVERIFY(QDir(dir_->filePath("shot folder")).isEmpty());
        QCOMPARE(messages_, 0);
    }

  private:
    void OpenWindow(SnapshotServices services) {
        MainWindowSetup setup;
        setup.program_folder = dir_->path().toStdString();  // no conf.ini there
        setup.snapshot = std::move(services);
        window_ = std::make_unique<MainWindow>(std::move(setup));
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        check1_ = window_->findChild<QCheckBox*>("Check1");
        command1_ = window_->findChild<QPushButton*>("Command1");
        text4_ = window_->findChild<QLineEdit*>("Text4");
        QVERIFY(check1_ && command1_ && text4_);
        QVERIFY(command1_->isVisible());
        Session& session = window_->session();
        session.workspace.InputPath = "/captures/pass 1.2018.kss";
        session.workspace.ImagePath = dir_->filePath("shot folder").toStdString() + "/";
    }

    QString BitmapPath() const { return dir_->filePath("shot folder/pass 1.2018.bmp"); }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<MainWindow> window_;
    QCheckBox* check1_ = nullptr;
    QPushButton* command1_ = nullptr;
    QLineEdit* text4_ = nullptr;
    int messages_ = 0;
    bool controls_visible_at_message_ = false;
};

OKRIS_UI_TEST_MAIN(MainWindowSnapshotTest)

#include "test_main_window_snapshot.moc"
