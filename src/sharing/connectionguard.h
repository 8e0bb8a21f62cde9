// The HTTP server's listening socket with the limits that keep bad clients cheap:
//  - at most MaxConnections open connections; at the limit a new connection takes the place
//    of the oldest one that is waiting for a request (a live stream is never displaced), and
//    is closed at once when every place holds a stream;
//  - at most MaxRequestBytes of request (line, headers and body) before the answer: more is
//    answered with 431 and the connection is closed;
//  - RequestTimeoutMs for a whole request, counted from the connection's opening or from the
//    previous answer, whatever the client sends meanwhile: a silent or trickling client is
//    closed then;
//  - at most MaxStreams push streams; a stream whose client leaves MaxUnsentBytes unread is
//    closed (see HttpSharing).
// Nothing is counted per address: when a flood ends, the next good client is served at once.
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QTcpServer>

class QTcpSocket;
class QTimer;

class ConnectionGuard : public QTcpServer {
    Q_OBJECT
public:
    static constexpr int MaxConnections = 256;
    static constexpr int MaxStreams = 128;
    static constexpr qint64 MaxRequestBytes = 16 * 1024;
    static constexpr int RequestTimeoutMs = 10000;
    static constexpr qint64 MaxUnsentBytes = 64 * 1024;

    explicit ConnectionGuard(QObject* parent = nullptr);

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

    QHash<QTcpSocket*, Connection> connections_;
    int streams_ = 0;
    QObject* http_ = nullptr;
};
