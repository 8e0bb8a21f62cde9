// The virtual meter on a pseudo-terminal, driven by the Qt event loop of the process it
// runs in: the command-line tool uses it, and so do tests, in-process. start() creates the
// pty and registers its device as comN in the port-map folder; stop() closes it, which the
// program sees as a line hang-up; start() again brings the meter back on the same COM number.
#pragma once

#include "vmeter/engine.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QSocketNotifier;
class QTimer;

namespace vmeter {

class PtyMeter : public QObject {
    Q_OBJECT
public:
    explicit PtyMeter(QObject* parent = nullptr);
    ~PtyMeter() override;

    // comPort 0: no port-map entry, only the pty (open it by devicePath()).
    // pace9600: send answers at the real rate, about 1.04 ms a byte.
    bool start(int comPort, bool pace9600 = false);
    void stop();
    // Pulls the cable: the same as stop(), named for what the program sees.
    void hangUp() { stop(); }
    bool running() const { return masterFd_ >= 0; }

    QString devicePath() const { return slavePath_; }
    QString error() const { return error_; }

    Engine& engine() { return engine_; }
    qint64 nowMs() const { return elapsed_.elapsed(); }

    // The comN link in the port-map folder (empty for comPort 0 or while stopped).
    QString linkPath() const { return linkPath_; }
    // The port-map folder: $XDG_RUNTIME_DIR/radozodi/ports, or /tmp/radozodi-<uid>/ports.
    static QString portMapDir();

signals:
    // Bytes that came from the program, after the engine has answered them.
    void bytesReceived(const QByteArray& bytes);

private:
    void onReadable();
    void sendNext();
    void queueAnswer(const QByteArray& bytes);
    void sendDue();      // the engine's answers that have fallen due
    void scheduleDue();  // wakes sendDue() when the engine's next late answer falls due
    bool writeSome(qsizetype maxBytes);
    bool registerLink(int comPort);
    void removeLink();

    Engine engine_;
    int masterFd_ = -1;
    int keepSlaveFd_ = -1; // keeps the pty alive between the program's closes and opens
    int comPort_ = 0;
    bool pace_ = false;
    QString slavePath_;
    QString linkPath_;
    QString error_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* paceTimer_ = nullptr;
    QTimer* dueTimer_ = nullptr;
    QSocketNotifier* writeNotifier_ = nullptr; // on only while the pty's buffer is full
    QByteArray outQueue_;
    qint64 paceStartNs_ = 0; // when the current paced burst began
    qint64 paceSent_ = 0;    // bytes of that burst already sent
    QElapsedTimer elapsed_;
};

} // namespace vmeter
