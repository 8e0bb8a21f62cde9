/*
 * Keeps one SharedReading and updates it on each good poll or lost link, emitting a copy through
 * updated every time. A single-shot timer, restarted by every reading, calls linkLost itself when
 * readings stop coming.
 */
#include "sharing/readinghub.h"

#include "platform/clock.h"

#include <QTimer>

ReadingHub::ReadingHub(Clock& clock, QObject* parent) : QObject(parent), clock_(clock), staleTimer_(new QTimer(this))
{
    // Registered so that updated can carry a SharedReading to receivers in other threads through
    // queued connections.
    qRegisterMetaType<SharedReading>();
    staleTimer_->setSingleShot(true);
    staleTimer_->setInterval(StaleAfterMs);
    connect(staleTimer_, &QTimer::timeout, this, &ReadingHub::stale);
}

void ReadingHub::readingTaken(const Reading& r, qint64 polls, qint64 failedPolls)
{
    current_.reading = r;
    current_.time = clock_.now();
    current_.linkUp = true;
    ++current_.readings;
    // A negative polls means the caller keeps no count of its own, so the stored count moves on by
    // one, e.g. from 41 to 42.
    current_.polls = polls < 0 ? current_.polls + 1 : polls;
    if (failedPolls >= 0)
        current_.failedPolls = failedPolls;
    if (recording_)
        std::tie(current_.recording, current_.records) = recording_();
    staleTimer_->start();
    emit updated(current_);
}

void ReadingHub::linkLost(qint64 polls, qint64 failedPolls)
{
    staleTimer_->stop();
    if (polls >= 0)
        current_.polls = polls;
    if (failedPolls >= 0)
        current_.failedPolls = failedPolls;
    if (recording_)
        std::tie(current_.recording, current_.records) = recording_();
    current_.linkUp = false;
    emit updated(current_);
}

void ReadingHub::stale()
{
    // No reading for a while and no word of a lost link: the poll itself has stopped.
    linkLost();
}
