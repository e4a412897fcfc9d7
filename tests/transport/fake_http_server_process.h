// tests/support/fake_http_server.py run by a test: started with python3 from a temporary folder
// that holds its script, port file and request log, stopped by its PID.
#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

#include <vector>

namespace okris::test_support {

class FakeHttpServer {
  public:
    // `script` as the server's docstring describes it.
    explicit FakeHttpServer(const QJsonObject& script) {
        QFile file(folder_.filePath("script.json"));
        if (!file.open(QIODevice::WriteOnly)) return;
        file.write(QJsonDocument(script).toJson());
        file.close();
        process_.setWorkingDirectory(folder_.path());
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start("python3",
                       {OKRIS_SOURCE_DIR "/tests/support/fake_http_server.py", "--port-file",
                        folder_.filePath("port"), "--log", folder_.filePath("log.jsonl"),
                        "--script", folder_.filePath("script.json")});
        if (!process_.waitForStarted(10000)) return;
        QFile port_file(folder_.filePath("port"));
        // The server renames the port file into place once it listens.
        if (!QTest::qWaitFor([&] { return port_file.exists(); }, 10000)) return;
        if (port_file.open(QIODevice::ReadOnly)) port_ = port_file.readAll().trimmed().toInt();
    }
    ~FakeHttpServer() {
        if (process_.state() == QProcess::NotRunning) return;
        ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
        process_.waitForFinished(10000);
    }
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    bool Listening() const { return port_ > 0; }
    // http://127.0.0.1:PORT
    QString Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    QString TelemetryUrl() const { return Base() + "/api/telemetry/"; }

    // Every request so far: {"method", "path", "query", "headers", "body"}.
    std::vector<QJsonObject> Requests() const {
        std::vector<QJsonObject> requests;
        QFile log(folder_.filePath("log.jsonl"));
        if (!log.open(QIODevice::ReadOnly)) return requests;
        for (const QByteArray& line : log.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                requests.push_back(QJsonDocument::fromJson(line).object());
        return requests;
    }

  private:
    QTemporaryDir folder_;
    QProcess process_;
    int port_ = 0;
};

}  // namespace okris::test_support
