// Tells the service manager how the command line is doing, when it runs as a service with
// Type=notify: "READY=1" once it serves, "WATCHDOG=1" at half the watchdog's interval for as
// long as the event loop runs (the poll's waits run it too), "STOPPING=1" at the end. The
// datagram goes to $NOTIFY_SOCKET; without that variable nothing is sent.
#pragma once

#include <QByteArray>
#include <QObject>

class QTimer;

class ServiceNotifier : public QObject {
    Q_OBJECT
public:
    explicit ServiceNotifier(QObject* parent = nullptr);
    ~ServiceNotifier() override;

    void ready();

    // Sends one state line; false when there is no service manager or the send failed.
    static bool notify(const QByteArray& state);

private:
    QTimer* watchdog_ = nullptr;
};
