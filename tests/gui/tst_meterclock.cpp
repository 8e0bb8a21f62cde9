// Setting the meter's clock: the Setup dialog (both clocks side by side, the "D" handshake,
// "Exit" refused while it runs, the line handed back on closing) and the main window's quick
// "Time Set", against the virtual meter.
#include "loggerrig.h"

#include "logger/clockbytes.h"
#include "panel/clicklabel.h"

#include <QPushButton>
#include <QtTest>

namespace {

// The PC's time in the rig, and the bytes it makes.
const QByteArray PcBytes = QByteArray::fromHex("110110143005");

// Starts the rig and opens the clock dialog through the panel's own "RTC" toolbar handler, so the
// panel runs its usual opening steps. It returns true only if start() succeeded and the logger
// then holds a Setup dialog. Callers wrap it in QVERIFY, so a failed start ends the test before
// any setup() pointer is used.
bool OpenSetup(LoggerRig& rig)
{
    if (!rig.start())
        return false;
    rig.panel().Toolbar1_ButtonClick("RTC");
    return rig.logger().setup() != nullptr;
}

// The meter's clock as a PC time, to the second.
QDateTime MeterClock(LoggerRig& rig) { return rig.engine().clock(rig.meter.nowMs()); }

} // namespace

// Each slot builds its own LoggerRig, so meter faults, the 'C' and 'D' counters and the received
// bytes start fresh for every test and data row.
class TestMeterClock : public QObject {
    Q_OBJECT

private slots:
    // While Setup is open the panel's Timer1 and Timer2 are stopped and only the dialog's Timer1
    // runs, so the dialog alone polls the meter.
    void dialogTakesTheLine()
    {
        LoggerRig rig;
        QVERIFY(OpenSetup(rig));
        Setup* s = rig.logger().setup();
        QVERIFY(s->isModal());
        QCOMPARE(s->windowTitle(), QString("Setup"));
        QVERIFY(!rig.panel().Timer1->isActive());
        QVERIFY(!rig.panel().Timer2->isActive());
        QVERIFY(s->Timer1->isActive());
        // Comparing y positions checks only the order of the two labels, whatever the dialog's
        // absolute layout.
        QVERIFY(s->LblPCTime->y() < s->LblMeterTime->y()); // the PC's time on top
    }

    void labels()
    {
        LoggerRig rig;
        QVERIFY(OpenSetup(rig));
        Setup* s = rig.logger().setup();
        // The meter clock is set at the rig's current meter milliseconds. Time passes before the
        // tick, so the meter label is later matched only up to "14:05:2".
        rig.engine().setClock(At(2011, 1, 10, 14, 5, 23), rig.meter.nowMs());

        // Both off: the captions, and no "C".
        s->Timer1_Timer();
        // Two ticks with both labels off must send no 'C' query, so the count stays 0 across both.
        s->Timer1_Timer();
        QCOMPARE(s->LblMeterTime->text(), QString("Meter Time"));
        QCOMPARE(s->LblPCTime->text(), QString("PC System Time"));
        QCOMPARE(rig.engine().count('C'), 0);

        // A click on each label switches its clock on at the next tick.
        QTest::mouseClick(s->LblMeterTime, Qt::LeftButton);
        // These clicks go through real mouse events. Further down, LblMeterTime_Click is called
        // directly, and both routes must toggle the label.
        QTest::mouseClick(s->LblPCTime, Qt::LeftButton);
        s->Timer1_Timer();
        QVERIFY2(s->LblMeterTime->text().startsWith("11/01/10 14:05:2"), qPrintable(s->LblMeterTime->text()));
        // The PC label shows the rig clock's fixed time exactly, while the meter label follows the
        // meter clock as it advances.
        QCOMPARE(s->LblPCTime->text(), QString("11/01/10 14:30:05"));
        // One tick with the meter label on sends exactly one 'C' query.
        QCOMPARE(rig.engine().count('C'), 1);

        // A second click on the meter's label stops the queries.
        s->LblMeterTime_Click();
        // After the second toggle the tick neither queries nor shows a time, so the 'C' count is
        // still 1.
        s->Timer1_Timer();
        QCOMPARE(s->LblMeterTime->text(), QString("Meter Time"));
        QCOMPARE(rig.engine().count('C'), 1);
    }

    // Pressed while a tick waits for the meter's clock: the setting runs once the tick is done,
    // and a close hides the dialog at once and ends it then. The two never share the line.
    void duringATick_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("Set") << false;
        QTest::newRow("close") << true;
    }
    // The single shot fires after 50 ms, while Timer1_Timer is still waiting for the meter's 'C'
    // reply, so the lambda runs inside that wait. Because s is the timer's context object, the
    // lambda is dropped if the dialog is already gone.
    void duringATick()
    {
        QFETCH(bool, close);
        LoggerRig rig;
        QVERIFY(OpenSetup(rig));
        // QPointer becomes null when the dialog is deleted, so the close row can wait on !s
        // without holding a dangling pointer.
        QPointer<Setup> s = rig.logger().setup();
        s->LblMeterTime_Click();
        QTimer::singleShot(50, s, [&] {
            if (close)
                s->close();
            else
                s->CmdSetTime_Click();
        });
        s->Timer1_Timer();
        // The tick finishes its own query first: 'C' was sent exactly once in both rows.
        QCOMPARE(rig.engine().count('C'), 1);
        if (close) {
            // QTRY_VERIFY keeps the event loop running until the deferred end deletes the dialog.
            // No 'D' went out, and the panel's poll timer runs again.
            QTRY_VERIFY(!s);
            QCOMPARE(rig.engine().count('D'), 0);
            QVERIFY(rig.panel().Timer1->isActive());
        } else {
            QVERIFY(s);
            QCOMPARE(rig.engine().count('D'), 1);
            // The received bytes end in "CD" followed by the clock bytes, so the set started only
            // after the tick's 'C' exchange.
            QVERIFY(rig.engine().received().endsWith("CD" + PcBytes));
        }
    }

    void setTime_data()
    {
        QTest::addColumn<int>("refusals"); // answers 0x00 before 0xBB
        QTest::newRow("acknowledged") << 0;
        QTest::newRow("0x00, then 0xBB") << 1;
    }
    // Each refusal makes the dialog resend 'D', so the count is refusals + 1; for example, one
    // 0x00 answer gives two 'D' commands.
    void setTime()
    {
        QFETCH(int, refusals);
        LoggerRig rig;
        QVERIFY(OpenSetup(rig));
        if (refusals)
            rig.engine().setFault(vmeter::Fault::NoAck, refusals);
        rig.logger().setup()->CmdSetTime_Click();
        QCOMPARE(rig.engine().count('D'), refusals + 1);
        // The last seven received bytes are 'D' plus the six bytes of PcBytes.
        QCOMPARE(rig.engine().received().right(7), "D" + PcBytes);
        QVERIFY(qAbs(MeterClock(rig).secsTo(rig.clock.now())) <= 1);
        // Refusals are retried silently, so no dialog box was asked.
        QVERIFY(rig.dialogs.asked.isEmpty());
        Setup* s = rig.logger().setup();
        // After the handshake both buttons are enabled again, busy() is cleared and the dialog's
        // timer still runs.
        QVERIFY(s->CmdSetTime->isEnabled() && s->CmdExit->isEnabled() && !s->busy());
        QVERIFY(s->Timer1->isActive());
    }

    // Two refusals keep the handshake going long enough for the timer to fire inside it. At that
    // moment both buttons must be disabled, and neither Exit nor close may end the dialog. The 'D'
    // count is 2 + 1 = 3.
    void exitRefusedDuringHandshake()
    {
        LoggerRig rig;
        QVERIFY(OpenSetup(rig));
        QPointer<Setup> s = rig.logger().setup();
        rig.engine().setFault(vmeter::Fault::NoAck, 2);
        bool disabled = false;
        QTimer::singleShot(100, s, [&] {
            disabled = !s->CmdExit->isEnabled() && !s->CmdSetTime->isEnabled();
            s->CmdExit_Click();
            s->close();
        });
        // CmdSetTime_Click returns only when the handshake is over, so the lambda has run by the
        // next line.
        s->CmdSetTime_Click();
        QVERIFY(disabled);
        QVERIFY(s);
        QVERIFY(s->isVisible());
        QCOMPARE(rig.engine().count('D'), 3);
    }

    // With a recording in progress Set Time sends no 'D' and leaves the dialog idle with its
    // button enabled.
    void meterRecordingKeepsItsClock()
    {
        LoggerRig rig;
        QVERIFY(OpenSetup(rig));
        rig.state.CurrentReading.Record = true;
        rig.logger().setup()->CmdSetTime_Click();
        QCOMPARE(rig.engine().count('D'), 0);
        QVERIFY(!rig.logger().setup()->busy());
        QVERIFY(rig.logger().setup()->CmdSetTime->isEnabled());
    }

    // A meter that never answers gives exactly one message naming the 3-second limit, and the
    // dialog is usable again afterwards.
    void silentMeter()
    {
        LoggerRig rig;
        QVERIFY(OpenSetup(rig));
        rig.engine().setFault(vmeter::Fault::Silent);
        rig.logger().setup()->CmdSetTime_Click();
        QCOMPARE(rig.dialogs.messages(),
                 QStringList{"The meter did not acknowledge the clock setting (D) within 3 seconds. Check the "
                             "cable and that the meter is switched on."});
        QVERIFY(!rig.logger().setup()->busy());
        QVERIFY(rig.logger().setup()->CmdExit->isEnabled());
    }

    void closingHandsTheLineBack_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Exit") << "exit";
        QTest::newRow("close control") << "close";
        QTest::newRow("Escape") << "escape";
    }
    // Exit, the close control and Escape must each end the dialog, restart both panel timers and
    // bring a new reading within 3 seconds.
    void closingHandsTheLineBack()
    {
        QFETCH(QString, how);
        LoggerRig rig;
        QVERIFY(OpenSetup(rig));
        QPointer<Setup> s = rig.logger().setup();
        if (how == "exit")
            s->CmdExit_Click();
        else if (how == "close")
            s->close();
        else
            QTest::keyClick(s, Qt::Key_Escape);
        QTRY_VERIFY(!s);
        QVERIFY(rig.panel().Timer1->isActive());
        QVERIFY(rig.panel().Timer2->isActive());
        // The spy is created only after the timers restart, so it counts only a reading from the
        // resumed poll.
        QSignalSpy shown(&rig.panel(), &Panel::readingShown);
        QVERIFY(shown.wait(3000));
    }

    void quickTimeSet_data()
    {
        QTest::addColumn<int>("refusals");
        QTest::newRow("acknowledged") << 0;
        QTest::newRow("0x00, then 0xBB") << 1;
    }
    // The main window's button runs the same handshake without the Setup dialog. LblComm reads
    // "Wait" during it and the port name "COM3" afterwards.
    void quickTimeSet()
    {
        QFETCH(int, refusals);
        LoggerRig rig;
        QVERIFY(rig.start());
        if (refusals)
            rig.engine().setFault(vmeter::Fault::NoAck, refusals);
        bool waitShown = false;
        // This single shot has no context object. It fires inside click()'s wait and records what
        // the label says at that moment.
        QTimer::singleShot(50, [&] { waitShown = rig.panel().LblComm->text() == "Wait"; });
        // click() goes through the button's signal rather than calling the slot directly.
        rig.panel().CmdTimeSet->click();
        QVERIFY(waitShown);
        QCOMPARE(rig.engine().count('D'), refusals + 1);
        QCOMPARE(rig.engine().received().right(7), "D" + PcBytes);
        QVERIFY(qAbs(MeterClock(rig).secsTo(rig.clock.now())) <= 1);
        QCOMPARE(rig.panel().LblComm->text(), QString("COM3"));
        QVERIFY(rig.panel().CmdMemory->isEnabled());
        QVERIFY(rig.panel().Timer1->isActive());
        QVERIFY(rig.dialogs.asked.isEmpty());
    }

    void quickTimeSetOnSilentMeter()
    {
        LoggerRig rig;
        QVERIFY(rig.start());
        rig.engine().setFault(vmeter::Fault::Silent, 1000);
        rig.panel().CmdTimeSet_Click();
        QCOMPARE(rig.dialogs.messages().size(), 1);
        QVERIFY(rig.dialogs.messages()[0].startsWith("The meter did not acknowledge the clock setting (D)"));
        QCOMPARE(rig.engine().received().count(char(0x11)), 0); // no clock bytes went out
        QVERIFY(rig.panel().CmdMemory->isEnabled());
        QVERIFY(rig.panel().Timer1->isActive());
    }
};

QTEST_MAIN(TestMeterClock)
#include "tst_meterclock.moc"
