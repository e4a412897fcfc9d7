// An installed program's folders: conf.ini from the user's configuration, pictures and captures in
// the user's pictures and documents folders, never beside the program.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "platform/startup_folders.h"
#include "ui_test_support.h"

using namespace okris;
using namespace okris::testing;

namespace {

QString FromPath(const std::filesystem::path& path) {
    // decodeName turns the native path bytes back into a QString, so the result can be compared
    // with QTemporaryDir's paths.
    return QFile::decodeName(path.c_str());
}

// Sets an environment variable for one scope; an empty value unsets it.
class ScopedEnv {
  public:
    // The old value is saved before any change; had_ tells an unset variable from one set to an
    // empty value, so the destructor can restore whichever state there was.
    ScopedEnv(const char* name, const QString& value) : name_(name), saved_(qgetenv(name)) {
        had_ = qEnvironmentVariableIsSet(name);
        // An empty value unsets the variable, which is how the "without XDG_CONFIG_HOME" row
        // removes it.
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
    }
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, saved_);
        else
            qunsetenv(name_);
    }

  private:
    // Only the pointer is stored, so the name must outlive the object; the callers pass string
    // literals.
    const char* name_;
    QByteArray saved_;
    bool had_ = false;
};

}  // namespace

class StartupFoldersTest : public QObject {
    Q_OBJECT

  private slots:
    void findsTheUsersConfIniAndFolders_data() {
        QTest::addColumn<bool>("xdg_config_home_set");
        QTest::addColumn<QByteArray>("user_dirs");  // user-dirs.dirs in the configuration folder
        QTest::addColumn<QString>("config_file");   // below the temporary root
        QTest::addColumn<QString>("pictures_folder");
        QTest::addColumn<QString>("documents_folder");
        QTest::newRow("XDG_CONFIG_HOME") << true << QByteArray() << "config/okris/conf.ini"
                                         << "home/Pictures/OKRIS"
                                         << "home/Documents/OKRIS";
        QTest::newRow("~/.config without XDG_CONFIG_HOME")
            << false << QByteArray() << "home/.config/okris/conf.ini"
            << "home/Pictures/OKRIS"
            << "home/Documents/OKRIS";
        QTest::newRow("folders from user-dirs.dirs")
            << true
            << QByteArray(
                   "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
                   "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n")
            << "config/okris/conf.ini"
            << "home/Bilder/OKRIS"
            << "home/Dokumente/OKRIS";
    }
    void findsTheUsersConfIniAndFolders() {
        QFETCH(bool, xdg_config_home_set);
        QFETCH(QByteArray, user_dirs);
        QFETCH(QString, config_file);
        QFETCH(QString, pictures_folder);
        QFETCH(QString, documents_folder);
        QTemporaryDir root;
        // The layout under the temporary root: a home with .config, a separate config folder for
        // XDG_CONFIG_HOME, and a bin folder standing in for the program's folder.
        QVERIFY(QDir(root.path()).mkpath("home/.config") && QDir(root.path()).mkpath("config") &&
                QDir(root.path()).mkpath("bin"));
        // user-dirs.dirs is written into whichever configuration folder is in effect for the row,
        // so the German folder names come into play only through that file.
        const QString config_home = root.filePath(xdg_config_home_set ? "config" : "home/.config");
        if (!user_dirs.isEmpty())
            QVERIFY(!WriteFile(config_home + "/user-dirs.dirs", user_dirs).isEmpty());
        // Both variables point into the temporary root for the FindStartupFolders call; at the end
        // of the scope they are restored in reverse order.
        const ScopedEnv home("HOME", root.filePath("home"));
        const ScopedEnv config("XDG_CONFIG_HOME",
                               xdg_config_home_set ? root.filePath("config") : QString());

        // The pictures and documents folders get an OKRIS subfolder, and conf.ini is looked up
        // under the configuration folder's okris subfolder.
        const StartupFolders folders = FindStartupFolders(root.filePath("bin"));

        QCOMPARE(FromPath(folders.program_folder), root.filePath("bin"));
        QCOMPARE(FromPath(folders.user_config_file), root.filePath(config_file));
        QCOMPARE(FromPath(folders.pictures_folder), root.filePath(pictures_folder));
        QCOMPARE(FromPath(folders.documents_folder), root.filePath(documents_folder));
        QCOMPARE(FromPath(folders.home_folder), root.filePath("home"));
    }

    // The program's folder is writable here, as /usr/bin is for root: without conf.ini beside it
    // the copy is installed all the same, and the snapshot goes to the pictures folder.
    void installedCopySnapshotMakesThePicturesFolder() {
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath("bin"));
        StartupFolders folders;
        folders.program_folder = QFile::encodeName(root.filePath("bin")).toStdString();
        // The pictures folder is only named here; it must not exist before the snapshot.
        folders.pictures_folder = QFile::encodeName(root.filePath("Pictures/OKRIS")).toStdString();
        MainWindowSetup setup;
        setup.startup_folders = folders;
        // Records its arguments and writes the PNG, as the real converter would.
        const QString png = root.filePath("Pictures/OKRIS/pass1.png");
        const QString converter = okris::testing::WriteFakeConverter(
            root.filePath("nconvert"), QStringLiteral("printf '%s\\n' \"$@\" > '%1'; : > '%2'")
                                           .arg(root.filePath("arguments"), png));
        QVERIFY(!converter.isEmpty());
        setup.snapshot.locate_converter = [converter] { return converter; };
        MainWindow window(std::move(setup));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString capture =
            WriteFile(root.filePath("pass1.kss"), CaptureBytes(NumberedBeacons(2)));
        QVERIFY(OpenAndWait(window, {Utf8(capture)}));
        // Opening a capture must not create the pictures folder; only the snapshot does.
        QVERIFY(!QDir(root.filePath("Pictures")).exists());

        Find<QPushButton>(&window, "Command1")->click();

        const QString bitmap = root.filePath("Pictures/OKRIS/pass1.bmp");
        QVERIFY(QFileInfo(bitmap).isFile());
        // The long timeout leaves room for the window to finish reading the capture and for the
        // script to run.
        QTRY_COMPARE_WITH_TIMEOUT(StatusText(&window), png + " converted and saved", 30000);
        QFile arguments(root.filePath("arguments"));
        QVERIFY(arguments.open(QIODevice::ReadOnly));
        // The last argument written by the script must be the bitmap, placed inside the pictures
        // folder that the snapshot created.
        QCOMPARE(QString::fromUtf8(arguments.readAll()).split('\n', Qt::SkipEmptyParts).last(),
                 bitmap);
    }
};

OKRIS_UI_TEST_MAIN(StartupFoldersTest)

#include "test_startup_folders.moc"
