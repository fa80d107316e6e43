#include "logic/documentdecoding.h"
#include "support/testhttpserver.h"
#include "transfer/inet.h"
#include "transfer/memorysink.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStringDecoder>
#include <QTimer>
#include <QtTest>

#include <memory>

using Kind = TransferFailure::Kind;
using Response = TestHttpServer::Response;

Q_DECLARE_METATYPE(TransferFailure::Kind)
Q_DECLARE_METATYPE(TestHttpServer::Response)

namespace {

// Longer than any test takes, so that a fetch that should end otherwise never ends by stalling.
constexpr int patientStallTimeout = 120000;

// Well below patientStallTimeout: a cancel or a close that ends the transfer "promptly".
constexpr qint64 promptly = 20000;

// A transfer through start() into memory, waited for with a spy: its failure is a value to
// check, never an exception that would end the whole suite.
struct Fetched {
    TransferResult result;
    QByteArray document;
    [[nodiscard]] QString failure() const {
        return result.failure ? result.failure->message() : QString();
    }
};

Fetched fetched(Inet& inet, const QString& address, const TransferOptions& options = {},
                qint64 maxSize = Inet::defaultMaxDocumentSize) {
    auto owned = std::make_unique<MemorySink>(maxSize);
    MemorySink* sink = owned.get();
    Fetched out;
    QSignalSpy finished(&inet, &Inet::finished);
    const auto connection = QObject::connect(&inet, &Inet::finished, &inet,
                                             [&] { out.document = sink->takeDocument(); });
    if (!inet.start(address, std::move(owned), options)) {
        out.result.failure = TransferFailure(Kind::Busy, QStringLiteral("not started"));
    } else if (finished.isEmpty() && !finished.wait(3 * patientStallTimeout)) {
        out.result.failure = TransferFailure(Kind::Abandoned, QStringLiteral("never finished"));
    } else {
        out.result = finished.first().first().value<TransferResult>();
    }
    QObject::disconnect(connection);
    return out;
}

Response document(const QByteArray& body,
                  const QList<QPair<QByteArray, QByteArray>>& headers = {}) {
    Response response;
    response.headers = headers;
    response.body = body;
    return response;
}

quint32 crc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void appendLittleEndian(QByteArray& out, quint32 value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.append(char((value >> shift) & 0xFF));
}

// qCompress gives a 4-byte length and a zlib stream; the zlib stream is the "deflate" content
// coding, and its raw deflate part wrapped in a gzip header and trailer is the "gzip" coding.
QByteArray deflated(const QByteArray& data) {
    return qCompress(data).mid(4);
}

QByteArray gzipped(const QByteArray& data) {
    const QByteArray zlib = deflated(data);
    QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    out += zlib.mid(2, zlib.size() - 6);
    appendLittleEndian(out, crc32(data));
    appendLittleEndian(out, quint32(data.size()));
    return out;
}

QByteArray chunked(const QByteArray& data, int piece = 700) {
    QByteArray out;
    for (qsizetype at = 0; at < data.size(); at += piece) {
        const QByteArray part = data.mid(at, piece);
        out += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
    }
    return out + "0\r\n\r\n";
}

QByteArray patterned(qsizetype size) {
    QByteArray data(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char((i * 7 + i / 251) & 0xFF);
    return data;
}

// Fills in %1 and %2 where the template has them; QString::arg would number them anew.
QString withPorts(QString address, quint16 first, quint16 second = 0) {
    return address.replace(QLatin1String("%1"), QString::number(first))
        .replace(QLatin1String("%2"), QString::number(second));
}

QByteArray headerValue(const QByteArray& requestHead, const QByteArray& name) {
    for (const QByteArray& line : requestHead.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

} // namespace

class TestInet : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void deliversTheDocumentUnchanged_data();
    void deliversTheDocumentUnchanged();
    void acceptsAddressesAsTyped_data();
    void acceptsAddressesAsTyped();
    void followsRedirects_data();
    void followsRedirects();
    void decodesText_data();
    void decodesText();
    void reportsFailures_data();
    void reportsFailures();
    void secureTransfers_data();
    void secureTransfers();
    void requestHeaders_data();
    void requestHeaders();
    void documentsFollowOneAnotherOnAKeptAliveConnection();
    void stallTimeoutComesFromPrepare_data();
    void stallTimeoutComesFromPrepare();
    void steadyDripOutlastsTheStallTimeout();
    void fiftyMegabytesArriveExactly();

    void cancelEndsARunningTransferPromptly_data();
    void cancelEndsARunningTransferPromptly();
    void cancelWhenIdleDoesNothing();
    void deletingTheInetWhileATransferRuns_data();
    void deletingTheInetWhileATransferRuns();
    void secondStartWhileOneRunsIsRefused();
    void startRightAfterACancelRuns_data();
    void startRightAfterACancelRuns();
    void twoInstancesRunAtOnce();

private:
    std::unique_ptr<TestHttpServer> m_server;
};

void TestInet::init() {
    m_server = std::make_unique<TestHttpServer>();
    QVERIFY(m_server->port() != 0);
}

void TestInet::cleanup() {
    m_server.reset();
}

void TestInet::deliversTheDocumentUnchanged_data() {
    QTest::addColumn<Response>("response");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<qint64>("maxSize"); // 0: the default
    QTest::addColumn<bool>("asStored");

    QByteArray everyByte;
    for (int i = 0; i < 256; ++i)
        everyByte.append(char(i));
    const QByteArray text = QByteArray("<html>").repeated(5000);

    QTest::newRow("plain document")
        << document("<html>hello</html>") << QByteArray("<html>hello</html>") << qint64(0) << false;
    QTest::newRow("empty document") << document({}) << QByteArray() << qint64(0) << false;
    QTest::newRow("every byte value, NUL included")
        << document(everyByte) << everyByte << qint64(0) << false;
    QTest::newRow("CR, LF and CR CR LF untouched")
        << document("a\rb\nc\r\r\nd") << QByteArray("a\rb\nc\r\r\nd") << qint64(0) << false;
    QTest::newRow("gzip-coded body is unpacked")
        << document(gzipped(text), {{"Content-Encoding", "gzip"}}) << text << qint64(0) << false;
    QTest::newRow("deflate-coded body is unpacked")
        << document(deflated(text), {{"Content-Encoding", "deflate"}}) << text << qint64(0)
        << false;
    QTest::newRow("chunked body without a length")
        << document(chunked(text), {{"Transfer-Encoding", "chunked"}}) << text << qint64(0)
        << false;
    QTest::newRow("body of 1 MB") << document(patterned(1 << 20)) << patterned(1 << 20) << qint64(0)
                                  << false;
    QTest::newRow("document of exactly the size limit, announced")
        << document(QByteArray(1000, 'x')) << QByteArray(1000, 'x') << qint64(1000) << false;
    QTest::newRow("document of exactly the size limit, not announced")
        << document(chunked(QByteArray(1000, 'x')), {{"Transfer-Encoding", "chunked"}})
        << QByteArray(1000, 'x') << qint64(1000) << false;
    // The network layer's own unpacking took a file that packs a thousand times smaller for a
    // bomb and refused it; unpacked here, its size is bounded by the sink alone.
    const QByteArray log = QByteArray("2026-12-08 04:53:50 GET /index.html 200\n").repeated(500000);
    QTest::newRow("20 MB file the server packs anyway arrives whole")
        << document(gzipped(log), {{"Content-Encoding", "gzip"}}) << log << qint64(0) << true;
    QTest::newRow("deflate without its zlib wrapping, as many servers send it")
        << document(deflated(text).mid(2).chopped(4), {{"Content-Encoding", "deflate"}}) << text
        << qint64(0) << false;
    QTest::newRow("gzip in two members")
        << document(gzipped(text) + gzipped("tail"), {{"Content-Encoding", "gzip"}})
        << text + "tail" << qint64(0) << false;
    // Padding is passed over to the end, even where it holds what looks like another member,
    // however the bytes are cut.
    QTest::newRow("gzip padding, a member's first bytes in it arriving later") << [&] {
        const QByteArray packed = gzipped(text) + "\r\n";
        Response padded = document(packed + QByteArray("\x1f\x8b\x08\x00junk", 8),
                                   {{"Content-Encoding", "gzip"}});
        padded.dripChunk = int(packed.size());
        padded.dripIntervalMs = 50;
        return padded;
    }() << text << qint64(0) << false;
    QTest::newRow("gzip body without a length, ended by the connection") << [&] {
        Response unannounced = document(gzipped(text), {{"Content-Encoding", "gzip"}});
        unannounced.unannounced = true;
        return unannounced;
    }() << text << qint64(0) << false;
}

void TestInet::deliversTheDocumentUnchanged() {
    QFETCH(Response, response);
    QFETCH(QByteArray, expected);
    QFETCH(qint64, maxSize);
    QFETCH(bool, asStored);
    m_server->setResponse("/doc", response);

    Inet inet;
    inet.prepare(0);
    const Fetched got = fetched(inet, m_server->url("/doc"), {QUrl(), asStored},
                                maxSize > 0 ? maxSize : Inet::defaultMaxDocumentSize);
    QVERIFY2(got.result.succeeded(), qPrintable(got.failure()));
    QCOMPARE(got.document.size(), expected.size());
    QVERIFY(got.document == expected);
    QCOMPARE(got.result.received, expected.size());
    QVERIFY(!inet.isFetching());
}

void TestInet::acceptsAddressesAsTyped_data() {
    QTest::addColumn<QString>("address"); // %1: the server's port
    QTest::addColumn<QString>("path");

    QTest::newRow("full address") << "http://127.0.0.1:%1/doc"
                                  << "/doc";
    QTest::newRow("no scheme means http") << "127.0.0.1:%1/doc"
                                          << "/doc";
    QTest::newRow("host name localhost") << "http://localhost:%1/doc"
                                         << "/doc";
    QTest::newRow("localhost with a port and no scheme") << "localhost:%1/doc"
                                                         << "/doc";
    QTest::newRow("scheme in capitals") << "HTTP://127.0.0.1:%1/doc"
                                        << "/doc";
    QTest::newRow("surrounding white space is ignored") << " \t http://127.0.0.1:%1/doc \r\n"
                                                        << "/doc";
    QTest::newRow("query is sent as written") << "http://127.0.0.1:%1/doc?a=1&b=two"
                                              << "/doc?a=1&b=two";
    QTest::newRow("fragment is not sent") << "http://127.0.0.1:%1/doc#part"
                                          << "/doc";
}

void TestInet::acceptsAddressesAsTyped() {
    QFETCH(QString, address);
    QFETCH(QString, path);
    m_server->setResponse(path, document("found"));

    Inet inet;
    inet.prepare(0);
    QCOMPARE(fetched(inet, withPorts(address, m_server->port())).document, QByteArray("found"));
    QCOMPARE(m_server->requestCount(path), 1);
}

void TestInet::followsRedirects_data() {
    QTest::addColumn<QStringList>("redirects"); // "from status to", to may hold %1 (the port)
    QTest::addColumn<QString>("start");

    QTest::newRow("302 found") << QStringList{"/a 302 /doc"} << "/a";
    QTest::newRow("301 moved permanently") << QStringList{"/a 301 /doc"} << "/a";
    QTest::newRow("303 see other") << QStringList{"/a 303 /doc"} << "/a";
    QTest::newRow("307 temporary redirect") << QStringList{"/a 307 /doc"} << "/a";
    QTest::newRow("308 permanent redirect") << QStringList{"/a 308 /doc"} << "/a";
    QTest::newRow("relative location") << QStringList{"/dir/a 302 ../doc"} << "/dir/a";
    QTest::newRow("absolute location") << QStringList{"/a 302 http://127.0.0.1:%1/doc"} << "/a";
    QTest::newRow("chain of ten hops")
        << QStringList{"/1 302 /2", "/2 302 /3", "/3 302 /4", "/4 302 /5",  "/5 302 /6",
                       "/6 302 /7", "/7 302 /8", "/8 302 /9", "/9 302 /10", "/10 302 /doc"}
        << "/1";
}

void TestInet::followsRedirects() {
    QFETCH(QStringList, redirects);
    QFETCH(QString, start);
    for (const QString& redirect : redirects) {
        const QStringList parts = redirect.split(QLatin1Char(' '));
        m_server->setRedirect(parts.at(0), withPorts(parts.at(2), m_server->port()),
                              parts.at(1).toInt());
    }
    m_server->setResponse("/doc", document("the document"));

    Inet inet;
    inet.prepare(0);
    const Fetched got = fetched(inet, m_server->url(start));
    QVERIFY2(got.result.succeeded(), qPrintable(got.failure()));
    QCOMPARE(got.document, QByteArray("the document"));
    QCOMPARE(got.result.url, QUrl(m_server->url("/doc")));
    QCOMPARE(m_server->requestCount("/doc"), 1);
}

void TestInet::decodesText_data() {
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");

    const QByteArray html = "text/html";
    const QString nul(QChar(0));

    QTest::newRow("undeclared UTF-8")
        << html << QByteArray("caf\xc3\xa9 \xe2\x82\xac") << QStringLiteral("café €");
    QTest::newRow("charset from the Content-Type header")
        << QByteArray("text/html; charset=windows-1252") << QByteArray("caf\xe9 \x80")
        << QStringLiteral("café €");
    QTest::newRow("header charset quoted and in capitals")
        << QByteArray("text/html; charset=\"UTF-8\"") << QByteArray("\xc3\xa9")
        << QStringLiteral("é");
    QTest::newRow("latin1 label reads as Windows-1252")
        << QByteArray("text/html; charset=ISO-8859-1") << QByteArray("\x93hi\x94")
        << QStringLiteral("“hi”");
    QTest::newRow("header charset wins over meta")
        << QByteArray("text/html; charset=utf-8")
        << QByteArray("<meta charset=windows-1252>\xc3\xa9")
        << QStringLiteral("<meta charset=windows-1252>é");
    QTest::newRow("declared UTF-8 keeps its bad bytes as replacement characters")
        << QByteArray("text/html; charset=utf-8")
        << QByteArray("a\xff"
                      "b")
        << QStringLiteral("a\uFFFDb");
    QTest::newRow("unknown header charset falls back to sniffing")
        << QByteArray("text/html; charset=x-no-such-charset") << QByteArray("caf\xe9")
        << QStringLiteral("café");
    QTest::newRow("UTF-8 byte-order mark is dropped") << html
                                                      << QByteArray("\xef\xbb\xbf"
                                                                    "caf\xc3\xa9")
                                                      << QStringLiteral("café");
    QTest::newRow("UTF-16LE byte-order mark")
        << html << QByteArray("\xff\xfeh\0i\0", 6) << QStringLiteral("hi");
    QTest::newRow("UTF-16BE byte-order mark")
        << html << QByteArray("\xfe\xff\0h\0i", 6) << QStringLiteral("hi");
    QTest::newRow("byte-order mark wins over meta")
        << html << QByteArray("\xef\xbb\xbf<meta charset=windows-1252>\xc3\xa9")
        << QStringLiteral("<meta charset=windows-1252>é");
    QTest::newRow("meta charset")
        << html << QByteArray("<head><meta charset=\"windows-1252\"></head>\xc3\xa9")
        << QStringLiteral("<head><meta charset=\"windows-1252\"></head>Ã©");
    QTest::newRow("meta http-equiv with charset in its content")
        << html
        << QByteArray("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
                      "charset=windows-1252\">\xc3\xa9")
        << QStringLiteral("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
                          "charset=windows-1252\">Ã©");
    QTest::newRow("meta beyond the first 4 KB is ignored")
        << html << QByteArray(4096, ' ') + "<meta charset=windows-1252>\xc3\xa9"
        << QString(4096, QLatin1Char(' ')) + QStringLiteral("<meta charset=windows-1252>é");
    QTest::newRow("meta claiming UTF-16 reads as UTF-8")
        << html << QByteArray("<meta charset=utf-16>\xc3\xa9")
        << QStringLiteral("<meta charset=utf-16>é");
    QTest::newRow("invalid UTF-8 falls back to Windows-1252")
        << html << QByteArray("caf\xe9 \x93q\x94 \x80 \x81") << QStringLiteral("café “q” € \u0081");
    QTest::newRow("UTF-8 cut off at the end falls back to Windows-1252")
        << html << QByteArray("abc\xe2\x82") << QStringLiteral("abcâ‚");
    QTest::newRow("NUL bytes kept in UTF-8")
        << html << QByteArray("a\0b\0", 4) << QStringLiteral("a") + nul + "b" + nul;
    QTest::newRow("NUL bytes kept in the Windows-1252 fallback")
        << html << QByteArray("\0\xe9\0", 3) << nul + QStringLiteral("é") + nul;
    QTest::newRow("charset the platform knows by name")
        << QByteArray("text/plain; charset=koi8-r") << QByteArray("\xf0\xd2\xc9\xd7\xc5\xd4")
        << QStringLiteral("Привет");
}

void TestInet::decodesText() {
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    if (contentType.contains("koi8-r") && !QStringDecoder("koi8-r").isValid())
        QSKIP("This Qt build knows no KOI8-R decoder");
    m_server->setResponse("/doc", document(body, {{"Content-Type", contentType}}));

    Inet inet;
    inet.prepare(0);
    const Fetched got = fetched(inet, m_server->url("/doc"));
    QVERIFY2(got.result.succeeded(), qPrintable(got.failure()));
    const QString text = decodeDocument(got.document, got.result.contentType);
    QCOMPARE(text.size(), expected.size());
    QCOMPARE(text, expected);
}

void TestInet::reportsFailures_data() {
    QTest::addColumn<Response>("response"); // served at /doc
    QTest::addColumn<QStringList>("redirects");
    QTest::addColumn<QString>("address"); // %1: the server's port, %2: a closed port
    QTest::addColumn<qint64>("maxSize");  // 0: the default
    QTest::addColumn<int>("stallTimeout");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("mentions");

    const QString doc = QStringLiteral("http://127.0.0.1:%1/doc");
    const QStringList none;
    const int patient = patientStallTimeout;
    const int brief = 300;

    Response status404;
    status404.status = 404;
    status404.reason = "Not Found";
    Response status500 = document("<h1>Internal error</h1>");
    status500.status = 500;
    status500.reason = "Internal Server Error";
    Response status400;
    status400.status = 400;
    status400.reason = "Bad Request";
    Response bigErrorPage = document(QByteArray(5 << 20, 'e'));
    bigErrorPage.status = 403;
    bigErrorPage.reason = "Forbidden";
    Response silent;
    silent.silent = true;
    Response stall = document("never sent");
    stall.stall = true;
    Response dropBefore;
    dropBefore.dropBeforeHeaders = true;
    Response dropMid = document(QByteArray(100000, 'x'));
    dropMid.dropAfterHeaders = true;
    Response shortBody = document("0123456789");
    shortBody.announcedLength = 100;
    Response plain = document(QByteArray(2000, 'x'));

    QTest::newRow("status 404") << status404 << none << doc << qint64(0) << patient
                                << Kind::HttpStatus << "404 Not Found";
    QTest::newRow("status 500 with an error page")
        << status500 << none << doc << qint64(0) << patient << Kind::HttpStatus << "500";
    QTest::newRow("status 400") << status400 << none << doc << qint64(0) << patient
                                << Kind::HttpStatus << "400";
    QTest::newRow("error status with a large page")
        << bigErrorPage << none << doc << qint64(0) << patient << Kind::HttpStatus << "403";
    QTest::newRow("connection refused") << plain << none << "http://127.0.0.1:%2/doc" << qint64(0)
                                        << patient << Kind::Network << "refused";
    QTest::newRow("server silent after the request")
        << silent << none << doc << qint64(0) << brief << Kind::Stalled << "0.3 s";
    QTest::newRow("server stalls after the headers")
        << stall << none << doc << qint64(0) << brief << Kind::Stalled << "0.3 s";
    QTest::newRow("connection closed before any answer")
        << dropBefore << none << doc << qint64(0) << patient << Kind::Network << "closed";
    QTest::newRow("connection closed in the middle of the body")
        << dropMid << none << doc << qint64(0) << patient << Kind::ShortBody
        << "of the 100000 bytes";
    QTest::newRow("body shorter than its Content-Length")
        << shortBody << none << doc << qint64(0) << patient << Kind::ShortBody
        << "after 10 of the 100 bytes";
    QTest::newRow("redirect loop")
        << plain << QStringList{"/a 302 /b", "/b 302 /a"} << "http://127.0.0.1:%1/a" << qint64(0)
        << patient << Kind::Redirect << "more than 10 times";
    QTest::newRow("redirect to itself")
        << plain << QStringList{"/a 301 /a"} << "http://127.0.0.1:%1/a" << qint64(0) << patient
        << Kind::Redirect << "more than 10 times";
    QTest::newRow("eleven redirects")
        << plain << QStringList{"/1 302 /2",  "/2 302 /3",   "/3 302 /4",   "/4 302 /5",
                                "/5 302 /6",  "/6 302 /7",   "/7 302 /8",   "/8 302 /9",
                                "/9 302 /10", "/10 302 /11", "/11 302 /doc"}
        << "http://127.0.0.1:%1/1" << qint64(0) << patient << Kind::Redirect
        << "more than 10 times";
    QTest::newRow("redirect to an ftp address")
        << plain << QStringList{"/a 302 ftp://127.0.0.1/doc"} << "http://127.0.0.1:%1/a"
        << qint64(0) << patient << Kind::Redirect << "redirected";
    QTest::newRow("redirect to a local file")
        << plain << QStringList{"/a 302 file:///etc/passwd"} << "http://127.0.0.1:%1/a" << qint64(0)
        << patient << Kind::Redirect << "redirected";
    QTest::newRow("ftp address") << plain << none << "ftp://127.0.0.1:%1/doc" << qint64(0)
                                 << patient << Kind::BadAddress << "\"ftp\"";
    QTest::newRow("local file address") << plain << none << "file:///etc/passwd" << qint64(0)
                                        << patient << Kind::BadAddress << "\"file\"";
    QTest::newRow("javascript address") << plain << none << "javascript:alert(1)" << qint64(0)
                                        << patient << Kind::BadAddress << "\"javascript\"";
    QTest::newRow("javascript address with slashes")
        << plain << none << "javascript://host/alert(1)" << qint64(0) << patient << Kind::BadAddress
        << "\"javascript\"";
    QTest::newRow("data address") << plain << none << "data:text/html,<b>hi</b>" << qint64(0)
                                  << patient << Kind::BadAddress << "\"data\"";
    QTest::newRow("mail address") << plain << none << "mailto:someone@127.0.0.1" << qint64(0)
                                  << patient << Kind::BadAddress << "\"mailto\"";
    QTest::newRow("empty address")
        << plain << none << "" << qint64(0) << patient << Kind::BadAddress << "No address";
    QTest::newRow("white space only") << plain << none << " \t\r\n"
                                      << qint64(0) << patient << Kind::BadAddress << "No address";
    QTest::newRow("scheme without a host")
        << plain << none << "http://" << qint64(0) << patient << Kind::BadAddress << "not valid";
    QTest::newRow("port without a host") << plain << none << "http://:%1/doc" << qint64(0)
                                         << patient << Kind::BadAddress << "not valid";
    QTest::newRow("unclosed IPv6 bracket") << plain << none << "http://[::1/doc" << qint64(0)
                                           << patient << Kind::BadAddress << "not valid";
    QTest::newRow("document larger than the limit, announced")
        << plain << none << doc << qint64(1000) << patient << Kind::TooLarge << "1000 bytes";
    QTest::newRow("document larger than the limit, not announced")
        << document(chunked(QByteArray(2000, 'x')), {{"Transfer-Encoding", "chunked"}}) << none
        << doc << qint64(1000) << patient << Kind::TooLarge << "1000 bytes";
    Response endless = document(QByteArray(64 * 1024, 'e'));
    endless.endless = true;
    QTest::newRow("endless body fails once past the limit")
        << endless << none << doc << qint64(4 << 20) << patient << Kind::TooLarge << "bytes";
    QTest::newRow("document one byte over the limit, not announced")
        << document(chunked(QByteArray(1001, 'x')), {{"Transfer-Encoding", "chunked"}}) << none
        << doc << qint64(1000) << patient << Kind::TooLarge << "1000 bytes";
    Response endlessErrorPage = status404;
    endlessErrorPage.stall = true;
    QTest::newRow("error status fails at its headers, whatever its body does")
        << endlessErrorPage << none << doc << qint64(0) << brief << Kind::HttpStatus << "404";
    QTest::newRow("document larger than the limit once unpacked")
        << document(gzipped(QByteArray(100000, '0')), {{"Content-Encoding", "gzip"}}) << none << doc
        << qint64(1000) << patient << Kind::TooLarge << "1000 bytes";

    // Packed bodies cut short: the network layer's unpacking says nothing of a stream that
    // ends early, so each of these once arrived as a whole, shorter document.
    const QByteArray packedText = QByteArray("<p>all of it</p>").repeated(20000);
    const QList<QPair<const char*, QByteArray>> codings{{"gzip", gzipped(packedText)},
                                                        {"deflate", deflated(packedText)}};
    for (const auto& [coding, packed] : codings) {
        Response announcedCut = document(packed, {{"Content-Encoding", coding}});
        announcedCut.dropAfterHeaders = true;
        QTest::addRow("%s cut short, with its length", coding)
            << announcedCut << none << doc << qint64(0) << patient << Kind::ShortBody
            << "bytes the server announced";
        Response unannouncedCut =
            document(packed.first(packed.size() / 2), {{"Content-Encoding", coding}});
        unannouncedCut.unannounced = true;
        QTest::addRow("%s cut short, without a length", coding)
            << unannouncedCut << none << doc << qint64(0) << patient << Kind::ShortBody
            << "ended before its end";
    }
    QTest::newRow("gzip without its 8-byte end")
        << document(gzipped(packedText).chopped(8), {{"Content-Encoding", "gzip"}}) << none << doc
        << qint64(0) << patient << Kind::ShortBody << "ended before its end";
    QByteArray damaged = gzipped(packedText);
    damaged[damaged.size() / 2] = char(damaged.at(damaged.size() / 2) ^ 0x55);
    damaged[damaged.size() / 2 + 1] = char(damaged.at(damaged.size() / 2 + 1) ^ 0x55);
    QTest::newRow("damaged gzip") << document(damaged, {{"Content-Encoding", "gzip"}}) << none
                                  << doc << qint64(0) << patient << Kind::Coding << "damaged";
    QTest::newRow("a coding that cannot be undone")
        << document("\x1b\x00", {{"Content-Encoding", "br"}}) << none << doc << qint64(0) << patient
        << Kind::Coding << "\"br\"";

    // Answers that are not the document: saved, each replaced a file with something else.
    const QList<QPair<int, QByteArray>> notTheDocument{
        {204, "No Content"},       {205, "Reset Content"}, {206, "Partial Content"},
        {300, "Multiple Choices"}, {304, "Not Modified"},  {305, "Use Proxy"}};
    for (const auto& [status, reason] : notTheDocument) {
        Response answer = document(status == 204 || status == 304 ? QByteArray()
                                                                  : QByteArray("<html>...</html>"));
        answer.status = status;
        answer.reason = reason;
        QTest::addRow("status %d", status) << answer << none << doc << qint64(0) << patient
                                           << Kind::HttpStatus << QString::number(status);
    }
    Response flood = document("X-Filler: " + QByteArray(1000, 'f') + "\r\n");
    flood.unendingHead = true;
    QTest::newRow("header lines without end")
        << flood << none << doc << qint64(0) << patient << Kind::Network << "bytes of headers";
    Response nowhere = document("Moved");
    nowhere.status = 302;
    nowhere.reason = "Found";
    QTest::newRow("redirect that names no address")
        << nowhere << none << doc << qint64(0) << patient << Kind::Redirect << "named no address";
    Response reset = document(chunked(patterned(3 << 20)), {{"Transfer-Encoding", "chunked"}});
    reset.resetAfter = 1 << 20;
    // The toolkit's own client passed both as whole, one time in two, and sent the request
    // again after the break.
    QTest::newRow("chunked body reset after 1 MiB")
        << reset << none << doc << qint64(0) << patient << Kind::ShortBody << "before the server";
    Response chunkDrop = document(chunked(patterned(3 << 20)), {{"Transfer-Encoding", "chunked"}});
    chunkDrop.dropAfterHeaders = true;
    QTest::newRow("chunked body closed midway") << chunkDrop << none << doc << qint64(0) << patient
                                                << Kind::ShortBody << "before the server";
}

void TestInet::reportsFailures() {
    QFETCH(Response, response);
    QFETCH(QStringList, redirects);
    QFETCH(QString, address);
    QFETCH(qint64, maxSize);
    QFETCH(int, stallTimeout);
    QFETCH(Kind, kind);
    QFETCH(QString, mentions);
    m_server->setResponse("/doc", response);
    for (const QString& redirect : redirects) {
        const QStringList parts = redirect.split(QLatin1Char(' '));
        m_server->setRedirect(parts.at(0), parts.at(2), parts.at(1).toInt());
    }

    Inet inet;
    inet.setStallTimeout(stallTimeout);
    inet.prepare(0);
    const Fetched got =
        fetched(inet, withPorts(address, m_server->port(), TestHttpServer::closedPort()), {},
                maxSize > 0 ? maxSize : Inet::defaultMaxDocumentSize);
    QVERIFY2(!got.result.succeeded(), "the transfer succeeded");
    QVERIFY2(m_server->requestCount("/doc") <= 1, "the request was sent again");
    QVERIFY2(got.failure().contains(mentions), qPrintable(got.failure()));
    QCOMPARE(got.result.failure->kind(), kind);
    QVERIFY(got.document.isEmpty());
    QVERIFY(!inet.isFetching());
    // Nothing more is read: the connection is closed, not left to stream on.
    QTRY_COMPARE(m_server->openConnections(), 0);

    // A failure leaves nothing behind that could spoil the next fetch.
    m_server->setResponse("/next", document("next"));
    inet.prepare(0);
    QCOMPARE(fetched(inet, m_server->url("/next")).document, QByteArray("next"));
}

void TestInet::secureTransfers_data() {
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<QString>("address"); // %1: the TLS server's port, %2: the plain one's
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("mentions");
    QTest::addColumn<int>("plainRequests"); // how often the plain /doc was asked for

    QTest::newRow("https document")
        << true << "https://127.0.0.1:%1/doc" << true << Kind{} << QString() << 0;
    QTest::newRow("https by the name localhost")
        << true << "https://localhost:%1/doc" << true << Kind{} << QString() << 0;
    QTest::newRow("http redirecting to https is followed")
        << true << "http://127.0.0.1:%2/up" << true << Kind{} << QString() << 0;
    QTest::newRow("https redirecting to https is followed")
        << true << "https://127.0.0.1:%1/hop" << true << Kind{} << QString() << 0;
    QTest::newRow("https redirecting to http is refused")
        << true << "https://127.0.0.1:%1/down" << false << Kind::Redirect << "unencrypted" << 0;
    QTest::newRow("http up to https, then down to http, is refused at the second hop")
        << true << "http://127.0.0.1:%2/updown" << false << Kind::Redirect << "unencrypted" << 0;
    QTest::newRow("untrusted certificate is refused")
        << false << "https://127.0.0.1:%1/doc" << false << Kind::Network << "secure connection"
        << 0;
}

void TestInet::secureTransfers() {
    QFETCH(bool, trusted);
    QFETCH(QString, address);
    QFETCH(bool, succeeds);
    QFETCH(Kind, kind);
    QFETCH(QString, mentions);
    QFETCH(int, plainRequests);
    if (!QSslSocket::supportsSsl())
        QSKIP("No TLS backend on this machine");

    const QSslConfiguration previous = QSslConfiguration::defaultConfiguration();
    const auto restore = qScopeGuard([&] { QSslConfiguration::setDefaultConfiguration(previous); });
    if (trusted)
        TestHttpServer::trustLocalCertificate();

    TestHttpServer secure(TestHttpServer::localTlsConfiguration());
    QVERIFY(secure.port() != 0);
    TestHttpServer& plain = *m_server;
    secure.setResponse("/doc", document("secret"));
    plain.setResponse("/doc", document("in the clear"));
    secure.setRedirect("/hop", secure.url("/doc"));
    secure.setRedirect("/down", plain.url("/doc"));
    plain.setRedirect("/up", secure.url("/doc"));
    plain.setRedirect("/updown", secure.url("/down"));

    Inet inet;
    inet.setStallTimeout(patientStallTimeout);
    inet.prepare(0);
    const QString target = withPorts(address, secure.port(), plain.port());
    const Fetched got = fetched(inet, target);
    QCOMPARE(got.result.succeeded(), succeeds);
    if (succeeds) {
        QCOMPARE(got.document, QByteArray("secret"));
    } else {
        QCOMPARE(got.result.failure->kind(), kind);
        QVERIFY2(got.failure().contains(mentions), qPrintable(got.failure()));
    }
    QCOMPARE(plain.requestCount("/doc"), plainRequests);
}

void TestInet::requestHeaders_data() {
    QTest::addColumn<QString>("referrer"); // %1: the server's port
    QTest::addColumn<bool>("asStored");
    QTest::addColumn<QString>("start"); // the path asked for; /moved redirects to /doc
    QTest::addColumn<QByteArray>("acceptEncoding");
    QTest::addColumn<QByteArray>("referer"); // as the last request sent it; %1: the port

    QTest::newRow("a page may come packed")
        << "" << false << "/doc" << QByteArray("gzip, deflate") << QByteArray();
    QTest::newRow("a download asks for the file as stored")
        << "" << true << "/doc" << QByteArray("identity") << QByteArray();
    QTest::newRow("the page a file was found on is named, without credentials or fragment")
        << "http://reader:secret@127.0.0.1:%1/dir/page.html#top" << true << "/doc"
        << QByteArray("identity") << QByteArray("http://127.0.0.1:%1/dir/page.html");
    QTest::newRow("and named again after a redirect")
        << "http://127.0.0.1:%1/page.html" << true << "/moved" << QByteArray("identity")
        << QByteArray("http://127.0.0.1:%1/page.html");
    QTest::newRow("an https page is never named to an http address")
        << "https://127.0.0.1:%1/page.html" << true << "/doc" << QByteArray("identity")
        << QByteArray();
}

void TestInet::requestHeaders() {
    QFETCH(QString, referrer);
    QFETCH(bool, asStored);
    QFETCH(QString, start);
    QFETCH(QByteArray, acceptEncoding);
    QFETCH(QByteArray, referer);
    m_server->setResponse("/doc", document("x"));
    m_server->setRedirect("/moved", "/doc");

    Inet inet;
    inet.prepare(0);
    const Fetched got = fetched(inet, m_server->url(start),
                                {QUrl(withPorts(referrer, m_server->port())), asStored});
    QVERIFY2(got.result.succeeded(), qPrintable(got.failure()));

    const QByteArray head = m_server->lastRequestHeaders();
    QVERIFY2(head.startsWith("GET /doc HTTP/1.1"), head.constData());
    QCOMPARE(headerValue(head, "User-Agent"), QByteArray("Tarvell/1.0"));
    QCOMPARE(headerValue(head, "Accept-Encoding"), acceptEncoding);
    QCOMPARE(headerValue(head, "Referer"),
             withPorts(QString::fromLatin1(referer), m_server->port()).toLatin1());
}

void TestInet::documentsFollowOneAnotherOnAKeptAliveConnection() {
    // Over a reused connection only the Content-Length separates one answer from the next.
    m_server->setResponse("/one", document("first document", {{"Connection", "keep-alive"}}));
    m_server->setResponse("/two", document("second", {{"Connection", "keep-alive"}}));
    Inet inet;
    for (int round = 0; round < 3; ++round) {
        inet.prepare(0);
        QCOMPARE(fetched(inet, m_server->url("/one")).document, QByteArray("first document"));
        inet.prepare(0);
        QCOMPARE(fetched(inet, m_server->url("/two")).document, QByteArray("second"));
    }
    QCOMPARE(m_server->requestCount("/one"), 3);
    QCOMPARE(m_server->requestCount("/two"), 3);
}

void TestInet::stallTimeoutComesFromPrepare_data() {
    QTest::addColumn<int>("stallTimeout");
    QTest::addColumn<int>("setting");
    QTest::addColumn<QString>("mentions");

    QTest::newRow("0 means the stall timeout") << 300 << 0 << "for 0.3 s";
    QTest::newRow("negative means the stall timeout") << 300 << -5 << "for 0.3 s";
    QTest::newRow("seconds replace the stall timeout") << patientStallTimeout << 1 << "for 1 s";
}

void TestInet::stallTimeoutComesFromPrepare() {
    QFETCH(int, stallTimeout);
    QFETCH(int, setting);
    QFETCH(QString, mentions);
    Response silent;
    silent.silent = true;
    m_server->setResponse("/doc", silent);

    Inet inet;
    inet.setStallTimeout(stallTimeout);
    inet.prepare(setting);
    const Fetched got = fetched(inet, m_server->url("/doc"));
    QVERIFY2(!got.result.succeeded(), "the transfer succeeded");
    QCOMPARE(got.result.failure->kind(), Kind::Stalled);
    QVERIFY2(got.failure().contains(mentions), qPrintable(got.failure()));
}

void TestInet::steadyDripOutlastsTheStallTimeout() {
    // Twenty pieces 50 ms apart take a second, far more than the stall timeout; no single
    // silence comes near it.
    Response drip = document(patterned(1000));
    drip.dripChunk = 50;
    drip.dripIntervalMs = 50;
    m_server->setResponse("/doc", drip);

    Inet inet;
    inet.setStallTimeout(400);
    inet.prepare(0);
    QVERIFY(fetched(inet, m_server->url("/doc")).document == patterned(1000));
}

void TestInet::fiftyMegabytesArriveExactly() {
    const QByteArray body = patterned(qsizetype(50) * 1024 * 1024);
    m_server->setResponse("/big", document(body, {{"Content-Type", "application/octet-stream"}}));

    Inet inet;
    inet.setStallTimeout(patientStallTimeout);
    inet.prepare(0);
    const QByteArray bytes = fetched(inet, m_server->url("/big")).document;
    QCOMPARE(bytes.size(), body.size());
    QVERIFY(bytes == body);
}

void TestInet::cancelEndsARunningTransferPromptly_data() {
    QTest::addColumn<Response>("response");
    QTest::addColumn<int>("cancelDelay"); // after the request arrived

    Response silent;
    silent.silent = true;
    Response stall = document("never sent");
    stall.stall = true;
    Response drip = document(QByteArray(100000, 'd'));
    drip.dripChunk = 10;
    drip.dripIntervalMs = 20;

    QTest::newRow("before any answer") << silent << 0;
    QTest::newRow("after the headers, while the server stalls") << stall << 200;
    QTest::newRow("while the body trickles in") << drip << 300;
}

void TestInet::cancelEndsARunningTransferPromptly() {
    QFETCH(Response, response);
    QFETCH(int, cancelDelay);
    m_server->setResponse("/doc", response);
    m_server->setResponse("/next", document("next"));

    Inet inet;
    inet.setStallTimeout(patientStallTimeout);
    QSignalSpy finished(&inet, &Inet::finished);
    bool fetchingWhenCancelled = false;
    qsizetype finishedWithinCancel = -1;
    connect(m_server.get(), &TestHttpServer::requestReceived, &inet, [&](const QString& path) {
        if (path == QLatin1String("/doc"))
            QTimer::singleShot(cancelDelay, &inet, [&] {
                fetchingWhenCancelled = inet.isFetching();
                inet.cancel();
                finishedWithinCancel = finished.count();
            });
    });

    QElapsedTimer clock;
    clock.start();
    const Fetched got = fetched(inet, m_server->url("/doc"));
    QVERIFY2(clock.elapsed() < promptly, "the cancel did not end the transfer");
    QVERIFY2(!got.result.succeeded(), "the cancelled transfer delivered its document");
    QCOMPARE(got.result.failure->kind(), Kind::Cancelled);
    QVERIFY(fetchingWhenCancelled);
    QCOMPARE(finishedWithinCancel, 1);
    QTRY_COMPARE(m_server->openConnections(), 0);

    // Nothing of the cancelled transfer may still be on its way into the next one.
    QCOMPARE(fetched(inet, m_server->url("/next")).document, QByteArray("next"));
    QCOMPARE(finished.count(), 2);
}

void TestInet::cancelWhenIdleDoesNothing() {
    m_server->setResponse("/doc", document("document"));
    Inet inet;
    inet.cancel();
    QVERIFY(!inet.isFetching());
    inet.prepare(0);
    QCOMPARE(fetched(inet, m_server->url("/doc")).document, QByteArray("document"));
    inet.cancel();
    inet.cancel();
    inet.prepare(0);
    QCOMPARE(fetched(inet, m_server->url("/doc")).document, QByteArray("document"));
}

void TestInet::deletingTheInetWhileATransferRuns_data() {
    QTest::addColumn<bool>("wholeWindow"); // else the Inet alone
    QTest::addColumn<bool>("later");       // by deleteLater(), else at once

    QTest::newRow("Inet deleted by a handler") << false << false;
    QTest::newRow("window deleted by a handler, taking its Inet along") << true << false;
    QTest::newRow("window deleted later") << true << true;
}

void TestInet::deletingTheInetWhileATransferRuns() {
    QFETCH(bool, wholeWindow);
    QFETCH(bool, later);
    Response silent;
    silent.silent = true;
    m_server->setResponse("/doc", silent);

    const QPointer<QObject> window(new QObject);
    auto* inet = new Inet(window);
    const QPointer<Inet> watch(inet);
    inet->setStallTimeout(patientStallTimeout);
    QSignalSpy finished(inet, &Inet::finished);
    connect(m_server.get(), &TestHttpServer::requestReceived, window, [&] {
        QObject* doomed = wholeWindow ? window.data() : inet;
        if (later)
            doomed->deleteLater();
        else
            delete doomed;
    });

    QVERIFY(inet->start(m_server->url("/doc"), std::make_unique<MemorySink>(1000)));
    QTRY_VERIFY_WITH_TIMEOUT(watch.isNull(), promptly);
    QTRY_COMPARE(m_server->openConnections(), 0);
    QCOMPARE(finished.count(), 0);
    delete window.data();
}

void TestInet::secondStartWhileOneRunsIsRefused() {
    m_server->setResponse("/first", document("first"));
    m_server->setResponse("/second", document("second"));

    Inet inet;
    QSignalSpy finished(&inet, &Inet::finished);
    bool refused = false;
    connect(m_server.get(), &TestHttpServer::requestReceived, &inet, [&] {
        refused = !inet.start(m_server->url("/second"), std::make_unique<MemorySink>(1000));
    });

    QCOMPARE(fetched(inet, m_server->url("/first")).document, QByteArray("first"));
    QVERIFY2(refused, "the second start was not refused");
    QCOMPARE(finished.count(), 1);
    QCOMPARE(m_server->requestTotal(), 1);
}

void TestInet::startRightAfterACancelRuns_data() {
    QTest::addColumn<bool>("fromFinished");

    QTest::newRow("in the handler that cancels") << false;
    QTest::newRow("in a slot of the cancelled transfer's finished") << true;
}

void TestInet::startRightAfterACancelRuns() {
    QFETCH(bool, fromFinished);
    Response silent;
    silent.silent = true;
    m_server->setResponse("/first", silent);
    m_server->setResponse("/second", document("second"));

    Inet inet;
    inet.setStallTimeout(patientStallTimeout);
    QSignalSpy finished(&inet, &Inet::finished);
    bool secondStarted = false;
    const auto startSecond = [&] {
        if (!secondStarted)
            secondStarted =
                inet.start(m_server->url("/second"), std::make_unique<MemorySink>(1000));
    };
    if (fromFinished)
        connect(&inet, &Inet::finished, &inet, startSecond);
    connect(m_server.get(), &TestHttpServer::requestReceived, &inet, [&](const QString& path) {
        if (path != QLatin1String("/first"))
            return;
        inet.cancel();
        if (!fromFinished)
            startSecond();
    });

    QVERIFY(inet.start(m_server->url("/first"), std::make_unique<MemorySink>(1000)));
    QTRY_COMPARE(finished.count(), 2);
    QCOMPARE(finished.at(0).first().value<TransferResult>().failure->kind(), Kind::Cancelled);
    const auto second = finished.at(1).first().value<TransferResult>();
    QVERIFY2(second.succeeded(),
             qPrintable(second.failure ? second.failure->message() : QString()));
    QCOMPARE(second.url, QUrl(m_server->url("/second")));
}

void TestInet::twoInstancesRunAtOnce() {
    Response drip = document(patterned(2000));
    drip.dripChunk = 200;
    drip.dripIntervalMs = 20;
    m_server->setResponse("/slow", drip);
    m_server->setResponse("/quick", document(patterned(3000)));

    Inet slow;
    Inet quick;
    auto sink = std::make_unique<MemorySink>(Inet::defaultMaxDocumentSize);
    QByteArray slowDocument;
    connect(&slow, &Inet::finished, &slow,
            [&, kept = sink.get()] { slowDocument = kept->takeDocument(); });
    QVERIFY(slow.start(m_server->url("/slow"), std::move(sink)));

    QVERIFY(fetched(quick, m_server->url("/quick")).document == patterned(3000));
    QVERIFY2(slow.isFetching(), "the transfers did not overlap");
    QTRY_VERIFY(!slow.isFetching());
    QVERIFY(slowDocument == patterned(2000));
}

QTEST_GUILESS_MAIN(TestInet)
#include "tst_inet.moc"
