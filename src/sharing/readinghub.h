// The one source of the shared reading: the poll (the panel's or the command line's) hands
// each decoded reading here once, and the HTTP server and the MQTT publisher, each in its own
// thread, receive a copy through a queued signal. Nothing here waits: a subscriber that is
// slow or gone costs the poll nothing. Both polls report a lost link themselves; a reading that
// stops coming for StaleAfterMs without that word marks the link down all the same.
#pragma once

#include "sharing/sharedreading.h"

#include <QObject>

#include <functional>
#include <utility>

class Clock;
class QTimer;

class ReadingHub : public QObject {
    Q_OBJECT
public:
    // A healthy meter answers every 0.2 to 0.35 s; a silent one takes the poll 1.4 s to give up.
    static constexpr int StaleAfterMs = 3000;

    explicit ReadingHub(Clock& clock, QObject* parent = nullptr);

    // Whether a recording runs and how many records it has written, asked at every reading.
    void setRecordingSource(std::function<std::pair<bool, qint64>()> source) { recording_ = std::move(source); }

    // A good poll: the decoded reading, taken now. Counts one poll when polls < 0, else sets
    // the counts given (the panel and the command line's link count their own polls).
    void readingTaken(const Reading& r, qint64 polls = -1, qint64 failedPolls = -1);
    // The meter does not answer (or its line failed): the link is down until the next reading.
    void linkLost(qint64 polls = -1, qint64 failedPolls = -1);

    const SharedReading& current() const { return current_; }

signals:
    void updated(const SharedReading& reading);

private:
    void stale();

    Clock& clock_;
    SharedReading current_;
    QTimer* staleTimer_;
    std::function<std::pair<bool, qint64>()> recording_;
};
