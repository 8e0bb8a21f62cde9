// The virtual meter on a pseudo-terminal. The master side is ours: bytes the program writes
// to the slave arrive here, go through the engine, and its answer is written back, at once
// or paced like a 9600-baud line. We keep one slave descriptor open ourselves, so the
// program can close and reopen the port without the pty reporting a hang-up; stop() closes
// both, and the program's open port then reads a hang-up, as with a pulled cable.
#include "vmeter/ptymeter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace vmeter {

namespace {

constexpr qint64 kByteNs = 1041667; // 10 bits at 9600 baud

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

QString errnoText(const char* what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(strerror(errno)));
}

} // namespace

PtyMeter::PtyMeter(QObject* parent) : QObject(parent)
{
    elapsed_.start(); // one time base for the whole life, so the clock runs on across restarts
    paceTimer_ = new QTimer(this);
    paceTimer_->setTimerType(Qt::PreciseTimer);
    paceTimer_->setInterval(1);
    connect(paceTimer_, &QTimer::timeout, this, &PtyMeter::sendNext);
    dueTimer_ = new QTimer(this);
    dueTimer_->setTimerType(Qt::PreciseTimer);
    dueTimer_->setSingleShot(true);
    connect(dueTimer_, &QTimer::timeout, this, &PtyMeter::sendDue);
}

PtyMeter::~PtyMeter()
{
    stop();
}

QString PtyMeter::portMapDir()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return QFile::decodeName(runtime) + QStringLiteral("/radozodi/ports");
    return QStringLiteral("/tmp/radozodi-%1/ports").arg(::getuid());
}

bool PtyMeter::start(int comPort, bool pace9600)
{
    stop();
    error_.clear();
    pace_ = pace9600;

    masterFd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (masterFd_ < 0) {
        error_ = errnoText("posix_openpt");
        return false;
    }
    char name[128] = {};
    if (::grantpt(masterFd_) != 0 || ::unlockpt(masterFd_) != 0 ||
        ::ptsname_r(masterFd_, name, sizeof name) != 0) {
        error_ = errnoText("pty set-up");
        closeFd(masterFd_);
        return false;
    }
    slavePath_ = QString::fromLocal8Bit(name);

    keepSlaveFd_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios tio{};
    if (keepSlaveFd_ < 0 || ::tcgetattr(keepSlaveFd_, &tio) != 0) {
        error_ = errnoText("opening the pty slave");
        stop();
        return false;
    }
    // Raw bytes both ways: no echo, no line editing, no CR/LF translation.
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, B9600);
    if (::tcsetattr(keepSlaveFd_, TCSANOW, &tio) != 0) {
        error_ = errnoText("setting the pty raw");
        stop();
        return false;
    }

    notifier_ = new QSocketNotifier(masterFd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &PtyMeter::onReadable);
    writeNotifier_ = new QSocketNotifier(masterFd_, QSocketNotifier::Write, this);
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_, &QSocketNotifier::activated, this, &PtyMeter::sendNext);

    if (comPort > 0 && !registerLink(comPort)) {
        const QString why = error_;
        stop();
        error_ = why;
        return false;
    }
    comPort_ = comPort;
    return true;
}

void PtyMeter::stop()
{
    paceTimer_->stop();
    dueTimer_->stop();
    engine_.takeDue(std::numeric_limits<qint64>::max()); // late answers die with the line
    // Notifiers are switched off before their descriptor closes, and deleted later: stop()
    // may run in a slot of bytesReceived, inside the read notifier's own handler.
    for (QSocketNotifier* n : {notifier_, writeNotifier_}) {
        if (n) {
            n->setEnabled(false);
            n->disconnect(this);
            n->deleteLater();
        }
    }
    notifier_ = nullptr;
    writeNotifier_ = nullptr;
    outQueue_.clear();
    removeLink();
    closeFd(keepSlaveFd_);
    closeFd(masterFd_);
    slavePath_.clear();
    comPort_ = 0;
}

bool PtyMeter::registerLink(int comPort)
{
    const QString dir = portMapDir();
    if (!QDir().mkpath(dir)) {
        error_ = QStringLiteral("cannot create the port-map folder %1").arg(dir);
        return false;
    }
    if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR") ||
        qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // The /tmp fallback is shared by all users: keep ours private.
        QFile::setPermissions(QFileInfo(dir).absolutePath(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString link = QStringLiteral("%1/com%2").arg(dir).arg(comPort);
    const QString temp = link + QStringLiteral(".new");
    // Build the new link beside the old one and rename it over: a stale link is replaced
    // in one step, and a reader never finds comN missing.
    const QByteArray tempName = QFile::encodeName(temp);
    ::unlink(tempName.constData());
    if (::symlink(QFile::encodeName(slavePath_).constData(), tempName.constData()) != 0 ||
        ::rename(tempName.constData(), QFile::encodeName(link).constData()) != 0) {
        error_ = errnoText("registering the COM link");
        ::unlink(tempName.constData());
        return false;
    }
    linkPath_ = link;
    return true;
}

void PtyMeter::removeLink()
{
    if (linkPath_.isEmpty())
        return;
    // Only our own link: another meter may have taken the COM number meanwhile.
    if (QFileInfo(linkPath_).symLinkTarget() == slavePath_)
        QFile::remove(linkPath_);
    linkPath_.clear();
}

void PtyMeter::onReadable()
{
    if (masterFd_ < 0)
        return;
    QByteArray got;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(masterFd_, buf, sizeof buf);
        if (n > 0) {
            got.append(buf, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // EAGAIN: all read. EIO cannot happen while our slave keeper is open.
    }
    if (got.isEmpty())
        return;
    queueAnswer(engine_.feed(got, nowMs()));
    scheduleDue();
    emit bytesReceived(got);
}

void PtyMeter::sendDue()
{
    queueAnswer(engine_.takeDue(nowMs()));
    scheduleDue();
}

void PtyMeter::scheduleDue()
{
    const qint64 due = engine_.nextDueMs();
    if (due < 0 || masterFd_ < 0) {
        dueTimer_->stop();
        return;
    }
    dueTimer_->start(int(std::clamp<qint64>(due - nowMs(), 0, 24 * 3600 * 1000)));
}

void PtyMeter::queueAnswer(const QByteArray& bytes)
{
    if (bytes.isEmpty() || masterFd_ < 0)
        return;
    if (!pace_) {
        outQueue_ += bytes;
        sendNext();
        return;
    }
    if (outQueue_.isEmpty()) {
        paceStartNs_ = elapsed_.nsecsElapsed();
        paceSent_ = 0;
    }
    outQueue_ += bytes;
    if (!paceTimer_->isActive())
        paceTimer_->start();
}

// Writes up to maxBytes of the queue; false when the pty would block.
bool PtyMeter::writeSome(qsizetype maxBytes)
{
    while (maxBytes > 0 && !outQueue_.isEmpty()) {
        const ssize_t n = ::write(masterFd_, outQueue_.constData(),
                                  size_t(std::min(maxBytes, outQueue_.size())));
        if (n > 0) {
            outQueue_.remove(0, n);
            maxBytes -= n;
            paceSent_ += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return false;
    }
    return true;
}

void PtyMeter::sendNext()
{
    if (masterFd_ < 0)
        return;
    if (!pace_) {
        // When the program does not read, the pty fills up: wait until it has room.
        const bool done = writeSome(outQueue_.size());
        if (writeNotifier_)
            writeNotifier_->setEnabled(!done || !outQueue_.isEmpty());
        return;
    }
    // Paced: as many bytes as a 9600-baud line would have carried by now.
    const qint64 due = (elapsed_.nsecsElapsed() - paceStartNs_) / kByteNs - paceSent_;
    if (due > 0)
        writeSome(due);
    if (outQueue_.isEmpty())
        paceTimer_->stop();
}

} // namespace vmeter
