// Delay sleeps in the event loop for the full time and wakes at once when the program closes.
#include "platform/delay.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

#include <sys/resource.h>

class TestDelay : public QObject {
    Q_OBJECT

private slots:
    void init() { ResetShutdown(); }

    void waitsTheFullTimeWhileEventsRun()
    {
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(20);

        QElapsedTimer wall;
        wall.start();
        QCOMPARE(Delay(0.3), DelayResult::Done);
        QVERIFY(wall.elapsed() >= 300);
        QVERIFY(wall.elapsed() < 1000);
        QVERIFY(ticks >= 5); // timers of other windows ran while it waited
    }

    void sleepsInsteadOfSpinning()
    {
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        QCOMPARE(Delay(0.5), DelayResult::Done);
        getrusage(RUSAGE_SELF, &after);
        const double cpuMs = (after.ru_utime.tv_sec - before.ru_utime.tv_sec) * 1e3 +
                             (after.ru_utime.tv_usec - before.ru_utime.tv_usec) / 1e3;
        QVERIFY2(cpuMs < 100, qPrintable(QString("%1 ms of CPU in a 500 ms wait").arg(cpuMs)));
    }

    void shutdownWakesNestedWaitsAtOnce()
    {
        DelayResult inner = DelayResult::Done;
        QTimer::singleShot(50, [&] {
            QTimer::singleShot(50, [] { BeginShutdown(); });
            inner = Delay(10);
        });
        QElapsedTimer wall;
        wall.start();
        QCOMPARE(Delay(10), DelayResult::Closing);
        QCOMPARE(inner, DelayResult::Closing);
        QVERIFY(wall.elapsed() < 2000);
        QCOMPARE(Delay(1), DelayResult::Closing); // later waits end at once too
    }
};

QTEST_MAIN(TestDelay)
#include "tst_delay.moc"
