// The HTTP side of the sharing, read-only, run in a thread of its own:
//   GET /              the live page (from the program's resources, no external URL)
//   GET /api/reading   the latest reading as JSON
//   GET /api/events    Server-Sent Events: the JSON of each new reading as it is taken
//   GET /metrics       the Prometheus text format
// HEAD is answered like GET without the body; every other method gets 405. With a token,
// the reading's routes need "Authorization: Bearer <token>" (401 otherwise); the page itself
// holds no reading and asks for the token. Requests are parsed by Qt HTTP Server; the limits
// on connections, request size and time are ConnectionGuard's.
#pragma once

#include "sharing/access.h"
#include "sharing/connectionguard.h"
#include "sharing/sharedreading.h"

#include <QAbstractHttpServer>
#include <QList>
#include <QPointer>

class QTcpSocket;
class QTimer;

class HttpSharing : public QAbstractHttpServer {
    Q_OBJECT
public:
    // An empty token: no authorization asked (loopback listeners only).
    explicit HttpSharing(QByteArray token, const HttpLimits& limits = {}, QObject* parent = nullptr);
    ~HttpSharing() override;

    // Listens; false with the reason in *error.
    bool listen(const ListenAddress& address, QString* error);
    quint16 port() const;

    // A new state of the reading: kept for requests, and pushed to the streams when it is a
    // new reading or the link changed.
    void update(const SharedReading& reading);

    int streamCount() const;

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    void openStream(QTcpSocket* socket);
    void push(const QByteArray& bytes);

    QByteArray token_;
    ConnectionGuard* guard_;
    QTimer* keepAlive_;
    SharedReading latest_;
    QByteArray latestJson_;
    QList<QPointer<QTcpSocket>> streams_;
};
