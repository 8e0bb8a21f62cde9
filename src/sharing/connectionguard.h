// The HTTP server's listening socket with the limits that keep bad clients cheap:
//  - at most maxConnections open connections; at the limit a new connection takes the place
//    of the oldest one that is waiting for a request (a live stream is never displaced), and
//    is closed at once when every place holds a stream;
//  - at most maxRequestBytes of request (line, headers and body) before the answer: more is
//    answered with 431 and the connection is closed;
//  - requestTimeoutMs for a whole request, counted from the connection's opening or from the
//    previous answer, whatever the client sends meanwhile: a silent or trickling client is
//    closed then;
//  - at most maxStreams push streams; a stream whose client leaves maxUnsentBytes unread is
//    closed (see HttpSharing).
// The limits are HttpLimits' defaults (tests make them small).
// Nothing is counted per address: when a flood ends, the next good client is served at once.
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QTcpServer>

class QTcpSocket;
class QTimer;

struct HttpLimits {
    int maxConnections = 256;
    int maxStreams = 128;
    qint64 maxRequestBytes = 16 * 1024;
    int requestTimeoutMs = 10000;
    qint64 maxUnsentBytes = 64 * 1024;
};

class ConnectionGuard : public QTcpServer {
    Q_OBJECT
public:
    explicit ConnectionGuard(const HttpLimits& limits, QObject* parent = nullptr);
    const HttpLimits& limits() const { return limits_; }

    // The HTTP server that parses the requests: its readers are cut off a connection that
    // has become a stream or was refused.
    void setHttpServer(QObject* server) { http_ = server; }

    // A request has been answered: the next one gets its full allowance and time.
    void requestAnswered(QTcpSocket* socket);
    // The connection now carries a push stream: no more requests are read on it, and it stays
    // open without a deadline. False when MaxStreams streams are open already.
    bool startStream(QTcpSocket* socket);

    int connectionCount() const { return int(connections_.size()); }
    int streamCount() const { return streams_; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    struct Connection {
        QElapsedTimer opened;
        qint64 received = 0;
        bool streaming = false;
        bool refused = false;
        QTimer* deadline = nullptr;
    };

    void onReadyRead(QTcpSocket* socket);
    void refuse(QTcpSocket* socket, const QByteArray& response);
    void forget(QTcpSocket* socket);
    bool evictOldestWaiting();

    HttpLimits limits_;
    QHash<QTcpSocket*, Connection> connections_;
    int streams_ = 0;
    QObject* http_ = nullptr;
};
