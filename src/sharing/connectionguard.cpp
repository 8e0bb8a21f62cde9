/*
 * Tracks each accepted connection of the HTTP server in connections_, keyed by socket, and
 * enforces the limits its header describes. incomingConnection registers a socket and its deadline
 * before handing it on. onReadyRead and refuse police the request size, and the HTTP server calls
 * requestAnswered or startStream as it answers a request or opens a stream. forget removes an
 * entry once its socket disconnects or is destroyed.
 */
#include "sharing/connectionguard.h"

#include <QTcpSocket>
#include <QTimer>

#include <unistd.h>

ConnectionGuard::ConnectionGuard(const HttpLimits& limits, QObject* parent) : QTcpServer(parent), limits_(limits)
{
}

void ConnectionGuard::incomingConnection(qintptr descriptor)
{
    // At the limit a waiting connection is aborted to make room; only when every entry streams is
    // the new descriptor closed unread.
    if (connections_.size() >= limits_.maxConnections && !evictOldestWaiting()) {
        ::close(static_cast<int>(descriptor)); // every place holds a live stream
        return;
    }
    auto* socket = new QTcpSocket(this);
    // On failure the socket never took the descriptor, so it is closed by hand.
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        ::close(static_cast<int>(descriptor));
        return;
    }
    Connection& c = connections_[socket];
    c.opened.start();
    // The timer is the socket's child, so it is destroyed with the socket; its timeout aborts the
    // socket.
    c.deadline = new QTimer(socket);
    c.deadline->setSingleShot(true);
    c.deadline->callOnTimeout(socket, &QTcpSocket::abort);
    c.deadline->start(limits_.requestTimeoutMs);
    // Connected before the HTTP server's own reader, so this sees every byte first.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { forget(socket); });
    // Both signals call forget, which ignores a socket it no longer holds, so the second call does
    // nothing.
    connect(socket, &QObject::destroyed, this, [this, socket] { forget(socket); });
    addPendingConnection(socket);
}

void ConnectionGuard::onReadyRead(QTcpSocket* socket)
{
    auto it = connections_.find(socket);
    if (it == connections_.end())
        return;
    if (it->streaming || it->refused) {
        socket->readAll(); // a stream's client has nothing more to ask
        return;
    }
    // The HTTP server reads all that is waiting at each signal, so what waits now is new.
    it->received += socket->bytesAvailable();
    if (it->received > limits_.maxRequestBytes)
        refuse(socket, "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

void ConnectionGuard::refuse(QTcpSocket* socket, const QByteArray& response)
{
    auto it = connections_.find(socket);
    if (it != connections_.end()) {
        it->refused = true;
        // A refused connection gets two seconds to receive its answer before the deadline aborts
        // it.
        it->deadline->start(2000); // time to take the answer, then gone
    }
    if (http_)
        disconnect(socket, &QTcpSocket::readyRead, http_, nullptr);
    socket->readAll();
    socket->write(response);
    socket->disconnectFromHost();
}

void ConnectionGuard::requestAnswered(QTcpSocket* socket)
{
    auto it = connections_.find(socket);
    if (it == connections_.end() || it->streaming)
        return;
    // The count starts from what is already buffered, so pipelined bytes still count against the
    // next request's allowance.
    it->received = socket->bytesAvailable(); // a pipelined request that is already here
    it->deadline->start(limits_.requestTimeoutMs);
}

bool ConnectionGuard::startStream(QTcpSocket* socket)
{
    auto it = connections_.find(socket);
    if (it == connections_.end() || streams_ >= limits_.maxStreams)
        return false;
    it->streaming = true;
    it->deadline->stop();
    ++streams_;
    if (http_)
        disconnect(socket, &QTcpSocket::readyRead, http_, nullptr);
    return true;
}

void ConnectionGuard::forget(QTcpSocket* socket)
{
    auto it = connections_.find(socket);
    if (it == connections_.end())
        return;
    // Decrementing here keeps streams_ equal to the number of streaming entries.
    if (it->streaming)
        --streams_;
    connections_.erase(it);
}

bool ConnectionGuard::evictOldestWaiting()
{
    QTcpSocket* oldest = nullptr;
    // Starting at -1 lets the first waiting connection be chosen even at zero elapsed time.
    qint64 age = -1;
    for (auto it = connections_.cbegin(); it != connections_.cend(); ++it)
        if (!it->streaming && it->opened.elapsed() > age) {
            age = it->opened.elapsed();
            oldest = it.key();
        }
    if (!oldest)
        return false;
    // Forgetting first means the disconnected signal that abort raises finds nothing left to
    // remove.
    forget(oldest);
    oldest->abort();
    return true;
}
