// COM number -> serial device: a comN link in the port-map folder wins, otherwise the n-th
// port the system reports (USB adapters first).
#include "platform/portmap.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsUsbAdapter(const QString& name)
{
    const QString base = QFileInfo(name).fileName();
    return base.startsWith(QLatin1String("ttyUSB")) || base.startsWith(QLatin1String("ttyACM"));
}

// Splits "ttyS10" into ("ttyS", 10) so that ttyS2 sorts before ttyS10.
std::pair<QString, qint64> SortKey(const QString& name)
{
    const QString base = QFileInfo(name).fileName();
    qsizetype digits = base.size();
    while (digits > 0 && base.at(digits - 1).isDigit())
        --digits;
    const QString tail = base.mid(digits).right(15); // bounded: an absurd name cannot overflow
    return {base.left(digits), tail.isEmpty() ? -1 : tail.toLongLong()};
}

// The system's serial ports in COM order. Asking the system for them reads every tty
// device's details (milliseconds of work); a port that comes or goes adds or removes a node
// in /dev, which changes the folder's modification time: the list is asked for again only then.
struct SystemPorts {
    QStringList names;
    QHash<QString, QString> descriptions;
    QByteArray devStamp; // /dev's modification and change times when the list was made
    bool valid = false;
};

QByteArray DevStamp()
{
    struct stat st {};
    if (::stat("/dev", &st) != 0)
        return {};
    return QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' + QByteArray::number(qint64(st.st_mtim.tv_nsec)) +
           '/' + QByteArray::number(qint64(st.st_ctim.tv_sec)) + '.' + QByteArray::number(qint64(st.st_ctim.tv_nsec));
}

const SystemPorts& CurrentSystemPorts()
{
    static SystemPorts cache;
    const QByteArray stamp = DevStamp();
    if (cache.valid && !stamp.isEmpty() && stamp == cache.devStamp)
        return cache;
    SystemPorts fresh;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : ports) {
        fresh.names << info.systemLocation();
        fresh.descriptions.insert(info.systemLocation(), info.description());
    }
    fresh.names = OrderSystemPorts(fresh.names);
    fresh.devStamp = stamp;
    fresh.valid = true;
    cache = std::move(fresh);
    return cache;
}

} // namespace

QString PortMapDir()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return QDir::cleanPath(QString::fromLocal8Bit(runtime) + QLatin1String("/radozodi/ports"));
    return QStringLiteral("/tmp/radozodi-%1/ports").arg(::getuid());
}

QStringList OrderSystemPorts(QStringList names)
{
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const bool usbA = IsUsbAdapter(a), usbB = IsUsbAdapter(b);
        if (usbA != usbB)
            return usbA;
        const auto ka = SortKey(a), kb = SortKey(b);
        if (ka.first != kb.first)
            return ka.first < kb.first;
        if (ka.second != kb.second)
            return ka.second < kb.second;
        return a < b;
    });
    return names;
}

PortTarget ResolveComPort(int comPort)
{
    if (comPort < 1 || comPort > MaxComPort)
        return {QString(), QStringLiteral("no device")};

    // 1. The port map: comN is a link to the device (a stable /dev/serial/by-id/ name, or the
    //    virtual meter's pty).
    const QString entry = PortMapDir() + QStringLiteral("/com%1").arg(comPort);
    const QFileInfo link(entry);
    if (link.isSymLink()) {
        const QString target = link.symLinkTarget();
        if (target.isEmpty() || !QFileInfo::exists(target))
            return {QString(), QStringLiteral("no device (com%1 in the port map points to the missing %2)")
                                   .arg(comPort)
                                   .arg(target.isEmpty() ? QStringLiteral("nothing") : target)};
        return {target, QStringLiteral("%1 (port map)").arg(target)};
    }
    if (link.exists())
        return {entry, QStringLiteral("%1 (port map)").arg(entry)};

    // 2. The n-th serial port the system reports.
    const SystemPorts& ports = CurrentSystemPorts();
    const QStringList& names = ports.names;
    const QHash<QString, QString>& descriptions = ports.descriptions;
    if (comPort > names.size())
        return {QString(), QStringLiteral("no device")};
    const QString device = names.at(comPort - 1);
    const QString what = descriptions.value(device);
    return {device, what.isEmpty() ? device : QStringLiteral("%1 (%2)").arg(device, what)};
}
