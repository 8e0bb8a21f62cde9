// The program's one serial port. A COM number (1..16) is resolved to a device at every
// open (see portmap.h), so a re-plugged adapter or a restarted virtual meter is found again.
// The port always runs at 9600 baud, no parity, 8 data bits, 1 stop bit, no handshaking.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSerialPort;

class SerialPort : public QObject {
    Q_OBJECT
public:
    explicit SerialPort(QObject* parent = nullptr);
    ~SerialPort() override;

    // Opens COM n. On failure returns false; failureReason() and failureHint() say why.
    bool open(int comPort);
    void close();
    bool isOpen() const;

    int comPort() const { return comPort_; }
    QString device() const { return device_; } // the device the last open resolved to

    // The system's reason for the last failure (open, or the line failing while open),
    // and a hint for the user (join dialout, close the other program, ...), may be empty.
    QString failureReason() const { return reason_; }
    QString failureHint() const { return hint_; }

    // Every byte received so far, also bytes the event loop has not yet picked up.
    QByteArray readAll();
    // Number of bytes waiting to be read.
    qint64 bytesWaiting();
    // Sends the bytes. False when the port is not open or the write failed (the port is then closed).
    bool write(const QByteArray& bytes);

    // Batch receiving, for a long transfer that the caller reads at its own pace: the event loop
    // no longer wakes for every byte as it arrives (at 9600 baud, up to a thousand times a
    // second); readAll() and bytesWaiting() still fetch everything the system holds.
    void setBatchReceive(bool on);

signals:
    // The line failed while open (hang-up, adapter pulled). The port is already closed.
    void lost(const QString& reason);

private:
    void fail(const QString& reason);
    void pullPending();
    void applyBatchReceive();

    QSerialPort* port_ = nullptr;
    int comPort_ = 0;
    QString device_;
    QString reason_;
    QString hint_;
    bool configuring_ = false; // setting the modem lines, which ptys do not have
    bool failing_ = false;     // closing after a line failure: report it once
    bool batch_ = false;       // batch receiving: no wake-up for every byte
};
