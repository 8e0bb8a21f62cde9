/*
 * Each Delay runs its own nested event loop and records it in the waiting list while it sleeps;
 * BeginShutdown sets the flag and quits every recorded loop, so each sleeping Delay wakes and
 * returns Closing, and any later call returns Closing at once.
 */
#include "platform/delay.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {
bool shuttingDown = false;
std::vector<QEventLoop*> waiting; // innermost last
} // namespace

DelayResult Delay(double seconds)
{
    if (shuttingDown)
        return DelayResult::Closing;

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Rounded to the nearest millisecond and never negative: 0.25 s gives 250 ms, 0.0004 s gives 0
    // ms.
    timer.start(std::max(0, static_cast<int>(seconds * 1000.0 + 0.5)));

    waiting.push_back(&loop);
    loop.exec();
    waiting.erase(std::find(waiting.begin(), waiting.end(), &loop));

    // A nested loop also returns early when the application quits; that is a shutdown too.
    return (shuttingDown || timer.isActive()) ? DelayResult::Closing : DelayResult::Done;
}

void BeginShutdown()
{
    shuttingDown = true;
    for (QEventLoop* loop : waiting)
        loop->quit();
}

bool ShuttingDown() { return shuttingDown; }

void ResetShutdown() { shuttingDown = false; }
