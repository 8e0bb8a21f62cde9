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
    bool running() const { return masterFd_ >= 0; }

    QString devicePath() const { return slavePath_; }
    QString error() const { return error_; }

    Engine& engine() { return engine_; }
    qint64 nowMs() const { return elapsed_.elapsed(); }

private:
    void onReadable();
    void sendNext();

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
    QByteArray outQueue_;
    QElapsedTimer elapsed_;
};

} // namespace vmeter
