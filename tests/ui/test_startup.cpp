// Start-up: the state the window opens in, and conf.ini beside the program.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>

#include "ui_test_support.h"

using namespace okris;
using namespace okris::testing;

class StartupTest : public QObject {
    Q_OBJECT

  private slots:
    void confIni_data() {
        // An empty value means no conf.ini is written, so the defaults apply.
        QTest::addColumn<QByteArray>("conf_ini");  // empty: no file at all
        // "@" stands for the temporary folder followed by "/", which is known only once the test
        // runs.
        QTest::addColumn<QString>("image_path");   // "@": the program folder and "/"
        QTest::addColumn<bool>("button_visible");
        QTest::newRow("no conf.ini") << QByteArray() << "@" << true;
        // The key is matched without regard to case and blanks around "=" are allowed; only a yes
        // value keeps the button, and as the next rows show, "NO" and even "Y" hide it.
        QTest::newRow("lower case with blanks")
            << QByteArray("screenshot = yes\r\n") << "@" << true;
        QTest::newRow("SCREENSHOT=NO") << QByteArray("SCREENSHOT=NO\r\n") << "@" << false;
        QTest::newRow("SCREENSHOT = Y") << QByteArray("SCREENSHOT = Y\n") << "@" << false;
        // The folder keeps its case and loses the blank before the line end.
        QTest::newRow("image folder keeps its case")
            << QByteArray("image_path = /home/Ham/Pics/ \r\n") << "/home/Ham/Pics/" << true;
        // A line starting with "#" and a section header are ignored, and the later SCREENSHOT line
        // decides.
        QTest::newRow("comment and section, later lines apply")
            << QByteArray("#SCREENSHOT=YES\r\n[General]\r\nSCREENSHOT=NO\r\n") << "@" << false;
    }
    void confIni() {
        QFETCH(QByteArray, conf_ini);
        QFETCH(QString, image_path);
        QFETCH(bool, button_visible);
        QTemporaryDir folder;
        if (!conf_ini.isEmpty())
            QVERIFY(!WriteFile(folder.filePath("conf.ini"), conf_ini).isEmpty());

        // conf.ini is read from the folder given to SetupIn, which is why the file is written into
        // the temporary folder first.
        MainWindow window(SetupIn(folder.path()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString expected = image_path == "@" ? folder.path() + "/" : image_path;
        QCOMPARE(QString::fromStdString(window.session().workspace.ImagePath), expected);
        QCOMPARE(Find<QPushButton>(&window, "Command1")->isVisible(), button_visible);
    }

    void opensWithNothingSelected() {
        QTemporaryDir folder;
        MainWindow window(SetupIn(folder.path()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(Find<QTabWidget>(&window, "SSTab1")->currentIndex(), 0);
        for (int i = 0; i < kChannelCount; ++i) {
            QVERIFY(!Find<QRadioButton>(&window, Indexed("Option1", i))->isChecked());
            auto* box = Find<QLineEdit>(&window, Indexed("Text1", i));
            QVERIFY(box->text().isEmpty());
            // Empty channel boxes start with a grey base of 240, 240, 240.
            QCOMPARE(box->palette().color(QPalette::Base), QColor(240, 240, 240));
        }
        QCOMPARE(Find<QLabel>(&window, "Label4")->text(), QStringLiteral("HSKP PWR 1 Timestamp:"));
        QCOMPARE(Find<QLabel>(&window, "Label7")->text(),
                 QStringLiteral("ACB PC Data 1 Timestamp: "));
        QVERIFY(Find<QLabel>(&window, "Label3")->text().isEmpty());
        QVERIFY(Find<QLineEdit>(&window, "Text2")->text().isEmpty());
        auto* scroll = Find<QScrollBar>(&window, "HScroll1");
        QCOMPARE(scroll->value(), 1);
        QCOMPARE(scroll->minimum(), 1);
        // Minimum, maximum and value are all 1 until a file has been read.
        QCOMPARE(scroll->maximum(), 1);  // nothing to step to before a file is read
        QVERIFY(Find<QCheckBox>(&window, "Check1")->isChecked());
        // Keyboard focus starts in Text2.
        QCOMPARE(QApplication::focusWidget(), Find<QWidget>(&window, "Text2"));
        QCOMPARE(window.session().workspace.SelectedChannel, 0);
    }
};

OKRIS_UI_TEST_MAIN(StartupTest)
#include "test_startup.moc"
