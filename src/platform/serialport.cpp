// The program's serial port over QSerialPort: 9600 baud, 8N1, no handshaking, raw bytes.
// A line that fails while open (hang-up, adapter pulled) is closed at the first error: left
// open, QSerialPort keeps reporting the same error at full CPU.
#include "platform/serialport.h"

#include "platform/portmap.h"

#include <QSerialPort>
#include <QSocketNotifier>

namespace {

QString MissingDeviceHint(int comPort)
{
    const QString dir = PortMapDir();
    return QStringLiteral("Plug in the meter's serial adapter, or link the device as com%1 in the "
                          "port-map folder %2, for example:\n"
                          "mkdir -p %2 && ln -s /dev/serial/by-id/<adapter> %2/com%1")
        .arg(comPort)
        .arg(dir);
}

} // namespace

SerialPort::SerialPort(QObject* parent) : QObject(parent), port_(new QSerialPort(this))
{
    connect(port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError)
            return;
        if (configuring_ && error == QSerialPort::UnsupportedOperationError)
            return; // a pty has no modem lines
        if (!port_->isOpen() || failing_)
            return; // open failures are handled by open(); a closed port reports nothing more
        fail(port_->errorString());
    });
}

SerialPort::~SerialPort()
{
    // No lost() from a port that is being destroyed with its owner.
    port_->disconnect(this);
    port_->close();
}

bool SerialPort::open(int comPort)
{
    close();
    comPort_ = comPort;
    reason_.clear();
    hint_.clear();

    // 0 (or any number out of range) is what a name other than "COM1" .. "COM16" gives: no
    // device can be looked up for it, and no port-map link can be suggested.
    if (comPort < 1 || comPort > MaxComPort) {
        reason_ = QStringLiteral("The port name is not one of COM1 to COM16.");
        hint_ = QStringLiteral("Start again and choose COM1 to COM16: capitals, no spaces, for example COM3.");
        return false;
    }

    const PortTarget target = ResolveComPort(comPort);
    device_ = target.device;
    if (device_.isEmpty()) {
        reason_ = QStringLiteral("COM %1 is not connected to a device").arg(comPort);
        hint_ = MissingDeviceHint(comPort);
        return false;
    }

    port_->setPortName(device_);
    port_->setBaudRate(QSerialPort::Baud9600);
    port_->setDataBits(QSerialPort::Data8);
    port_->setParity(QSerialPort::NoParity);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    port_->setReadBufferSize(0); // a read takes every byte buffered so far

    if (!port_->open(QIODevice::ReadWrite)) {
        const QSerialPort::SerialPortError error = port_->error();
        reason_ = port_->errorString();
        port_->clearError();
        if (error == QSerialPort::DeviceNotFoundError) {
            reason_ = QStringLiteral("COM %1 is not connected to a device (%2: %3)")
                          .arg(comPort)
                          .arg(device_, reason_);
            hint_ = MissingDeviceHint(comPort);
        } else if (reason_.contains(QLatin1String("locking"), Qt::CaseInsensitive)) {
            hint_ = QStringLiteral("Another program is using %1. Close it (or the other copy of this "
                                   "program) and try again.")
                        .arg(device_);
        } else if (reason_.contains(QLatin1String("lock file"), Qt::CaseInsensitive)) {
            hint_ = QStringLiteral("The port's lock file could not be created: the lock folder "
                                   "(/var/lock or /run/lock) must be writable for you.");
        } else if (error == QSerialPort::PermissionError ||
                   reason_.contains(QLatin1String("Permission denied"), Qt::CaseInsensitive)) {
            hint_ = QStringLiteral("You may not use %1. Join the dialout group "
                                   "(sudo usermod -aG dialout $USER) and log in again. On some "
                                   "desktops the brltty package grabs USB-serial adapters; remove it "
                                   "if the adapter keeps disappearing.")
                        .arg(device_);
        }
        return false;
    }

    // The meter does not need the modem lines, but some adapters power their level converter
    // from them. Ptys have none: setting them fails with UnsupportedOperationError.
    configuring_ = true;
    port_->setDataTerminalReady(true);
    port_->setRequestToSend(true);
    configuring_ = false;
    if (port_->error() == QSerialPort::UnsupportedOperationError)
        port_->clearError();
    return port_->isOpen();
}

void SerialPort::close()
{
    if (port_->isOpen())
        port_->close();
    port_->clearError();
}

bool SerialPort::isOpen() const { return port_->isOpen(); }

void SerialPort::pullPending()
{
    // Bytes the kernel holds but the event loop has not yet moved into QSerialPort's buffer.
    // waitForReadyRead(0) only polls; the TimeoutError it sets when nothing waits is no fault.
    // Bounded, so that a flooding line cannot keep us here.
    for (int round = 0; round < 16 && port_->isOpen(); ++round) {
        const bool got = port_->waitForReadyRead(0);
        if (port_->isOpen() && port_->error() == QSerialPort::TimeoutError)
            port_->clearError();
        if (!got)
            break;
    }
}

void SerialPort::setBatchReceive(bool on)
{
    batch_ = on;
    applyBatchReceive();
}

void SerialPort::applyBatchReceive()
{
    // QSerialPort watches its descriptor with a read notifier of its own, and switches it on
    // again at every read; reads go on through waitForReadyRead(0) in pullPending().
    for (QSocketNotifier* n : port_->findChildren<QSocketNotifier*>()) {
        if (n->type() == QSocketNotifier::Read && n->isEnabled() == batch_)
            n->setEnabled(!batch_);
    }
}

QByteArray SerialPort::readAll()
{
    if (!port_->isOpen())
        return {};
    pullPending();
    if (!port_->isOpen())
        return {};
    const QByteArray bytes = port_->readAll();
    if (batch_)
        applyBatchReceive();
    return bytes;
}

qint64 SerialPort::bytesWaiting()
{
    if (!port_->isOpen())
        return 0;
    pullPending();
    return port_->isOpen() ? port_->bytesAvailable() : 0;
}

bool SerialPort::write(const QByteArray& bytes)
{
    if (!port_->isOpen())
        return false;
    const qint64 written = port_->write(bytes);
    if (written != bytes.size()) {
        if (port_->isOpen())
            fail(port_->errorString());
        return false;
    }
    // Hand the bytes to the kernel now, so the meter's answer time starts with this call.
    port_->flush();
    return port_->isOpen();
}

void SerialPort::fail(const QString& reason)
{
    failing_ = true;
    reason_ = reason.isEmpty() ? QStringLiteral("The serial line failed") : reason;
    hint_.clear();
    port_->close();
    port_->clearError();
    failing_ = false;
    emit lost(reason_);
}
