/*
 * Serves the reading over HTTP on top of QAbstractHttpServer, which takes its connections from a
 * ConnectionGuard bound in listen. handleRequest routes each parsed request and answers it
 * directly on the socket through Head, telling the guard when a request is answered. A GET of
 * /api/events instead becomes a Server-Sent Events stream kept in streams_. update stores each new
 * state and, when the readings or link change, rebuilds latestJson_ and pushes it to every stream,
 * while keepAlive_ pushes a comment every 15 seconds.
 */
#include "sharing/httpsharing.h"

#include "sharing/connectionguard.h"
#include "sharing/wireformat.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QTcpSocket>
#include <QTimer>

// The page is in the program library's resources: a static library's resources are linked
// in only when something asks for them.
static void LoadPageResource()
{
    // Qt does not allow Q_INIT_RESOURCE inside a namespace, so this function stands outside the
    // anonymous one.
    Q_INIT_RESOURCE(resources);
}

namespace {

// A stream without readings (a silent meter) still gets a comment now and then, so that
// proxies and the page know it is alive.
constexpr int KeepAliveMs = 15000;

QByteArray LivePage()
{
    QFile page(QStringLiteral(":/sharing/livepage.html"));
    // An unreadable resource gives an empty body, which is still answered with 200.
    return page.open(QIODevice::ReadOnly) ? page.readAll() : QByteArray();
}

// A negative length leaves out Content-Length and an empty type leaves out Content-Type; each
// extra header must end in CRLF, since the closing blank line follows it. Head(404, "Not Found",
// "text/plain", 0) gives the status line, Content-Type, "Content-Length: 0", the two fixed headers
// and an empty line.
QByteArray Head(int status, const char* reason, const QByteArray& type, qint64 length, const QByteArray& extra = {})
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    if (!type.isEmpty())
        head += "Content-Type: " + type + "\r\n";
    if (length >= 0)
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    head += "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n" + extra + "\r\n";
    return head;
}

} // namespace

HttpSharing::HttpSharing(QByteArray token, const HttpLimits& limits, QObject* parent)
    : QAbstractHttpServer(parent), token_(std::move(token)), guard_(new ConnectionGuard(limits, this)),
      keepAlive_(new QTimer(this))
{
    LoadPageResource();
    guard_->setHttpServer(this);
    // Requests that arrive before the first update get the JSON of a default reading.
    latestJson_ = ReadingJson(latest_);
    keepAlive_->setInterval(KeepAliveMs);
    // A line starting with a colon is an SSE comment, which clients ignore.
    keepAlive_->callOnTimeout(this, [this] { push(": keep-alive\n\n"); });
    keepAlive_->start();
}

HttpSharing::~HttpSharing() = default;

bool HttpSharing::listen(const ListenAddress& address, QString* error)
{
    if (!guard_->listen(address.host, address.port)) {
        *error = QStringLiteral("cannot listen on %1 port %2: %3")
                     .arg(address.host.toString())
                     .arg(address.port)
                     .arg(guard_->errorString());
        return false;
    }
    // bind is called only once the guard listens, so the server takes its connections from the
    // guard.
    bind(guard_);
    return true;
}

quint16 HttpSharing::port() const
{
    return guard_->serverPort();
}

int HttpSharing::streamCount() const
{
    return guard_->streamCount();
}

void HttpSharing::update(const SharedReading& reading)
{
    // latest_ takes every state, so /metrics sees it at once; the JSON rebuild and the push follow
    // only on news.
    const bool news = reading.readings != latest_.readings || reading.linkUp != latest_.linkUp;
    latest_ = reading;
    if (!news)
        return;
    latestJson_ = ReadingJson(latest_);
    push("data: " + latestJson_ + "\n\n");
}

void HttpSharing::push(const QByteArray& bytes)
{
    // Walking backwards keeps the indices of the unvisited entries valid as entries are removed.
    for (qsizetype i = streams_.size() - 1; i >= 0; --i) {
        QTcpSocket* s = streams_.at(i);
        // A null QPointer means the socket has been deleted.
        if (!s || s->state() != QAbstractSocket::ConnectedState) {
            streams_.removeAt(i);
            continue;
        }
        // A client that does not read its stream loses it, rather than making it pile up here.
        if (s->bytesToWrite() > guard_->limits().maxUnsentBytes) {
            streams_.removeAt(i);
            // abort ends the connection at once, and its disconnected signal lets the guard free
            // the stream's place.
            s->abort();
            continue;
        }
        s->write(bytes);
    }
}

bool HttpSharing::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    // A WebSocket upgrade is not ours to take: the server then answers it as missing.
    if (!request.value("upgrade").isEmpty())
        return false;

    const auto method = request.method();
    const bool head = method == QHttpServerRequest::Method::Head;
    const QString path = request.url().path();
    auto answer = [&](int status, const char* reason, const QByteArray& type, const QByteArray& body,
                      const QByteArray& extra = {}) {
        // The length is the body's even for HEAD, so a HEAD answer carries the Content-Length of
        // the GET without its bytes.
        socket->write(Head(status, reason, type, body.size(), extra));
        if (!head)
            socket->write(body);
        // This restarts the guard's byte count and deadline for a following request on the same
        // connection.
        guard_->requestAnswered(socket);
        if (request.value("connection").toLower().contains("close"))
            socket->disconnectFromHost();
    };

    if (method != QHttpServerRequest::Method::Get && !head) {
        answer(405, "Method Not Allowed", "text/plain", "Only GET and HEAD: this server is read-only.\n",
               "Allow: GET, HEAD\r\n");
        return true;
    }
    // The page needs no token: it is answered before the authorization check, and so is a 404 for
    // an unknown path.
    if (path == QLatin1String("/") || path == QLatin1String("/index.html")) {
        answer(200, "OK", "text/html; charset=utf-8", LivePage(),
               "Content-Security-Policy: default-src 'none'; script-src 'unsafe-inline'; style-src "
               "'unsafe-inline'; connect-src 'self'; img-src 'self' data:\r\n");
        return true;
    }
    const bool reading = path == QLatin1String("/api/reading");
    const bool events = path == QLatin1String("/api/events");
    const bool metrics = path == QLatin1String("/metrics");
    if (!reading && !events && !metrics) {
        answer(404, "Not Found", "text/plain", "Not found.\n");
        return true;
    }
    // An empty token means no check; otherwise the header is compared in constant time through
    // BearerMatches.
    if (!token_.isEmpty() && !BearerMatches(request.value("authorization"), token_)) {
        answer(401, "Unauthorized", "text/plain", "A bearer token is needed.\n",
               "WWW-Authenticate: Bearer realm=\"radozodi\"\r\n");
        return true;
    }
    if (reading)
        answer(200, "OK", "application/json", latestJson_ + '\n');
    else if (metrics)
        answer(200, "OK", "text/plain; version=0.0.4; charset=utf-8",
               MetricsText(latest_)
                   + "# HELP radozodi_http_streams Pages and other clients following the push stream.\n"
                     "# TYPE radozodi_http_streams gauge\nradozodi_http_streams "
                   + QByteArray::number(guard_->streamCount()) + '\n');
    else if (head)
        answer(200, "OK", "text/event-stream", QByteArray());
    else
        openStream(socket);
    return true;
}

void HttpSharing::openStream(QTcpSocket* socket)
{
    // When every stream place is taken, the client gets 503 and the connection is closed, and the
    // socket never enters streams_.
    if (!guard_->startStream(socket)) {
        socket->write(Head(503, "Service Unavailable", "text/plain", 0, "Retry-After: 10\r\nConnection: close\r\n"));
        socket->disconnectFromHost();
        return;
    }
    // No length: the stream's body ends when the connection does.
    socket->write(Head(200, "OK", "text/event-stream", -1, "Connection: close\r\n"));
    // "retry: 2000" sets the client's reconnection delay to two seconds, and the first event gives
    // it the current reading at once.
    socket->write("retry: 2000\n\ndata: " + latestJson_ + "\n\n");
    // From here on push writes to this socket; startStream has already cut the server's reader off
    // it.
    streams_.append(socket);
}

void HttpSharing::missingHandler(const QHttpServerRequest&, QTcpSocket* socket)
{
    // Reached for requests that handleRequest turns down, such as a WebSocket upgrade.
    socket->write(Head(404, "Not Found", "text/plain", 0, "Connection: close\r\n"));
}
