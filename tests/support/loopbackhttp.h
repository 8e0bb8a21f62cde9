// A bare HTTP client for tests: raw bytes to a loopback port and the answer back, read in
// the event loop (so that a server in the same process goes on running), bounded in time.
// Only 127.0.0.1 is ever dialled.
#pragma once

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QtTest>

struct Reply {
    bool closed = false;  // the server closed the connection
    int status = 0;       // 0: no status line came
    QByteArray head, body;
};

// Sends raw bytes and reads the answer: up to its Content-Length, or until the server closes,
// for at most ms milliseconds.
inline Reply Exchange(quint16 port, const QByteArray& request, int ms = 5000)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(ms))
        return {};
    s.write(request);
    QByteArray bytes;
    QElapsedTimer t;
    t.start();
    Reply r;
    while (t.elapsed() < ms) {
        if (s.state() != QAbstractSocket::ConnectedState) {
            bytes += s.readAll();
            r.closed = true;
            break;
        }
        QTest::qWait(5); // the server runs in this thread's event loop
        bytes += s.readAll();
        const qsizetype end = bytes.indexOf("\r\n\r\n");
        if (end < 0)
            continue;
        const QByteArray head = bytes.left(end);
        const qsizetype at = head.toLower().indexOf("content-length:");
        if (at >= 0 && bytes.size() - end - 4 >= head.mid(at + 15).split('\r').first().trimmed().toLongLong())
            break;
    }
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    r.head = end < 0 ? bytes : bytes.left(end);
    r.body = end < 0 ? QByteArray() : bytes.mid(end + 4);
    if (r.head.startsWith("HTTP/1.1 "))
        r.status = r.head.mid(9, 3).toInt();
    return r;
}

inline QByteArray Get(const char* path, const QByteArray& extra = {})
{
    return QByteArray("GET ") + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

