// The scripted HTTP server of the tests (tests/support/fake_http_server.py) run from a temporary
// folder on 127.0.0.1, stopped by its PID: the replies come from a script, every request lands in
// a log the test reads back.
#pragma once

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <csignal>
#include <vector>

#include <sys/types.h>

namespace okris::testing {

// Owns a temporary folder, the python3 process started in it and the port read back from the file
// that process writes; none of these can be copied, and the process lives only as long as this
// object.
class HttpTestServer {
  public:
    // `script`: the server's JSON script (see the server's docstring).
    explicit HttpTestServer(const QJsonObject& script) {
        const QString script_path = dir_.filePath(QStringLiteral("script.json"));
        QFile file(script_path);
        // When the script cannot be written the constructor returns with port_ still 0, so
        // Listening() is false.
        if (!file.open(QIODevice::WriteOnly)) return;
        file.write(QJsonDocument(script).toJson());
        file.close();
        process_.setWorkingDirectory(dir_.path());
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(
            QStringLiteral("python3"),
            {QStringLiteral(OKRIS_SOURCE_DIR "/tests/support/fake_http_server.py"),
             QStringLiteral("--port-file"), dir_.filePath(QStringLiteral("port")),
             QStringLiteral("--log"), LogPath(), QStringLiteral("--script"), script_path});
        // A start that fails within 10 s likewise leaves port_ at 0.
        if (!process_.waitForStarted(10000)) return;
        // The port file appears once the server listens; bounded.
        const QDeadlineTimer deadline(20000);
        QFile port(dir_.filePath(QStringLiteral("port")));
        // Polls every 20 ms until the port file opens, the 20 s deadline passes or the process
        // stops running; the file is read only on the first successful open.
        while (!deadline.hasExpired() && process_.state() == QProcess::Running) {
            if (port.open(QIODevice::ReadOnly)) {
                // toInt() yields 0 for text that does not parse, which Listening() reports as not
                // listening.
                port_ = port.readAll().trimmed().toInt();
                break;
            }
            QThread::msleep(20);
        }
    }
    ~HttpTestServer() {
        // SIGTERM lets the server end on its own; only when it has not exited after 10 s is it
        // killed, and the second wait reaps it.
        if (process_.state() == QProcess::NotRunning) return;
        ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
        if (!process_.waitForFinished(10000)) process_.kill();
        process_.waitForFinished(10000);
    }
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    bool Listening() const { return port_ > 0; }
    QString Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    QString LogPath() const { return dir_.filePath(QStringLiteral("requests.jsonl")); }

    // Every request so far, in order.
    std::vector<QJsonObject> Requests() const {
        std::vector<QJsonObject> requests;
        QFile log(LogPath());
        if (!log.open(QIODevice::ReadOnly)) return requests;
        // Each non-blank line is one JSON object; a line that does not parse gives an empty object
        // instead of being skipped.
        for (const QByteArray& line : log.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                requests.push_back(QJsonDocument::fromJson(line).object());
        return requests;
    }
    int Count(const QString& method) const {
        int n = 0;
        // The comparison adds 1 per request whose "method" matches, so two POSTs and a GET give
        // Count("POST") == 2.
        for (const QJsonObject& r : Requests()) n += r.value(QStringLiteral("method")) == method;
        return n;
    }

  private:
    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
};

// Form fields of a urlencoded body.
inline QMap<QString, QString> FormFields(const QString& body) {
    QMap<QString, QString> fields;
    for (const QString& pair : body.split(QLatin1Char('&'))) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        // Pairs without '=' are dropped, and a repeated key keeps its last value because
        // QMap::insert replaces.
        if (equals < 0) continue;
        // '+' becomes a space before percent-decoding, so "a+b%2Bc" gives "a b+c"; in the other
        // order the decoded '+' would turn into a space too.
        auto decode = [](QString s) {
            return QUrl::fromPercentEncoding(
                s.replace(QLatin1Char('+'), QLatin1Char(' ')).toUtf8());
        };
        fields.insert(decode(pair.left(equals)), decode(pair.mid(equals + 1)));
    }
    return fields;
}

}  // namespace okris::testing
