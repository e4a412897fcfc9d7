// tests/support/fake_http_server.py as a child process of a test: started with python3 from a
// temporary folder holding its script, port file and request log, stopped by its PID.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#ifndef OKRIS_SOURCE_DIR
#error "OKRIS_SOURCE_DIR must name the source tree (the server script lives there)"
#endif

namespace okris::test_support {

// Runs the event loop until `done` holds or `limit_ms` passes; whether it held.
inline bool WaitUntil(const std::function<bool()>& done, int limit_ms = 10000) {
    const QDeadlineTimer deadline(limit_ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// One scripted answer of the fake server: `status`, with the fields of `more` (body, headers...).
inline QJsonObject Reply(int status, const QJsonObject& more = {}) {
    QJsonObject reply = more;
    reply["status"] = status;
    return reply;
}

class FakeHttpServer {
  public:
    // One request as the server logged it.
    struct Request {
        QString method, path, query, body;
        QString client;  // the connection it came on
        QJsonObject headers;
        QString Header(const QString& name) const {
            for (auto it = headers.begin(); it != headers.end(); ++it)
                if (it.key().compare(name, Qt::CaseInsensitive) == 0) return it.value().toString();
            return {};
        }
    };

    explicit FakeHttpServer(QJsonObject script) : script_(std::move(script)) {}
    ~FakeHttpServer() { Stop(); }
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    // Starts the server (on `port`, or any free one) and waits for its port file.
    bool Start(quint16 port = 0) {
        if (!folder_.isValid()) return false;
        QFile script(Path("script.json"));
        if (!script.open(QIODevice::WriteOnly)) return false;
        script.write(QJsonDocument(script_).toJson());
        script.close();
        QStringList arguments = {
            QStringLiteral(OKRIS_SOURCE_DIR "/tests/support/fake_http_server.py"),
            "--port-file",
            Path("port"),
            "--log",
            Path("log.jsonl"),
            "--script",
            Path("script.json")};
        if (port != 0) arguments << "--port" << QString::number(port);
        process_.setWorkingDirectory(folder_.path());
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start("python3", arguments);
        if (!process_.waitForStarted(10000)) return false;
        const bool listening = WaitUntil([this] {
            QFile file(Path("port"));
            if (!file.open(QIODevice::ReadOnly)) return process_.state() == QProcess::NotRunning;
            port_ = static_cast<quint16>(file.readAll().trimmed().toUShort());
            return true;
        });
        return listening && port_ != 0;
    }

    void Stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(10000);
        QFile::remove(Path("port"));
    }

    quint16 Port() const { return port_; }
    QString Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

    std::vector<Request> Requests() const {
        std::vector<Request> requests;
        QFile log(Path("log.jsonl"));
        if (!log.open(QIODevice::ReadOnly)) return requests;
        for (const QByteArray& line : log.readAll().split('\n')) {
            if (line.trimmed().isEmpty()) continue;
            const QJsonObject entry = QJsonDocument::fromJson(line).object();
            requests.push_back({entry["method"].toString(), entry["path"].toString(),
                                entry["query"].toString(), entry["body"].toString(),
                                entry["client"].toString(), entry["headers"].toObject()});
        }
        return requests;
    }

  private:
    QString Path(const char* name) const { return folder_.filePath(QString::fromLatin1(name)); }

    QJsonObject script_;
    QTemporaryDir folder_;
    QProcess process_;
    quint16 port_ = 0;
};

// A form-encoded body's fields, decoded ("+" is a blank).
inline std::vector<std::pair<QString, QString>> FormFields(const QString& body) {
    std::vector<std::pair<QString, QString>> fields;
    for (const QString& part : body.split('&', Qt::SkipEmptyParts)) {
        const qsizetype equals = part.indexOf('=');
        auto decode = [](QString text) {
            text.replace('+', ' ');
            return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toUtf8()));
        };
        fields.emplace_back(decode(part.left(equals)),
                            equals < 0 ? QString() : decode(part.mid(equals + 1)));
    }
    return fields;
}

}  // namespace okris::test_support
