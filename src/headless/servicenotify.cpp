/*
 * Sends service-manager state datagrams to the Unix socket named by NOTIFY_SOCKET. The constructor
 * starts a watchdog timer only when WATCHDOG_USEC is a positive number meant for this process,
 * ready() sends READY=1 and destruction sends STOPPING=1. Each send opens, uses and closes its own
 * socket.
 */
#include "headless/servicenotify.h"

#include <QTimer>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

ServiceNotifier::ServiceNotifier(QObject* parent) : QObject(parent)
{
    // WATCHDOG_USEC is meant for this process only when WATCHDOG_PID is unset or ours.
    const QByteArray pid = qgetenv("WATCHDOG_PID");
    bool ok = false;
    const qint64 usec = qEnvironmentVariable("WATCHDOG_USEC").toLongLong(&ok);
    if (!ok || usec <= 0 || (!pid.isEmpty() && pid.toLongLong() != ::getpid()))
        return;
    watchdog_ = new QTimer(this);
    // Half the interval in milliseconds, held between 0.5 s and one hour: WATCHDOG_USEC=30000000
    // gives 30000000 / 2000 = 15000 ms.
    watchdog_->setInterval(static_cast<int>(qBound<qint64>(500, usec / 2000, qint64(3600) * 1000)));
    watchdog_->callOnTimeout(this, [] { notify("WATCHDOG=1"); });
    watchdog_->start();
}

ServiceNotifier::~ServiceNotifier()
{
    notify("STOPPING=1");
}

void ServiceNotifier::ready()
{
    notify("READY=1");
}

bool ServiceNotifier::notify(const QByteArray& state)
{
    QByteArray path = qgetenv("NOTIFY_SOCKET");
    // A path of sun_path's size or longer is refused, so the copy below always fits.
    if (path.isEmpty() || path.size() >= qsizetype(sizeof(sockaddr_un::sun_path)))
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    if (path.startsWith('@'))
        address.sun_path[0] = '\0'; // an abstract socket
    // The length counts the path bytes only, with no terminating zero, so an abstract name is sent
    // exactly as given.
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const ssize_t sent = ::sendto(fd, state.constData(), static_cast<size_t>(state.size()), MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&address), length);
    ::close(fd);
    return sent == state.size();
}
