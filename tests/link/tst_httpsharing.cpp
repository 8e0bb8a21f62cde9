// The HTTP server over real loopback sockets, in-process: what each method and path gets,
// the bearer token, the push stream, and the limits that keep bad clients cheap (request
// size, request time, connection and stream counts, a stream nobody reads).
#include "sharing/httpsharing.h"
#include "sharing/wireformat.h"
#include "support/loopbackhttp.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QtTest>

namespace {

// The bearer token only bearerToken gives the server; the "wrong token" row differs from it in its
// last character alone, so the whole value must match and not just a prefix.
const QByteArray Token = "0123456789abcdef0123";

// Builds the reading every test publishes; its first value comes back as the "text" field of the
// JSON, which is how methodsAndPaths and the stream test recognise it.
SharedReading Sample(const char* text = "12.34")
{
    SharedReading s;
    s.reading.Value1 = QString::fromLatin1(text);
    s.reading.Value2 = QStringLiteral("50.0");
    s.reading.Unit1 = QStringLiteral("A");
    s.reading.Unit2 = QStringLiteral("Hz");
    s.time = QDateTime(QDate(2026, 12, 12), QTime(20, 14, 13));
    s.linkUp = true;
    // The stream test raises this counter to 2 to make a reading that differs from the one already
    // sent.
    s.readings = 1;
    return s;
}

} // namespace

class TestHttpSharing : public QObject {
    Q_OBJECT

private slots:
    // Each row holds the raw request bytes, the expected status and a piece of text the response
    // head must contain; an empty QByteArray is contained in any head, so those rows check only
    // the status.
    void methodsAndPaths_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("inHead");
        QTest::newRow("page") << Get("/") << 200 << QByteArray("Content-Type: text/html");
        QTest::newRow("reading") << Get("/api/reading") << 200 << QByteArray("Content-Type: application/json");
        QTest::newRow("metrics") << Get("/metrics") << 200 << QByteArray("version=0.0.4");
        // HEAD must still report a Content-Length, but methodsAndPaths requires an empty body for
        // it.
        QTest::newRow("HEAD: length, no body") << QByteArray("HEAD /api/reading HTTP/1.1\r\nHost: x\r\n\r\n") << 200
                                               << QByteArray("Content-Length: ");
        // A path with ".." is not resolved into a known route; it gets 404 like any other unknown
        // path.
        QTest::newRow("unknown path") << Get("/api/../etc/passwd") << 404 << QByteArray();
        // The body is fully declared by Content-Length, so the request is complete; the 405 must
        // list the allowed methods in an Allow header.
        QTest::newRow("POST") << QByteArray("POST /api/reading HTTP/1.1\r\nContent-Length: 4\r\n\r\nhold") << 405
                              << QByteArray("Allow: GET, HEAD");
        QTest::newRow("PUT") << QByteArray("PUT /metrics HTTP/1.1\r\nContent-Length: 0\r\n\r\n") << 405 << QByteArray();
        QTest::newRow("DELETE") << QByteArray("DELETE / HTTP/1.1\r\n\r\n") << 405 << QByteArray();
        QTest::newRow("unknown method") << QByteArray("BREW /api/reading HTTP/1.1\r\n\r\n") << 405 << QByteArray();
        // The events path answers 404, not a stream, when the request asks for an upgrade.
        QTest::newRow("WebSocket upgrade") << Get("/api/events", "Connection: Upgrade\r\nUpgrade: websocket\r\n") << 404
                                           << QByteArray();
    }
    void methodsAndPaths()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(QByteArray, inHead);
        // Each row gets its own server without a token, listening on port 0 so the system picks a
        // free port; port() reports the one it chose.
        HttpSharing http({});
        QString error;
        QVERIFY2(http.listen({QHostAddress(QHostAddress::LocalHost), 0}, &error), qPrintable(error));
        // Published before the request so /api/reading has a value to return.
        http.update(Sample());
        const Reply r = Exchange(http.port(), request);
        QCOMPARE(r.status, status);
        QVERIFY2(r.head.contains(inHead), r.head.constData());
        if (request.startsWith("HEAD"))
            QVERIFY(r.body.isEmpty());
        // Only the GET of the reading parses the body; the HEAD row starts with "HEAD" and is
        // skipped here.
        if (request.startsWith("GET /api/reading"))
            QCOMPARE(QJsonDocument::fromJson(r.body).object().value("text").toString(), QStringLiteral("12.34"));
    }

    void garbageGetsNoAnswerButTheServerGoesOn()
    {
        HttpSharing http({});
        QString error;
        QVERIFY(http.listen({QHostAddress(QHostAddress::LocalHost), 0}, &error));
        // The length 15 is given explicitly because the literal contains zero bytes, and building
        // it from a plain C string would stop at the first of them.
        for (const QByteArray& junk : {QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 15),
                                       QByteArray("GET\r\n\r\n"), QByteArray("GET / FTP/9.9\r\n\r\n"),
                                       QByteArray(4000, '\0') + "\r\n\r\n"}) {
            const Reply r = Exchange(http.port(), junk, 3000);
            // Each input must either be dropped or answered with a 4xx status; a 2xx, 3xx or 5xx
            // status fails the test.
            QVERIFY(r.closed || (r.status >= 400 && r.status < 500));
        }
        // A fresh, well-formed request after all the junk proves the listener is still serving.
        QCOMPARE(Exchange(http.port(), Get("/api/reading")).status, 200);
    }

    void bearerToken_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<int>("status");
        QTest::newRow("no header") << QByteArray("/api/reading") << QByteArray() << 401;
        QTest::newRow("wrong token") << QByteArray("/api/reading") << QByteArray("Bearer 0123456789abcdef0124") << 401;
        // The right token sent under the Basic scheme is still refused, so the scheme must be
        // Bearer as well.
        QTest::newRow("token as Basic") << QByteArray("/metrics") << QByteArray("Basic " + Token) << 401;
        QTest::newRow("push without") << QByteArray("/api/events") << QByteArray() << 401;
        QTest::newRow("right token") << QByteArray("/api/reading") << QByteArray("Bearer " + Token) << 200;
        QTest::newRow("metrics with it") << QByteArray("/metrics") << QByteArray("Bearer " + Token) << 200;
        // The page holds no reading: it loads without the token and asks for it.
        QTest::newRow("page") << QByteArray("/") << QByteArray() << 200;
    }
    void bearerToken()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, authorization);
        QFETCH(int, status);
        HttpSharing http(Token);
        QString error;
        QVERIFY(http.listen({QHostAddress(QHostAddress::LocalHost), 0}, &error));
        http.update(Sample());
        // The header line is added only when the row has a value, so "no header" and "push
        // without" send no Authorization line at all.
        const QByteArray extra = authorization.isEmpty() ? QByteArray() : "Authorization: " + authorization + "\r\n";
        const Reply r = Exchange(http.port(), Get(path.constData(), extra));
        QCOMPARE(r.status, status);
        // Every refusal must carry a Bearer challenge and must not leak the published value 12.34
        // in its body.
        if (status == 401) {
            QVERIFY(r.head.contains("WWW-Authenticate: Bearer"));
            QVERIFY(!r.body.contains("12.34"));
        }
    }

    // Each new reading goes out on the stream once; a change of the link goes out too.
    void streamCarriesEachNewReading()
    {
        HttpSharing http({});
        QString error;
        QVERIFY(http.listen({QHostAddress(QHostAddress::LocalHost), 0}, &error));
        // Published before the client connects, so the stream's first event must already carry
        // 1.00.
        http.update(Sample("1.00"));
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, http.port());
        QVERIFY(s.waitForConnected(3000));
        s.write(Get("/api/events"));
        QByteArray got;
        // The condition is re-evaluated on each poll, so readAll keeps appending to got until the
        // text appears or 5 s pass.
        QTRY_VERIFY_WITH_TIMEOUT((got += s.readAll()).contains("\"text\":\"1.00\""), 5000);
        QVERIFY(got.startsWith("HTTP/1.1 200 OK\r\n"));
        QVERIFY(got.contains("Content-Type: text/event-stream"));
        // The server counts the stream asynchronously, so the count is polled rather than read
        // once.
        QTRY_COMPARE_WITH_TIMEOUT(http.streamCount(), 1, 5000);

        SharedReading next = Sample("2.00");
        next.readings = 2;
        http.update(next);
        http.update(next); // the same reading again (a counter changed): nothing new to push
        next.linkUp = false;
        http.update(next);
        QTRY_VERIFY_WITH_TIMEOUT((got += s.readAll()).contains("\"link\":\"down\""), 5000);
        // Three updates yield two events: the new reading, nothing for the repeat, then the link
        // change, which carries the same 2.00 text again.
        QCOMPARE(got.count("\"text\":\"2.00\""), 2); // the reading, then the link going down

        // abort drops the connection at once; the server must notice this and forget the stream.
        s.abort();
        QTRY_COMPARE_WITH_TIMEOUT(http.streamCount(), 0, 5000);
    }

    // A huge header gets 431 or a closed connection; the good request after it is answered.
    void hugeRequestIsRefused()
    {
        HttpSharing http({});
        QString error;
        QVERIFY(http.listen({QHostAddress(QHostAddress::LocalHost), 0}, &error));
        // One header line of 1 << 20 = 1,048,576 bytes.
        const QByteArray huge = "GET /api/reading HTTP/1.1\r\nX-Fill: " + QByteArray(1 << 20, 'a') + "\r\n\r\n";
        const Reply r = Exchange(http.port(), huge, 5000);
        // Either a 431, or a connection closed before any status line arrived (status 0); the head
        // is cut to 200 bytes for the failure message.
        QVERIFY2(r.status == 431 || (r.closed && r.status == 0), r.head.left(200).constData());
        QCOMPARE(Exchange(http.port(), Get("/api/reading")).status, 200);
    }

    // The request's time counts from the connection's opening, whatever the client trickles.
    void silentAndTricklingClientsAreClosedAtTheirDeadline()
    {
        HttpLimits limits;
        // A 400 ms deadline for receiving a whole request.
        limits.requestTimeoutMs = 400;
        HttpSharing http({}, limits);
        QString error;
        QVERIFY(http.listen({QHostAddress(QHostAddress::LocalHost), 0}, &error));
        QTcpSocket silent, trickle;
        for (QTcpSocket* s : {&silent, &trickle}) {
            s->connectToHost(QHostAddress::LocalHost, http.port());
            QVERIFY(s->waitForConnected(3000));
        }
        QElapsedTimer t;
        t.start();
        const QByteArray slow = Get("/api/reading");
        qsizetype sent = 0;
        // Sending one byte every 50 ms means 20 bytes a second, so the request needs far longer
        // than 400 ms; the loop ends when the server closes the connection or after 5 s.
        while (trickle.state() == QAbstractSocket::ConnectedState && t.elapsed() < 5000) {
            if (sent < slow.size())
                trickle.write(slow.mid(sent++, 1));
            // qWait runs the event loop, so the written byte goes out and the socket's state is
            // updated.
            QTest::qWait(50);
        }
        QCOMPARE(trickle.state(), QAbstractSocket::UnconnectedState);
        QTRY_COMPARE_WITH_TIMEOUT(silent.state(), QAbstractSocket::UnconnectedState, 3000);
        QVERIFY(sent < slow.size()); // closed before its request was complete
    }

    // At the connection limit a newcomer takes the place of the oldest waiting connection;
    // streams keep theirs, and a stream past the stream limit is told to come back later.
    void limitsOfConnectionsAndStreams()
    {
        HttpLimits limits;
        // With 6 connections and 2 of them streams, 4 places remain for connections that are still
        // waiting for a request.
        limits.maxConnections = 6;
        limits.maxStreams = 2;
        HttpSharing http({}, limits);
        QString error;
        QVERIFY(http.listen({QHostAddress(QHostAddress::LocalHost), 0}, &error));
        http.update(Sample());

        std::vector<std::unique_ptr<QTcpSocket>> streams;
        for (int i = 0; i < 2; ++i) {
            streams.push_back(std::make_unique<QTcpSocket>());
            streams.back()->connectToHost(QHostAddress::LocalHost, http.port());
            QVERIFY(streams.back()->waitForConnected(3000));
            streams.back()->write(Get("/api/events"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(http.streamCount(), 2, 5000);
        // A third stream, arriving while 2 are open, gets 503.
        const Reply third = Exchange(http.port(), Get("/api/events"));
        QCOMPARE(third.status, 503);

        std::vector<std::unique_ptr<QTcpSocket>> idle;
        for (int i = 0; i < 20; ++i) {
            idle.push_back(std::make_unique<QTcpSocket>());
            idle.back()->connectToHost(QHostAddress::LocalHost, http.port());
            QVERIFY(idle.back()->waitForConnected(3000));
            // Twenty silent connections against a limit of 6; the short wait between them lets the
            // server accept each one in turn, so they differ in age.
            QTest::qWait(5);
        }
        // The newest client is still answered, because it displaces the oldest waiting connection
        // instead of being turned away.
        QCOMPARE(Exchange(http.port(), Get("/api/reading")).status, 200);
        for (const auto& s : streams)
            QCOMPARE(s->state(), QAbstractSocket::ConnectedState);
        // At most 6 - 2 = 4 idle connections may survive, since the streams keep their places.
        QTRY_VERIFY_WITH_TIMEOUT(std::count_if(idle.begin(), idle.end(), [](const auto& s) {
                                     return s->state() == QAbstractSocket::ConnectedState;
                                 }) <= 4,
                                 5000);
        QCOMPARE(http.streamCount(), 2);
    }

    // A client that stops reading its stream loses it once enough is left unsent.
    void streamNobodyReadsIsClosed()
    {
        HttpLimits limits;
        limits.maxUnsentBytes = 16 * 1024;
        HttpSharing http({}, limits);
        QString error;
        QVERIFY(http.listen({QHostAddress(QHostAddress::LocalHost), 0}, &error));
        QTcpSocket s;
        s.setReadBufferSize(1024); // reads a little, then leaves the rest in the kernel
        s.connectToHost(QHostAddress::LocalHost, http.port());
        QVERIFY(s.waitForConnected(3000));
        s.write(Get("/api/events"));
        QTRY_COMPARE_WITH_TIMEOUT(http.streamCount(), 1, 5000);
        // Each event carries a 900-character value, so the unsent data passes the 16 KiB limit
        // quickly once the kernel's buffers are full.
        SharedReading r = Sample(QByteArray(900, '9').constData());
        for (int i = 0; i < 200000 && http.streamCount() > 0; ++i) {
            // A different count on every round makes each update new, so each one is pushed.
            r.readings = i + 2;
            http.update(r);
            // Events are processed every 100 updates so the server can write and notice the
            // backlog; the loop stops as soon as the stream is gone, or after 200000 rounds.
            if (i % 100 == 0)
                QCoreApplication::processEvents();
        }
        QTRY_COMPARE_WITH_TIMEOUT(http.streamCount(), 0, 5000);
    }
};

// The tests need no widgets, so they run without a GUI application object.
QTEST_GUILESS_MAIN(TestHttpSharing)
#include "tst_httpsharing.moc"
