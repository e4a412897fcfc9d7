// The window and okris-cli take the decimal separator from the same place: for a locale named in
// the environment both write the same table, whether or not the machine has that locale.
#include <QLocale>
#include <QProcess>
#include <QProcessEnvironment>

#include "platform/decimal_separator.h"
#include "ui_test_support.h"

using namespace okris;
using namespace okris::testing;

namespace {

// Set in the child that plays the window: the capture it opens; the table lands beside it.
constexpr char kWindowExportVariable[] = "OKRIS_TEST_WINDOW_EXPORT";

// The window's own path: start-up, File > Open Kiss File on one capture, Write CSV File.
int RunWindowExport(const QString& capture) {
    QTemporaryDir program_folder;
    MainWindow window(SetupIn(program_folder.path()));
    if (!OpenAndWait(window, {QFile::encodeName(capture).toStdString()})) return 2;
    window.WriteChannelTableCommand();
    return QString::fromStdString(window.session().display.status_line).endsWith("has been written")
               ? 0
               : 1;
}

// The environment of the tests with only LC_ALL naming the locale.
QProcessEnvironment LocaleEnvironment(const QString& locale) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) env.remove(QLatin1String(name));
    env.insert(QStringLiteral("LC_ALL"), locale);
    return env;
}

// Empty when the program ran and exited 0, else what went wrong and its standard error.
QByteArray Run(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    if (!process.waitForFinished(120000)) return "did not finish: " + program.toUtf8();
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) return {};
    return program.toUtf8() + " failed: " + process.readAllStandardError();
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class DecimalSeparatorTest : public QObject {
    Q_OBJECT

  private slots:
    void separatorOfNamedLocales_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QChar>("separator");
        QTest::newRow("C") << "C" << QChar('.');
        QTest::newRow("German") << "de_DE.UTF-8" << QChar(',');
        QTest::newRow("Swiss German") << "de_CH" << QChar('.');
        QTest::newRow("Brazilian") << "pt_BR" << QChar(',');
        QTest::newRow("unknown name") << "xx_YY" << QChar('.');
        // An Arabic decimal separator does not fit the one-byte texts.
        QTest::newRow("Egyptian Arabic") << "ar_EG" << QChar('.');
    }
    void separatorOfNamedLocales() {
        QFETCH(QString, locale);
        QFETCH(QChar, separator);
        QCOMPARE(QChar(DecimalSeparatorOf(QLocale(locale))), separator);
    }

    void windowAndCliWriteTheSameTable_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QChar>("separator");
        QTest::newRow("C") << "C" << QChar('.');
        QTest::newRow("de_DE.UTF-8") << "de_DE.UTF-8" << QChar(',');
        QTest::newRow("fr_CH") << "fr_CH" << QChar(',');
        QTest::newRow("de_CH") << "de_CH" << QChar('.');
        QTest::newRow("en_US") << "en_US" << QChar('.');
        QTest::newRow("pt_BR") << "pt_BR" << QChar(',');
        // Where a table of languages guessed wrong.
        QTest::newRow("en_ZA") << "en_ZA" << QChar(',');
        QTest::newRow("es_PE") << "es_PE" << QChar('.');
    }
    void windowAndCliWriteTheSameTable() {
        QFETCH(QString, locale);
        QFETCH(QChar, separator);
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkpath("window"));
        QVERIFY(QDir(folder.path()).mkpath("cli"));
        const QString sample = QStringLiteral(OKRIS_SOURCE_DIR "/samples/sample.kss");
        QVERIFY(QFile::copy(sample, folder.filePath("window/sample.kss")));
        QVERIFY(QFile::copy(sample, folder.filePath("cli/sample.kss")));

        QProcessEnvironment window_env = LocaleEnvironment(locale);
        window_env.insert(QLatin1String(kWindowExportVariable),
                          folder.filePath("window/sample.kss"));
        window_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const QByteArray window_error =
            Run(QCoreApplication::applicationFilePath(), {}, window_env);
        QVERIFY2(window_error.isEmpty(), window_error.constData());
        const QByteArray cli_error =
            Run(QStringLiteral(OKRIS_BIN_DIR "/okris-cli"), {folder.filePath("cli/sample.kss")},
                LocaleEnvironment(locale));
        QVERIFY2(cli_error.isEmpty(), cli_error.constData());

        const QByteArray from_window = ReadAll(folder.filePath("window/sample_beacon.csv"));
        const QByteArray from_cli = ReadAll(folder.filePath("cli/sample_beacon.csv"));
        QVERIFY(!from_window.isEmpty());
        QVERIFY(from_window == from_cli);
        // Record 1's channel 0, to show which separator both chose.
        const QByteArray cell = QByteArray("\r\n2018-09-26 20:23:49;4") +
                                static_cast<char>(separator.unicode()) + "1524672;";
        QVERIFY2(from_cli.contains(cell), cell.constData());
    }
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(kWindowExportVariable)) {
        QApplication app(argc, argv);
        return RunWindowExport(qEnvironmentVariable(kWindowExportVariable));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    DecimalSeparatorTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_decimal_separator.moc"
