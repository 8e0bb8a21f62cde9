// Waits in the event loop until a condition holds or the time runs out, so that an in-process
// meter and the program's own timers go on meanwhile.
#pragma once

#include <QElapsedTimer>
#include <QtTest>

template <typename Condition> bool WaitFor(Condition done, int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > ms)
            return false;
        QTest::qWait(20);
    }
    return true;
}
