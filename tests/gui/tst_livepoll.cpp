// The live poll against the virtual meter over a real pty: how many polls a tick spends on
// a failing meter, what a frame puts on the panel, a line that hangs up and comes back, a
// dialog or a sequence started while a poll's answer is due, and closing the window while a
// poll or an ID exchange waits.
#include "support/panelrig.h"

#include "platform/dialogs.h"
#include "serial/commands.h"

#include "panel/clicklabel.h"
#include "panel/segmentdisplay.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

Q_DECLARE_METATYPE(vmeter::Fault)
Q_DECLARE_METATYPE(vmeter::LiveReading)

class TestLivePoll : public QObject {
    Q_OBJECT

private slots:
    void failingReplies_data()
    {
        QTest::addColumn<vmeter::Fault>("fault");
        QTest::addColumn<int>("count");       // answers the fault spoils; -1: all
        QTest::addColumn<int>("pollsAtLoss"); // polls sent when the link was given up; 0: never
        QTest::addColumn<int>("pollsAtShow"); // polls sent when the first reading showed; 0: never
        QTest::newRow("8-byte replies") << vmeter::Fault::ShortFrame << -1 << 7 << 0;
        QTest::newRow("10-byte replies") << vmeter::Fault::LongFrame << -1 << 7 << 0;
        QTest::newRow("six silent, then good") << vmeter::Fault::Silent << 6 << 7 << 9;
        QTest::newRow("five silent, then good") << vmeter::Fault::Silent << 5 << 0 << 6;
        QTest::newRow("bad marks restart the count") << vmeter::Fault::BadMarks << 10 << 0 << 11;
    }
    void failingReplies()
    {
        QFETCH(vmeter::Fault, fault);
        QFETCH(int, count);
        QFETCH(int, pollsAtLoss);
        QFETCH(int, pollsAtShow);

        PanelRig rig;
        int lostAt = 0, shownAt = 0;
        QString commWhenLost;
        rig.panel->onLinkLost = [&] {
            if (!lostAt) {
                lostAt = rig.polls();
                commWhenLost = rig.panel->LblComm->text();
                QVERIFY(!rig.panel->CmdList->isEnabled());
            }
        };
        connect(rig.panel.get(), &Panel::readingShown, this, [&] {
            if (!shownAt)
                shownAt = rig.polls();
        });
        QVERIFY(rig.meter.start(PanelRig::Com));
        rig.meter.engine().setFault(fault, count);
        rig.state.ComPort = PanelRig::Com;
        QVERIFY(rig.panel->Form_Load());

        if (pollsAtLoss) {
            QTRY_VERIFY_WITH_TIMEOUT(lostAt != 0, 5000);
            QCOMPARE(lostAt, pollsAtLoss);
            QCOMPARE(commWhenLost, QString("No COM"));
        }
        if (pollsAtShow) {
            QTRY_VERIFY_WITH_TIMEOUT(shownAt != 0, 5000);
            QCOMPARE(shownAt, pollsAtShow);
            QCOMPARE(rig.panel->LblValue->text(), QString("12.34"));
            QCOMPARE(rig.panel->LblComm->text(), QString("COM3"));
            QVERIFY(rig.panel->CmdList->isEnabled());
            QVERIFY(rig.panel->CmdSaveStop->isEnabled());
            if (!pollsAtLoss)
                QCOMPARE(lostAt, 0);
        }
    }

    void frameOnPanel_data()
    {
        QTest::addColumn<vmeter::LiveReading>("reading");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("unit1");
        QTest::addColumn<QString>("val");
        QTest::addColumn<QString>("unit2");
        QTest::addColumn<int>("bar");
        QTest::addColumn<QString>("visible"); // annunciators and symbols shown, by name
        QTest::addColumn<QString>("leadLag");
        QTest::newRow("current with frequency") << Frame(0x20, 0x12, 0x34, 0x00, 0x60, 0x00, 0x06) << "12.34"
                                                << "A" << "6.0" << "Hz" << 12 << "" << "";
        QTest::newRow("overload") << Frame(0x20, 0xE0, 0xDE, 0x00, 0x60, 0x00, 0x06) << "OL" << "A" << "6.0"
                                  << "Hz" << 100 << "" << "";
        QTest::newRow("negative overload") << Frame(0x20, 0xE0, 0xDE, 0x00, 0x60, 0x40, 0x06) << "-OL" << "A"
                                           << "6.0" << "Hz" << 0 << "" << "";
        QTest::newRow("power, lead") << Frame(0x30, 0x01, 0x23, 0x00, 0x95, 0x00, 0x8A) << "1.23" << "KW" << "0.95"
                                     << "" << 1 << "PF" << "lead";
        QTest::newRow("power, lag") << Frame(0x30, 0x01, 0x23, 0x00, 0x95, 0x00, 0x0A) << "1.23" << "KW" << "0.95"
                                    << "" << 1 << "PF" << "lag";
        QTest::newRow("resistance") << Frame(0x02, 0x01, 0x50, 0xEE, 0xEE, 0x00, 0x01) << "15.0" << "" << ""
                                    << "" << 1 << "Ohm K Continuity" << "";
        QTest::newRow("diode") << Frame(0x01, 0x05, 0x12, 0xEE, 0xEE, 0x00, 0x03) << "0.512" << "V" << ""
                               << "" << 5 << "Diode Continuity" << "";
        // Seven characters in a display of five digit cells: every digit shows.
        QTest::newRow("1000.00, longer than the display") << Frame(0x20, 0x1E, 0x05, 0x00, 0x60, 0x00, 0x06)
                                                          << "1000.00" << "A" << "6.0" << "Hz" << 1 << "" << "";
        QTest::newRow("every annunciator") << Frame(0x20, 0x45, 0x67, 0x00, 0x60, 0xBC, 0x66) << "45.67" << "A"
                                           << "6.0" << "Hz" << 45 << "HOLD MAX MIN RECORD Battery P+ P-" << "";
    }
    void frameOnPanel()
    {
        QFETCH(vmeter::LiveReading, reading);
        QFETCH(QString, value);
        QFETCH(QString, unit1);
        QFETCH(QString, val);
        QFETCH(QString, unit2);
        QFETCH(int, bar);
        QFETCH(QString, visible);
        QFETCH(QString, leadLag);

        PanelRig rig;
        QSignalSpy shown(rig.panel.get(), &Panel::readingShown);
        QVERIFY(rig.start(reading));
        QVERIFY(shown.wait(3000));

        Panel& p = *rig.panel;
        QCOMPARE(p.LblValue->text(), value);
        QCOMPARE(p.LblValue->shownText(), value); // what the digit cells paint
        QCOMPARE(p.LblUnit1->text(), unit1);
        QCOMPARE(p.LblVal->text(), val);
        QCOMPARE(p.LblVal->shownText(), val);
        QCOMPARE(p.LblUnit2->text(), unit2);
        QCOMPARE(p.Bar->value(), bar);
        QCOMPARE(p.LblLeadLag->text(), leadLag);
        const QList<QPair<QString, QLabel*>> flags = {
            {"HOLD", p.LblHold},       {"MAX", p.LblMax},       {"MIN", p.LblMin},    {"RECORD", p.LblRecord},
            {"Battery", p.LblBT},      {"P+", p.LblPPlus},      {"P-", p.LblPMinus},  {"PF", p.LblPF},
            {"Ohm", p.LblOhm},         {"K", p.LblOhmK},        {"Diode", p.LblDiode}, {"Continuity", p.LblDiodeOhm},
            {"AC", p.LblAC},           {"DC", p.LblDC}};
        const QStringList expected = visible.split(' ', Qt::SkipEmptyParts);
        for (const auto& [name, label] : flags)
            QVERIFY2(label->isVisibleTo(&p) == expected.contains(name), qPrintable(name));
    }

    void hangUpAndComeBack()
    {
        PanelRig rig;
        int losses = 0;
        rig.panel->onLinkLost = [&] { ++losses; };
        QSignalSpy shown(rig.panel.get(), &Panel::readingShown);
        QVERIFY(rig.start());
        QVERIFY(shown.wait(3000));
        QCOMPARE(rig.panel->LblComm->text(), QString("COM3"));

        rig.meter.stop();
        QTRY_COMPARE_WITH_TIMEOUT(rig.panel->LblComm->text(), QString("No COM"), 2500);
        // A dead line ends a recording like a silent meter: the panel only repeats its last reading.
        QTRY_VERIFY(losses >= 1);
        QVERIFY(!rig.panel->CmdList->isEnabled());
        // Still responsive: handlers run while the meter is away.
        rig.panel->LblComm_Click();
        QVERIFY(rig.panel->windowTitle().endsWith("0663384"));

        rig.meter.engine().setReading(Frame(0x40, 0x23, 0x00, 0x50, 0x00, 0x00, 0x05));
        QVERIFY(rig.meter.start(PanelRig::Com));
        QTRY_COMPARE_WITH_TIMEOUT(rig.panel->LblValue->text(), QString("230.0"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.panel->LblComm->text(), QString("COM3"), 2000);
        QCOMPARE(rig.panel->LblUnit1->text(), QString("V"));
        QVERIFY(rig.panel->CmdList->isEnabled());
        QVERIFY(rig.panel->CmdSaveStop->isEnabled());
    }

    // While the meter is away its COM number may lead to another, silent device (a system
    // port the mapping falls back to). When the meter comes back, the panel follows the COM
    // number to it instead of pinging the silent device for ever.
    void followsTheComNumberToTheMeterWhenItReturns()
    {
        PanelRig rig;
        QSignalSpy shown(rig.panel.get(), &Panel::readingShown);
        QVERIFY(rig.start());
        QVERIFY(shown.wait(3000));

        vmeter::PtyMeter silent;
        QVERIFY(silent.start(0));
        silent.engine().setFault(vmeter::Fault::Silent);
        rig.meter.stop();
        const QString link = rig.portMap.link(PanelRig::Com);
        QVERIFY(QFile::link(silent.devicePath(), link));

        // The meter returns from a timer, while the panel pings the silent device.
        QString deviceWhileAway;
        bool restarted = false;
        QTimer::singleShot(3000, rig.panel.get(), [&] {
            deviceWhileAway = rig.panel->Comm1.device();
            restarted = rig.meter.start(PanelRig::Com); // replaces the link
        });
        QTRY_VERIFY_WITH_TIMEOUT(restarted, 5000);
        QCOMPARE(deviceWhileAway, silent.devicePath());
        QTRY_COMPARE_WITH_TIMEOUT(rig.panel->LblComm->text(), QString("COM3"), 5000);
        QCOMPARE(rig.panel->Comm1.device(), rig.meter.devicePath());
    }

    // A click opens a modal dialog while a poll's answer is still due (the click comes from a
    // timer, as the event loop hands it over). The dialog runs, and the readings go on under it:
    // nothing of the poll waits in a handler that the dialog could hold.
    void dialogOpenedDuringAPollKeepsTheReadingsComing()
    {
        PanelRig rig;
        QtDialogs real;
        QString answer = "not asked";
        rig.panel->sampleLabelClick = [&] { answer = real.input(rig.panel.get(), "Seconds?", "PC Sampling", "2"); };
        QSignalSpy shown(rig.panel.get(), &Panel::readingShown);
        QVERIFY(rig.start());
        rig.panel->show();
        QVERIFY(shown.wait(3000));

        bool clickedInPoll = false;
        QTimer clicker;
        clicker.setInterval(1);
        connect(&clicker, &QTimer::timeout, this, [&] {
            if (!rig.panel->pollInProgress())
                return;
            clicker.stop();
            clickedInPoll = true;
            QTest::mouseClick(rig.panel->LblSample, Qt::LeftButton);
        });
        // Once the dialog shows: three readings under it, then cancel (or give up after 5 s).
        int shownAtOpen = -1;
        QElapsedTimer open;
        QTimer canceller;
        canceller.setInterval(20);
        connect(&canceller, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            if (shownAtOpen < 0) {
                shownAtOpen = shown.count();
                open.start();
            }
            if (shown.count() - shownAtOpen >= 3 || open.elapsed() > 5000) {
                canceller.stop();
                dialog->reject();
            }
        });
        canceller.start();
        clicker.start();

        QTRY_VERIFY_WITH_TIMEOUT(answer != "not asked", 10000);
        QVERIFY(clickedInPoll);
        QVERIFY(answer.isEmpty()); // cancelled
        QVERIFY2(shown.count() - shownAtOpen >= 3, "the readings stopped while the dialog was open");
        QVERIFY(shown.wait(3000)); // and go on after it
    }

    // A sequence that takes the line just as a poll byte reaches the meter lets the meter's
    // frame (9.4 ms at 9600 baud) come and go first: the frame does not spoil the "R" exchange,
    // which the meter would otherwise see twice, taking the second "R" as the address.
    void sequenceRightAfterAPollByteWaitsForTheFrame()
    {
        PanelRig rig;
        QVERIFY(rig.meter.start(PanelRig::Com, true));
        rig.meter.engine().setParameter(AddrIdCode, 42);
        rig.state.ComPort = PanelRig::Com;
        QSignalSpy shown(rig.panel.get(), &Panel::readingShown);
        QVERIFY(rig.panel->Form_Load());
        QVERIFY(shown.wait(3000));

        const int polls = rig.polls();
        bool started = false;
        QTimer watcher;
        watcher.setInterval(0);
        connect(&watcher, &QTimer::timeout, this, [&] {
            if (rig.polls() == polls)
                return;
            watcher.stop();
            started = true;
            rig.panel->Toolbar1_ButtonClick("ID"); // the input box is cancelled
        });
        watcher.start();
        QTRY_VERIFY_WITH_TIMEOUT(started, 3000);

        QCOMPARE(rig.meter.engine().count('R'), 1);
        QVERIFY(!rig.dialogs.asked.isEmpty());
        QCOMPARE(rig.dialogs.asked.last().kind, QString("input"));
        QCOMPARE(rig.dialogs.asked.last().detail, QString("42"));
        QVERIFY(shown.wait(3000)); // the poll goes on
    }

    // The window closes, and is deleted at once, while the answer to a poll byte or a ping is
    // still due: nothing of the poll may run afterwards (a step left behind would touch the
    // deleted window, which AddressSanitizer reports).
    void closeAndDeleteWithAnAnswerDue_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("poll byte") << false;
        QTest::newRow("ping to a silent meter") << true;
    }
    void closeAndDeleteWithAnAnswerDue()
    {
        QFETCH(bool, silent);
        PanelRig rig;
        QSignalSpy shown(rig.panel.get(), &Panel::readingShown);
        QVERIFY(rig.start());
        QVERIFY(shown.wait(3000));
        if (silent) {
            rig.meter.engine().setFault(vmeter::Fault::Silent);
            QTRY_COMPARE_WITH_TIMEOUT(rig.panel->LblComm->text(), QString("No COM"), 3000);
        }

        // Close as soon as the meter has the next poll byte or ping.
        const int polls = rig.polls();
        bool closed = false, answerDue = false;
        QTimer watcher;
        watcher.setInterval(0);
        connect(&watcher, &QTimer::timeout, this, [&] {
            if (closed || rig.polls() == polls)
                return;
            closed = true;
            answerDue = rig.panel->pollInProgress();
            rig.panel->close();
        });
        watcher.start();
        QTRY_VERIFY(closed);
        watcher.stop();
        QVERIFY(answerDue);
        QVERIFY(!rig.panel->pollInProgress());
        QVERIFY(!rig.panel->Comm1.isOpen());
        rig.panel.reset();
        QTest::qWait(600); // longer than the answer's 0.2 s: a step left behind would run now
    }

    // Closing while a sequence waits in Delay: it ends at once and touches nothing.
    void closeWhileWaiting_data()
    {
        QTest::addColumn<bool>("inIdExchange");
        QTest::newRow("poll") << false;
        QTest::newRow("ID exchange") << true;
    }
    void closeWhileWaiting()
    {
        QFETCH(bool, inIdExchange);
        PanelRig rig;
        QSignalSpy shown(rig.panel.get(), &Panel::readingShown);
        QVERIFY(rig.start());
        QVERIFY(shown.wait(3000));
        rig.dialogs.inputAnswers.enqueue("17");

        Panel* p = rig.panel.get();
        bool closed = false;
        QTimer watcher;
        watcher.setInterval(1);
        connect(&watcher, &QTimer::timeout, this, [&] {
            const bool waiting = inIdExchange ? p->sequenceInProgress() && rig.meter.engine().count('W') > 0
                                              : p->pollInProgress();
            if (waiting && !closed) {
                closed = true;
                p->close();
            }
        });
        watcher.start();
        if (inIdExchange)
            p->Toolbar1_ButtonClick("ID");
        QTRY_VERIFY_WITH_TIMEOUT(closed, 5000);
        watcher.stop();
        QTRY_VERIFY(!p->pollInProgress());
        QVERIFY(!p->Comm1.isOpen());
        QVERIFY(!p->Timer1->isActive());
        QVERIFY(!p->Timer2->isActive());
        QVERIFY(rig.dialogs.messages().isEmpty());
    }
};

QTEST_MAIN(TestLivePoll)
#include "tst_livepoll.moc"
