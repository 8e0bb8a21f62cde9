// The logger download against the virtual meter: the status query, the Memory window's free
// memory and set rows, the transfer's faults (short, long, silent, cancelled, a lost line), and
// opening the downloaded sets into DataList.
#include "loggerrig.h"
#include "support/panelrig.h" // Frame

#include "panel/clicklabel.h"
#include "recording/inputparse.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using vmeter::DataSet;
using vmeter::Fault;

namespace {

const QDateTime Start = At(2011, 1, 10, 9, 0, 0);

// Sets whose data fill addresses 256 to 31999: four of one record and one of 4523.
std::vector<DataSet> SetsEndingAt32000()
{
    std::vector<DataSet> sets;
    for (int i = 0; i < 4; ++i)
        sets.push_back({Start.addSecs(i * 60), 3, {Record(0x20, 1234, 2)}});
    sets.push_back({Start.addDays(1), 3, std::vector<vmeter::LiveReading>(4523, Record(0x20, 1234, 2))});
    return sets;
}

} // namespace

class TestLoggerDownload : public QObject {
    Q_OBJECT

private slots:
    void statusRetriedUntilFiveBytes_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("4 bytes") << int(Fault::WrongStatusLen);
        QTest::newRow("6 bytes") << int(Fault::LongStatus);
    }
    void statusRetriedUntilFiveBytes()
    {
        QFETCH(int, fault);
        LoggerRig rig;
        QVERIFY(rig.start());
        rig.engine().setDataSets({{Start, 3, {Record(0x20, 1234, 2)}}});
        rig.engine().setFault(Fault(fault), 1);
        rig.panel().CmdMemory_Click();
        QCOMPARE(rig.engine().count('Y'), 2);
        QCOMPARE(rig.setRows(), QStringList{"1\t11/01/10-09:00:00\tA\tHz\t1"});
        QVERIFY(rig.dialogs.asked.isEmpty());
    }

    // What the window shows for a memory of each size.
    void memoryWindow_data()
    {
        QTest::addColumn<std::vector<DataSet>>("sets");
        QTest::addColumn<QString>("remain");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("imageLength"); // data and sentinel
        QTest::newRow("one set of one record")
            << std::vector<DataSet>{{Start, 3, {Record(0x20, 1234, 2)}}} << "31.7 K"
            << QStringList{"1\t11/01/10-09:00:00\tA\tHz\t1"} << 18 + 7;
        QTest::newRow("demo: four sets in order")
            << vmeter::DemoDataSets(Start) << "31.4 K"
            << QStringList{"1\t11/01/10-09:00:00\tA\tHz\t20", "2\t11/01/10-10:00:00\tV\tHz\t12",
                           "3\t11/01/11-09:00:00\tKW\tPF\t8", "4\t11/01/11-10:00:00\tKOhm\t\t6"}
            << 366 + 7;
        QTest::newRow("power kind 1 gives A and V")
            << std::vector<DataSet>{{Start, 10, {Record(0x30, 1234, 2, 2301, 1, 0x01)}}} << "31.7 K"
            << QStringList{"1\t11/01/10-09:00:00\tA\tV\t1"} << 18 + 7;
        QTest::newRow("E = 32000") << SetsEndingAt32000() << ".8 K"
                                   << QStringList{"1\t11/01/10-09:00:00\tA\tHz\t1", "2\t11/01/10-09:01:00\tA\tHz\t1",
                                                  "3\t11/01/10-09:02:00\tA\tHz\t1", "4\t11/01/10-09:03:00\tA\tHz\t1",
                                                  "5\t11/01/11-09:00:00\tA\tHz\t4523"}
                                   << 31744 + 7;
        QTest::newRow("full") << vmeter::FullDataSets(Start) << "0.0 K"
                              << QStringList{"1\t11/01/10-09:00:00\tA\tHz\t4643"} << 32512 + 7;
    }
    void memoryWindow()
    {
        QFETCH(std::vector<DataSet>, sets);
        QFETCH(QString, remain);
        QFETCH(QStringList, rows);
        QFETCH(int, imageLength);
        LoggerRig rig;
        QVERIFY(rig.start());
        rig.engine().setDataSets(sets);
        rig.panel().CmdMemory_Click();

        QVERIFY(rig.memory());
        QCOMPARE(rig.memory()->LblMemory->text(), QString("32 K"));
        QCOMPARE(rig.memory()->LblRemain->text(), remain);
        QCOMPARE(rig.setRows(), rows);
        QCOMPARE(rig.memory()->LblMessage->text(), QString("100.0% Completed"));
        QCOMPARE(rig.state.LoggerImage.size(), imageLength);
        QVERIFY(rig.dialogs.asked.isEmpty());
        // The live poll and the sample tick run again, the buttons are back.
        QVERIFY(rig.panel().Timer1->isActive());
        QVERIFY(rig.panel().Timer2->isActive());
        QVERIFY(rig.panel().CmdMemory->isEnabled());
        QVERIFY(rig.panel().CmdTimeSet->isEnabled());
        QVERIFY(!rig.memory()->CmdCancel->isVisible());
    }

    void noData()
    {
        LoggerRig rig;
        QVERIFY(rig.start());
        rig.engine().setDataSets({});
        rig.panel().CmdMemory_Click();
        QCOMPARE(rig.dialogs.messages(), QStringList{"No Data in Memory"});
        QCOMPARE(rig.dialogs.asked[0].icon, Dialogs::Icon::Critical);
        QVERIFY(rig.memory());
        QCOMPARE(rig.memory()->LblRemain->text(), QString("31.8 K"));
        QCOMPARE(rig.memory()->setRowCount(), 0);
        QCOMPARE(rig.engine().count('U'), 0); // nothing to read, nothing asked for
        QVERIFY(rig.panel().Timer1->isActive());
        QVERIFY(rig.memory()->CmdIDCode->isEnabled()); // its commands stay reachable
    }

    // A status that says "no data" while its end address says otherwise: nothing is asked for,
    // so a meter that would stream its memory anyway never starts, and the panel, the Memory
    // window and a running recording go on undisturbed.
    void noDataStatusAsksForNothing()
    {
        LoggerRig rig;
        QVERIFY(rig.start());
        const QString file = rig.path("rec.pwq");
        rig.recordWithList(file);
        QVERIFY(rig.state.Recording);
        rig.engine().setDataSets(vmeter::FullDataSets(Start));
        rig.engine().setFault(Fault::EmptyStatusStream);
        bool noCom = false;
        QTimer watch;
        watch.setInterval(10);
        connect(&watch, &QTimer::timeout, [&] { noCom = noCom || rig.panel().LblComm->text() == "No COM"; });
        watch.start();

        rig.panel().CmdMemory_Click();
        QCOMPARE(rig.dialogs.messages(), QStringList{"No Data in Memory"});
        QCOMPARE(rig.engine().count('U'), 0);
        QPointer<Memory> memory = rig.memory();
        QVERIFY(memory);
        QCOMPARE(memory->setRowCount(), 0);

        // The poll at its usual beat for a few frames.
        QSignalSpy shown(&rig.panel(), &Panel::readingShown);
        QTRY_VERIFY_WITH_TIMEOUT(shown.size() >= 5, 5000);
        QVERIFY(!noCom);
        QCOMPARE(rig.panel().LblComm->text(), QString("COM3"));
        QVERIFY(memory);
        QVERIFY(rig.state.Recording);
        rig.tick();
        QVERIFY(rig.contents(file).endsWith("1\t2011/01/10 14:30:05\t12.34\t6.0\r\n"));
        QCOMPARE(rig.engine().count('U'), 0);
    }

    // The meter is silent and "No COM" shows when a command fails after its bound: the label
    // and the Memory and Time Set buttons stay as the link is, and come back with the meter.
    void failureWhileNoCom_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("download (toolbar Logger)") << "Logger";
        QTest::newRow("Time Set") << "Time Set";
    }
    void failureWhileNoCom()
    {
        QFETCH(QString, command);
        LoggerRig rig;
        QVERIFY(rig.start());
        rig.engine().setDataSets(vmeter::DemoDataSets(Start));
        Panel& p = rig.panel();
        // The poll waits for the silent meter until it answers, so the command runs from a timer
        // inside that wait, as a user's click does.
        struct After {
            bool done = false, memory = true, timeSet = true;
            QString comm;
        } after;
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, [&] {
            if (after.done || p.LblComm->text() != "No COM")
                return;
            after.done = true;
            if (command == "Logger")
                p.Toolbar1_ButtonClick("Logger");
            else
                p.CmdTimeSet_Click();
            after.comm = p.LblComm->text();
            after.memory = p.CmdMemory->isEnabled();
            after.timeSet = p.CmdTimeSet->isEnabled();
            rig.engine().setFault(Fault::None);
        });
        watch.start();
        rig.engine().setFault(Fault::Silent);
        QTRY_VERIFY_WITH_TIMEOUT(after.done, 10000);
        QCOMPARE(rig.dialogs.messages().size(), 1);
        QCOMPARE(after.comm, QString("No COM"));
        QVERIFY(!after.memory);
        QVERIFY(!after.timeSet);

        QTRY_COMPARE_WITH_TIMEOUT(p.LblComm->text(), QString("COM3"), 5000);
        QVERIFY(p.CmdMemory->isEnabled());
        QVERIFY(p.CmdTimeSet->isEnabled());
    }

    void meterRecordingSendsNothing()
    {
        LoggerRig rig;
        QVERIFY(rig.start(Frame(0x20, 0x12, 0x34, 0x00, 0x60, 0x20, 0x06))); // RECORD on
        QVERIFY(rig.state.CurrentReading.Record);
        rig.panel().Toolbar1_ButtonClick("Logger");
        QCOMPARE(rig.engine().count('Y'), 0);
        QVERIFY(!rig.memory());
        QVERIFY(rig.panel().CmdMemory->isEnabled());
    }

    // Downloads that end early: a clear message, the live poll back, the buttons enabled, and a
    // window that keeps what it had.
    void endsEarly_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("rows"); // -1: no window
        QTest::newRow("silent meter") << int(Fault::Silent)
                                      << "The meter did not answer the status query (Y) within 1 second. Check the "
                                         "cable and that the meter is switched on."
                                      << -1;
        QTest::newRow("end address beyond the memory")
            << int(Fault::BadEndAddress)
            << "The meter reported 65535 as the end of its logger data, outside 256 to 32768. Nothing was "
               "downloaded."
            << -1;
        QTest::newRow("truncated upload") << int(Fault::TruncatedUpload)
                                          << "The meter stopped sending its logger memory: 183 of 366 bytes arrived. "
                                             "The list shows the data sets as far as they arrived."
                                          << 2;
    }
    void endsEarly()
    {
        QFETCH(int, fault);
        QFETCH(QString, message);
        QFETCH(int, rows);
        LoggerRig rig;
        QVERIFY(rig.start());
        rig.engine().setDataSets(vmeter::DemoDataSets(Start));
        rig.engine().setFault(Fault(fault), Fault(fault) == Fault::Silent ? 1000 : 1);
        rig.panel().CmdMemory_Click();
        rig.engine().setFault(Fault::None);
        QCOMPARE(rig.dialogs.messages(), QStringList{message});
        if (rows < 0) {
            QVERIFY(!rig.memory());
            QCOMPARE(rig.engine().count('U'), 0);
        } else {
            QCOMPARE(rig.memory()->setRowCount(), rows);
        }
        QVERIFY(rig.panel().Timer1->isActive());
        QVERIFY(rig.panel().CmdMemory->isEnabled());
        QVERIFY(rig.panel().CmdTimeSet->isEnabled());
        QSignalSpy shown(&rig.panel(), &Panel::readingShown);
        QVERIFY(shown.wait(3000));
    }

    void failedDownloadKeepsTheWindowItHad()
    {
        LoggerRig rig;
        QVERIFY(rig.start());
        rig.engine().setDataSets(vmeter::DemoDataSets(Start));
        rig.panel().CmdMemory_Click();
        QPointer<Memory> first = rig.memory();
        QCOMPARE(first->setRowCount(), 4);
        rig.engine().setFault(Fault::Silent, 1000);
        rig.panel().CmdMemory_Click();
        QCOMPARE(rig.dialogs.messages().size(), 1);
        QVERIFY(first);
        QCOMPARE(first->setRowCount(), 4);
    }

    void surplusDropped()
    {
        LoggerRig rig;
        QVERIFY(rig.start());
        rig.engine().setDataSets(vmeter::DemoDataSets(Start));
        rig.engine().setFault(Fault::OversizedUpload, 1);
        rig.panel().CmdMemory_Click();
        QVERIFY(rig.dialogs.asked.isEmpty());
        QCOMPARE(rig.setRows().size(), 4);
        QCOMPARE(rig.state.LoggerImage.left(366), rig.engine().loggerData());
        QSignalSpy shown(&rig.panel(), &Panel::readingShown);
        QVERIFY(shown.wait(3000)); // the surplus does not upset the poll
    }

    // Cancel (or Escape) while the paced transfer runs; a second download meanwhile is refused.
    // The meter finishes sending what it started, and its bytes do not reach the poll.
    void cancel_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel button") << "button";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("Escape in the ID code box") << "escape in box";
    }
    void cancel()
    {
        QFETCH(QString, how);
        LoggerRig rig;
        QVERIFY(rig.start({}, true));
        // About 2000 bytes: two seconds on the wire.
        rig.engine().setDataSets({{Start, 3, std::vector<vmeter::LiveReading>(284, Record(0x20, 1234, 2))}});
        bool cancelShown = false;
        QTimer watch;
        watch.setInterval(10);
        connect(&watch, &QTimer::timeout, [&] {
            Memory* m = rig.memory();
            if (!m || m->LblMessage->text().isEmpty())
                return; // not receiving yet
            watch.stop();
            cancelShown = m->CmdCancel->isVisible();
            rig.panel().CmdMemory_Click(); // refused: one runs
            if (how == "escape")
                QTest::keyClick(m, Qt::Key_Escape);
            else if (how == "escape in box")
                QTest::keyClick(m->TxtIDCode, Qt::Key_Escape);
            else
                m->CmdCancel->click();
        });
        watch.start();
        rig.panel().CmdMemory_Click();
        QVERIFY(cancelShown);
        QCOMPARE(rig.engine().count('Y'), 1);
        QCOMPARE(rig.dialogs.messages().size(), 1);
        QVERIFY2(rig.dialogs.messages()[0].startsWith("The logger transfer was cancelled: "),
                 qPrintable(rig.dialogs.messages()[0]));
        QVERIFY(!rig.memory()->CmdCancel->isVisible());
        QVERIFY(rig.panel().Timer1->isActive());
        QSignalSpy shown(&rig.panel(), &Panel::readingShown);
        QVERIFY(shown.wait(3000));
        QCOMPARE(rig.panel().LblComm->text(), QString("COM3"));
    }

    // The user closes the Memory window, or the whole program, in the middle of a transfer: the
    // download ends without a message and touches nothing that went (run under AddressSanitizer).
    void closedDuringTransfer_data()
    {
        QTest::addColumn<bool>("mainWindow");
        QTest::newRow("Memory window") << false;
        QTest::newRow("main window") << true;
    }
    void closedDuringTransfer()
    {
        QFETCH(bool, mainWindow);
        LoggerRig rig;
        QVERIFY(rig.start({}, true));
        rig.engine().setDataSets({{Start, 3, std::vector<vmeter::LiveReading>(284, Record(0x20, 1234, 2))}});
        QTimer watch;
        watch.setInterval(10);
        connect(&watch, &QTimer::timeout, [&] {
            Memory* m = rig.memory();
            if (!m || m->LblMessage->text().isEmpty())
                return;
            watch.stop();
            if (mainWindow)
                rig.panel().close();
            else
                m->close();
        });
        watch.start();
        QElapsedTimer took;
        took.start();
        rig.panel().CmdMemory_Click();
        QVERIFY(rig.dialogs.asked.isEmpty());
        QTRY_VERIFY(!rig.memory());
        if (mainWindow) {
            QVERIFY(took.elapsed() < 1500); // at once, not after the rest of the transfer
            return;
        }
        QVERIFY(!rig.logger().downloading());
        QVERIFY(rig.panel().Timer1->isActive());
        QSignalSpy shown(&rig.panel(), &Panel::readingShown);
        QVERIFY(shown.wait(3000));
    }

    // The line goes in the middle of a transfer; once the meter is back a new download works.
    void lineLostThenBack()
    {
        LoggerRig rig;
        QVERIFY(rig.start({}, true));
        rig.engine().setDataSets(vmeter::FullDataSets(Start));
        QTimer::singleShot(500, [&] { rig.meter.hangUp(); });
        rig.panel().CmdMemory_Click();
        QCOMPARE(rig.dialogs.messages().size(), 1);
        QVERIFY2(rig.dialogs.messages()[0].startsWith("The connection to the meter was lost during the logger "
                                                      "transfer: "),
                 qPrintable(rig.dialogs.messages()[0]));
        // The poll finds the line down: "No COM", and the Memory window closes.
        QTRY_COMPARE_WITH_TIMEOUT(rig.panel().LblComm->text(), QString("No COM"), 5000);
        QTRY_VERIFY(!rig.memory());

        QVERIFY(rig.meter.start(LoggerRig::Com));
        rig.engine().setDataSets(vmeter::DemoDataSets(Start));
        QTRY_COMPARE_WITH_TIMEOUT(rig.panel().LblComm->text(), QString("COM3"), 5000);
        rig.panel().CmdMemory_Click();
        QCOMPARE(rig.setRows().size(), 4);
    }

    void openSets_data()
    {
        QTest::addColumn<std::vector<DataSet>>("sets");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("title");
        QTest::newRow("one record") << std::vector<DataSet>{{Start, 3, {Record(0x20, 1234, 2)}}} << 0
                                    << QStringList{"No.s\tDate Time\tA\tHz", "1\t2011/01/10 09:00:00\t12.34\t50.0"}
                                    << "1  Records In No. 1  Set";
        QTest::newRow("3 s across midnight, month and year end")
            << std::vector<DataSet>{{At(2009, 12, 31, 23, 59, 57), 3,
                                     {Record(0x40, 2304, 1), Record(0x40, 2305, 1), Record(0x40, 2306, 1)}}}
            << 0
            << QStringList{"No.s\tDate Time\tV\tHz", "1\t2009/12/31 23:59:57\t230.4\t50.0",
                           "2\t2010/01/01 00:00:00\t230.5\t50.0", "3\t2010/01/01 00:00:03\t230.6\t50.0"}
            << "3  Records In No. 1  Set";
        QTest::newRow("the last set") << std::vector<DataSet>{{Start, 5, {Record(0x20, 1234, 2)}},
                                                              {Start.addSecs(60), 10,
                                                               {Record(0x02, 1228, 3, 0, 0), Record(0x02, 1231, 3, 0, 0)}}}
                                      << 1
                                      << QStringList{"No.s\tDate Time\tKOhm\t", "1\t2011/01/10 09:01:00\t1.228\t0000",
                                                     "2\t2011/01/10 09:01:10\t1.231\t0000"}
                                      << "2  Records In No. 2  Set";
    }
    void openSets()
    {
        QFETCH(std::vector<DataSet>, sets);
        QFETCH(int, row);
        QFETCH(QStringList, list);
        QFETCH(QString, title);
        LoggerRig rig;
        QVERIFY(rig.start());
        rig.engine().setDataSets(sets);
        rig.panel().CmdMemory_Click();
        QVERIFY(rig.memory());
        const QString liveUnits = rig.state.CurrentReading.Unit1 + rig.state.CurrentReading.Unit2;
        rig.memory()->Grid_Click(row);
        QVERIFY(rig.logger().dataList());
        QCOMPARE(rig.dataListRows(), list);
        QCOMPARE(rig.logger().dataList()->LblTitle()->text(), title);
        // The live reading keeps its units; the poll runs on.
        QCOMPARE(rig.state.CurrentReading.Unit1 + rig.state.CurrentReading.Unit2, liveUnits);
        QVERIFY(rig.panel().Timer1->isActive());

        // Opening a set again replaces the list.
        QPointer<DataList> first = rig.logger().dataList();
        rig.memory()->Grid_Click(row);
        QTRY_VERIFY(!first);
        QCOMPARE(rig.dataListRows(), list);
    }

    void clickOnARowWithoutASet()
    {
        LoggerRig rig;
        QVERIFY(rig.start());
        rig.engine().setDataSets(vmeter::DemoDataSets(Start));
        rig.panel().CmdMemory_Click();
        rig.memory()->Grid_Click(10);
        QVERIFY(!rig.logger().dataList());
        QVERIFY(rig.dialogs.asked.isEmpty());
        QVERIFY(rig.panel().Timer1->isActive());
    }

    // The program closes the Memory window while the window's own message box is open for
    // real: by a lost link, and by a new download. The box ends with it, nothing is freed twice.
    void closedUnderItsMessageBox_data()
    {
        QTest::addColumn<bool>("byDownload");
        QTest::newRow("lost link") << false;
        QTest::newRow("new download") << true;
    }
    void closedUnderItsMessageBox()
    {
        QFETCH(bool, byDownload);
        LoggerRig rig;
        QVERIFY(rig.start());
        rig.engine().setDataSets(vmeter::DemoDataSets(Start));
        rig.panel().CmdMemory_Click();
        QPointer<Memory> memory = rig.memory();
        QVERIFY(memory);

        QtDialogs real;
        rig.dialogs.real = &real;
        bool sawBox = false;
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || sawBox)
                return;
            sawBox = modal->parentWidget() == memory;
            watch.stop();
            if (byDownload) {
                rig.dialogs.real = nullptr;
                rig.panel().CmdMemory_Click();
            } else {
                rig.logger().closeMemory(); // what the lost link does
            }
        });
        watch.start();
        memory->TxtIDCode->setText("256");
        memory->CmdIDCode_Click(); // the range message, for real
        QVERIFY(sawBox);
        QTRY_VERIFY(!memory);
        QVERIFY(!QApplication::activeModalWidget());
        if (byDownload)
            QCOMPARE(rig.setRows().size(), 4);
        QSignalSpy shown(&rig.panel(), &Panel::readingShown);
        QVERIFY(shown.wait(3000));
    }
};

QTEST_MAIN(TestLoggerDownload)
#include "tst_loggerdownload.moc"
