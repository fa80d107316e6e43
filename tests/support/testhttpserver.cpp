#include "support/testhttpserver.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <sys/socket.h>

namespace {

// Keeps at most this much queued in a socket, so a large body is handed over piece by piece
// instead of being copied whole into every connection's write buffer.
constexpr qint64 writeWindow = qint64(256) * 1024;

// A request whose header block grows beyond this is not a request we serve.
constexpr qsizetype largestRequest = qsizetype(1024) * 1024;

// Generated for these tests only (self-signed, EC P-256, 127.0.0.1 and localhost, valid
// 2000-2199); it protects nothing.
constexpr char localCertificatePem[] = R"(-----BEGIN CERTIFICATE-----
MIIBxTCCAWugAwIBAgIBATAKBggqhkjOPQQDAjAyMRIwEAYDVQQDDAkxMjcuMC4w
LjExHDAaBgNVBAoME1RhcnZlbGwgdGVzdCBzZXJ2ZXIwIBcNMDAwMTAxMDAwMDAw
WhgPMjE5OTEyMzEyMzU5NTlaMDIxEjAQBgNVBAMMCTEyNy4wLjAuMTEcMBoGA1UE
CgwTVGFydmVsbCB0ZXN0IHNlcnZlcjBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IA
BIjQSqukFJOFWKlB49/J2GcMP/pxFStxVrmBaOYt/BIzTmu4axgRMvj/Vyh2NMY5
s6pSALMcJ/+Sdoib6AYXKg+jcDBuMBoGA1UdEQQTMBGHBH8AAAGCCWxvY2FsaG9z
dDAMBgNVHRMBAf8EAjAAMA4GA1UdDwEB/wQEAwIHgDATBgNVHSUEDDAKBggrBgEF
BQcDATAdBgNVHQ4EFgQUMxGhgx0e+91RvCb1tmxxU0JEHpAwCgYIKoZIzj0EAwID
SAAwRQIgOsBpG7BZiF87JrbMEXVxvnBVnR6KwA8LEMO/tQwKVaACIQCgB0kyihCy
sPhxGyPT0UdQI7H/y/8/FuiqS8mYz2hkAg==
-----END CERTIFICATE-----
)";

constexpr char localKeyPem[] = R"(-----BEGIN EC PRIVATE KEY-----
MHcCAQEEINpKxHI7+hCBdWlAqcQjLnb7c6jFl4zF1jWhM2Gk7/ZWoAoGCCqGSM49
AwEHoUQDQgAEiNBKq6QUk4VYqUHj38nYZww/+nEVK3FWuYFo5i38EjNOa7hrGBEy
+P9XKHY0xjmzqlIAsxwn/5J2iJvoBhcqDw==
-----END EC PRIVATE KEY-----
)";

QSslCertificate localCertificate() {
    return QSslCertificate(QByteArray(localCertificatePem), QSsl::Pem);
}

QByteArray reasonOfRedirect(int status) {
    switch (status) {
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    default:
        return "Redirect";
    }
}

TestHttpServer::Response notFound() {
    TestHttpServer::Response response;
    response.status = 404;
    response.reason = "Not Found";
    response.headers = {{"Content-Type", "text/plain"}};
    response.body = "Not found\n";
    return response;
}

} // namespace

TestHttpServer::TestHttpServer(QObject* parent)
    : QObject(parent) {
    listen(new QTcpServer(this));
}

TestHttpServer::TestHttpServer(const QSslConfiguration& tls, QObject* parent)
    : QObject(parent)
    , m_tls(true) {
    auto* server = new QSslServer(this);
    server->setSslConfiguration(tls);
    listen(server);
}

TestHttpServer::~TestHttpServer() {
    // Close every connection while the bookkeeping they report to still exists.
    m_server->close();
    while (!m_connections.empty()) {
        QTcpSocket* socket = m_connections.begin()->first;
        m_connections.erase(m_connections.begin());
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
}

void TestHttpServer::listen(QTcpServer* server) {
    m_server = server;
    // Not newConnection: a TLS server emits that before the handshake, when the socket is not
    // yet handed out.
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &TestHttpServer::accept);
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        qWarning("TestHttpServer: cannot listen on 127.0.0.1: %s",
                 qPrintable(m_server->errorString()));
}

quint16 TestHttpServer::port() const {
    return m_server->serverPort();
}

QString TestHttpServer::url(const QString& path) const {
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(port())
        .arg(path);
}

void TestHttpServer::setResponse(const QString& path, const Response& response) {
    m_responses.insert(path, response);
}

void TestHttpServer::setRedirect(const QString& path, const QString& location, int status) {
    Response response;
    response.status = status;
    response.reason = reasonOfRedirect(status);
    response.headers = {{"Location", location.toUtf8()}, {"Content-Type", "text/plain"}};
    response.body = "Moved to " + location.toUtf8() + "\n";
    m_responses.insert(path, response);
}

int TestHttpServer::requestCount(const QString& path) const {
    return m_requestCounts.value(path, 0);
}

int TestHttpServer::requestTotal() const {
    int total = 0;
    for (const int count : m_requestCounts)
        total += count;
    return total;
}

int TestHttpServer::openConnections() const {
    return int(m_connections.size());
}

QByteArray TestHttpServer::lastRequestHeaders() const {
    return m_lastRequestHeaders;
}

quint16 TestHttpServer::closedPort() {
    // Bound but never listening: the system refuses connections to it, and nobody else can
    // bind it while this socket lives.
    static QPointer<QTcpSocket> holder;
    if (!holder) {
        holder = new QTcpSocket(QCoreApplication::instance());
        if (!holder->bind(QHostAddress::LocalHost, 0))
            qWarning("TestHttpServer: cannot reserve a closed port: %s",
                     qPrintable(holder->errorString()));
    }
    return holder->localPort();
}

QSslConfiguration TestHttpServer::localTlsConfiguration() {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(localCertificate());
    configuration.setPrivateKey(QSslKey(QByteArray(localKeyPem), QSsl::Ec, QSsl::Pem));
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

void TestHttpServer::trustLocalCertificate() {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificate(localCertificate());
    QSslConfiguration::setDefaultConfiguration(configuration);
}

void TestHttpServer::accept() {
    while (m_server->hasPendingConnections()) {
        QTcpSocket* socket = m_server->nextPendingConnection();
        m_connections[socket] = Connection();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequests(socket); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { pump(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this, socket] { m_connections.erase(socket); });
        if (socket->bytesAvailable() > 0)
            readRequests(socket);
    }
}

void TestHttpServer::readRequests(QTcpSocket* socket) {
    const auto found = m_connections.find(socket);
    if (found == m_connections.end())
        return;
    Connection& connection = found->second;
    connection.input += socket->readAll();
    if (connection.input.size() > largestRequest) {
        socket->abort();
        return;
    }

    while (connection.phase == Phase::Reading) {
        const qsizetype headEnd = connection.input.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QByteArray head = connection.input.left(headEnd);
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        if (requestLine.size() < 2) {
            socket->abort();
            return;
        }
        qint64 bodyLength = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray& line = lines.at(i);
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
                bodyLength = qMax<qint64>(0, line.mid(colon + 1).trimmed().toLongLong());
        }
        const qint64 requestEnd = headEnd + 4 + bodyLength;
        if (connection.input.size() < requestEnd)
            return; // the request's own body is still on its way
        connection.input.remove(0, requestEnd);

        const QByteArray& method = requestLine.at(0);
        QString path = QString::fromLatin1(requestLine.at(1));
        if (!path.startsWith(QLatin1Char('/'))) { // absolute form, as sent to a proxy
            const QUrl absolute(path);
            path = absolute.path(QUrl::FullyEncoded);
            if (absolute.hasQuery())
                path += QLatin1Char('?') + absolute.query(QUrl::FullyEncoded);
        }
        ++m_requestCounts[path];
        m_lastRequestHeaders = head;

        // The handler may run anything, even destroy us; no further input is read meanwhile.
        connection.phase = Phase::Sending;
        const QPointer<TestHttpServer> self(this);
        const QPointer<QTcpSocket> alive(socket);
        emit requestReceived(path);
        if (!self || !alive)
            return;
        const auto known = m_responses.constFind(path);
        answer(socket, method, known != m_responses.cend() ? *known : notFound());
        if (!alive)
            return;
    }
}

void TestHttpServer::answer(QTcpSocket* socket, const QByteArray& method,
                            const Response& response) {
    Connection& connection = m_connections.at(socket);
    if (response.dropBeforeHeaders) {
        connection.phase = Phase::Done;
        socket->disconnectFromHost();
        return;
    }
    if (response.silent) {
        connection.phase = Phase::Done;
        return;
    }

    bool hasLength = false;
    bool hasTransferEncoding = false;
    bool hasConnection = false;
    bool keepAlive = false;
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + response.reason + "\r\n";
    for (const auto& [name, value] : response.headers) {
        const QByteArray lower = name.toLower();
        hasLength = hasLength || lower == "content-length";
        hasTransferEncoding = hasTransferEncoding || lower == "transfer-encoding";
        if (lower == "connection") {
            hasConnection = true;
            keepAlive = value.trimmed().toLower() == "keep-alive";
        }
        head += name + ": " + value + "\r\n";
    }
    const bool noBody = method == "HEAD" || response.status == 204 || response.status == 304 ||
                        response.status < 200;
    if (!hasLength && !hasTransferEncoding && !response.endless && !response.unannounced &&
        response.status != 204 && response.status != 304) {
        const qint64 length =
            response.announcedLength >= 0 ? response.announcedLength : response.body.size();
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    }
    if (!hasConnection)
        head += "Connection: close\r\n";
    head += "\r\n";

    connection.body = response.body;
    connection.endless = response.endless && !response.body.isEmpty();
    connection.sent = 0;
    connection.until = noBody ? 0 : response.body.size();
    if (response.announcedLength >= 0)
        connection.until = qMin(connection.until, response.announcedLength);
    if (response.stall) {
        connection.until = 0;
        connection.ending = Ending::KeepOpen;
    } else if (response.dropAfterHeaders) {
        connection.until /= 2;
        connection.ending = Ending::CloseWhenFlushed;
    } else if (response.resetAfter >= 0) {
        connection.until = qMin(connection.until, response.resetAfter);
        connection.ending = Ending::ResetWhenFlushed;
    } else {
        connection.ending = keepAlive ? Ending::KeepAlive : Ending::Close;
    }

    socket->write(head);
    if (response.dripChunk > 0 && connection.until > 0) {
        connection.dripping = true;
        auto* timer = new QTimer(socket);
        timer->setInterval(qMax(0, response.dripIntervalMs));
        const int chunk = response.dripChunk;
        connect(timer, &QTimer::timeout, this, [this, socket, timer, chunk] {
            if (socket->state() != QAbstractSocket::ConnectedState)
                return; // the client went away; the socket is about to be deleted
            Connection& dripped = m_connections.at(socket);
            const qint64 size = qMin<qint64>(chunk, dripped.until - dripped.sent);
            socket->write(dripped.body.constData() + dripped.sent, size);
            dripped.sent += size;
            if (dripped.sent < dripped.until)
                return;
            timer->deleteLater();
            timer->stop();
            dripped.dripping = false;
            finishAnswer(socket);
        });
        timer->start();
        return;
    }
    pump(socket);
}

void TestHttpServer::pump(QTcpSocket* socket) {
    const auto found = m_connections.find(socket);
    if (found == m_connections.end())
        return;
    Connection& connection = found->second;
    if (connection.phase == Phase::Flushing) {
        if (socket->bytesToWrite() == 0)
            cutOff(socket, connection);
        return;
    }
    if (connection.phase != Phase::Sending || connection.dripping)
        return;
    while (connection.sent < connection.until && socket->bytesToWrite() < writeWindow) {
        const qint64 size = qMin(writeWindow, connection.until - connection.sent);
        socket->write(connection.body.constData() + connection.sent, size);
        connection.sent += size;
        if (connection.endless && connection.sent == connection.until)
            connection.sent = 0;
    }
    if (connection.sent == connection.until)
        finishAnswer(socket);
}

void TestHttpServer::cutOff(QTcpSocket* socket, const Connection& connection) {
    if (connection.ending == Ending::ResetWhenFlushed) {
        // Closed with a linger of zero, the socket sends a reset instead of an orderly end.
        const linger reset{1, 0};
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    socket->abort();
}

void TestHttpServer::finishAnswer(QTcpSocket* socket) {
    Connection& connection = m_connections.at(socket);
    switch (connection.ending) {
    case Ending::Close:
        connection.phase = Phase::Done;
        socket->disconnectFromHost(); // sends what is queued first
        break;
    case Ending::CloseWhenFlushed:
    case Ending::ResetWhenFlushed:
        // Cut the line only once the partial body has left, so the client sees it and then
        // the end, as when a server dies mid-answer.
        connection.phase = Phase::Flushing;
        if (socket->bytesToWrite() == 0)
            cutOff(socket, connection);
        break;
    case Ending::KeepOpen:
        connection.phase = Phase::Done;
        break;
    case Ending::KeepAlive:
        connection.phase = Phase::Reading;
        connection.body.clear();
        // Queued, so that pipelined requests do not recurse through answer() and pump().
        QTimer::singleShot(0, socket, [this, socket] { readRequests(socket); });
        break;
    }
}
