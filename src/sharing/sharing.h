// The sharing of the live reading as a whole: the ReadingHub that the poll feeds, and the HTTP
// server and MQTT publisher in a thread of their own, so that no client and no broker can
// hold up the poll or a recording. Made by the command line's tasks and by the windowed
// program alike.
#pragma once

#include "sharing/readinghub.h"
#include "sharing/sharingoptions.h"

#include <QString>

#include <memory>

class Clock;
class HttpSharing;
class MqttPublisher;
class QThread;

class Sharing {
public:
    Sharing(Clock& clock, int comPort);
    ~Sharing();

    // Reads the token and password files, listens and starts connecting to the broker.
    // False with the reason in *error (a bad token file, an address in use, ...).
    bool start(const SharingOptions& options, QString* error);

    ReadingHub& hub() { return hub_; }
    // The URL of the HTTP listener (with the port the system chose for port 0); empty without one.
    QString url() const { return url_; }
    QString meterName() const { return meter_; }

private:
    ReadingHub hub_;
    int comPort_;
    QString meter_;
    QString url_;
    QThread* thread_ = nullptr;
    QObject* context_ = nullptr;   // lives in thread_: the hand-over point for work there
    HttpSharing* http_ = nullptr;  // lives in thread_
    MqttPublisher* mqtt_ = nullptr; // lives in thread_
};
