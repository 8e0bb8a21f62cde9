// The Memory window's own commands against the virtual meter: the ID code and sampling time
// writes with their range checks and key filter, and the meter clock read into LblTime.
#include "loggerrig.h"

#include "logger/clockbytes.h"
#include "serial/commands.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// The program on the meter with an empty logger, and the Memory window its download opened.
bool OpenMemory(LoggerRig& rig)
{
    if (!rig.start())
        return false;
    rig.engine().setDataSets({});
    rig.panel().CmdMemory_Click();
    rig.dialogs.asked.clear(); // "No Data in Memory"
    return rig.memory() != nullptr;
}

} // namespace

class TestMemoryWindow : public QObject {
    Q_OBJECT

private slots:
    void writes_data()
    {
        QTest::addColumn<bool>("idCode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("written"); // -1: refused, nothing sent
        QTest::newRow("ID 255") << true << "255" << 255;
        QTest::newRow("ID 0") << true << "0" << 0;
        QTest::newRow("ID 256") << true << "256" << -1;
        QTest::newRow("ID empty") << true << "" << -1;
        QTest::newRow("ID pasted text") << true << "abc" << -1;
        QTest::newRow("sampling 3") << false << "3" << 3;
        QTest::newRow("sampling 255") << false << "255" << 255;
        QTest::newRow("sampling 2") << false << "2" << -1;
        QTest::newRow("sampling 256") << false << "256" << -1;
        QTest::newRow("sampling empty") << false << "" << -1;
        QTest::newRow("sampling 20 digits") << false << "99999999999999999999" << -1;
    }
    void writes()
    {
        QFETCH(bool, idCode);
        QFETCH(QString, text);
        QFETCH(int, written);
        LoggerRig rig;
        QVERIFY(OpenMemory(rig));
        Memory* m = rig.memory();
        const int address = idCode ? AddrIdCode : AddrSamplingTime;
        rig.engine().setParameter(address, 77);
        (idCode ? m->TxtIDCode : m->TxtSampling)->setText(text);
        if (idCode)
            m->CmdIDCode_Click();
        else
            m->CmdSampling_Click();

        if (written < 0) {
            const QString range = idCode ? "Invalid, 0 <= ID Code <= 255, try again"
                                         : "Invalid, 3 <= Sampling Time <= 255, try again";
            QCOMPARE(rig.dialogs.messages(), QStringList{range});
            QCOMPARE(rig.engine().count('W'), 0);
            QCOMPARE(rig.engine().parameter(address), 77);
            QCOMPARE((idCode ? m->TxtIDCode : m->TxtSampling)->text(), text); // the box keeps its text
        } else {
            QVERIFY(rig.dialogs.asked.isEmpty());
            QCOMPARE(rig.engine().parameter(address), written);
        }
        QCOMPARE(m->LblMessage->text(), QString());
        for (QPushButton* b : {m->CmdC, m->CmdIDCode, m->CmdSampling, rig.panel().CmdMemory, rig.panel().CmdTimeSet})
            QVERIFY(b->isEnabled());
        QVERIFY(rig.panel().Timer1->isActive());
    }

    void writeWithoutAcknowledgement()
    {
        LoggerRig rig;
        QVERIFY(OpenMemory(rig));
        rig.engine().setFault(vmeter::Fault::NoAck);
        rig.memory()->TxtIDCode->setText("12");
        rig.memory()->CmdIDCode_Click();
        QCOMPARE(rig.dialogs.messages().size(), 1);
        QVERIFY(rig.dialogs.messages()[0].startsWith("The meter did not acknowledge the write command (W)"));
        QVERIFY(rig.memory()->CmdIDCode->isEnabled());
        QVERIFY(rig.panel().Timer1->isActive());
    }

    void keyFilter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("digits") << "0123456789" << "0123456789";
        QTest::newRow("sign and point") << "-1.5" << "15";
        QTest::newRow("letters and blanks") << "a1 b2E" << "12";
    }
    void keyFilter()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        LoggerRig rig;
        QVERIFY(OpenMemory(rig));
        for (QLineEdit* box : {rig.memory()->TxtIDCode, rig.memory()->TxtSampling}) {
            QTest::keyClicks(box, typed);
            QCOMPARE(box->text(), shown);
            QTest::keyClick(box, Qt::Key_Backspace); // dropped too
            QCOMPARE(box->text(), shown);
            QTest::keyClick(box, Qt::Key_Home);
            QTest::keyClick(box, Qt::Key_Delete); // takes no character: it deletes
            QCOMPARE(box->text(), shown.mid(1));
        }
    }

    // The filter takes characters only: Tab and Shift+Tab still move the focus out of both boxes.
    void focusLeavesBoxes()
    {
        LoggerRig rig;
        QVERIFY(OpenMemory(rig));
        Memory* m = rig.memory();
        m->activateWindow();
        // isActiveWindow() holds already while the panel is active: wait for the window itself.
        QTRY_COMPARE(QGuiApplication::focusWindow(), m->windowHandle());
        const struct {
            QLineEdit* box;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            QWidget* next;
        } moves[] = {
            {m->TxtIDCode, Qt::Key_Tab, Qt::NoModifier, m->CmdSampling},
            {m->TxtIDCode, Qt::Key_Backtab, Qt::ShiftModifier, m->CmdIDCode},
            {m->TxtSampling, Qt::Key_Tab, Qt::ShiftModifier, m->CmdSampling},
            {m->TxtSampling, Qt::Key_Backtab, Qt::ShiftModifier, m->CmdSampling},
        };
        for (const auto& move : moves) {
            move.box->setFocus();
            QCOMPARE(QApplication::focusWidget(), move.box);
            QTest::keyClick(move.box, move.key, move.modifiers);
            QCOMPARE(QApplication::focusWidget(), move.next);
        }
        m->TxtSampling->setFocus();
        QTest::keyClick(m->TxtSampling, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != m->TxtSampling);
        QVERIFY(m->TxtIDCode->text().isEmpty() && m->TxtSampling->text().isEmpty());
    }

    void recordingMeterIsLeftAlone()
    {
        LoggerRig rig;
        QVERIFY(OpenMemory(rig));
        Memory* m = rig.memory();
        m->TxtIDCode->setText("12");
        m->TxtSampling->setText("5");
        const int sent = rig.engine().received().size();
        rig.state.CurrentReading.Record = true;
        m->CmdIDCode_Click();
        m->CmdSampling_Click();
        m->CmdC_Click();
        QVERIFY(rig.dialogs.asked.isEmpty());
        QCOMPARE(rig.engine().count('W') + rig.engine().count('C'), 0);
        QVERIFY(rig.engine().received().size() - sent <= 2); // at most the poll's own bytes
    }

    // One "C" whatever the reply's pace: a reply in two pieces, the second after a pause, is
    // waited for, not asked for again. A reply too long to be a clock is asked for again.
    void clockRead_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("restMs"); // when a split reply's second half comes
        QTest::addColumn<QString>("shown"); // the start of LblTime
        QTest::addColumn<int>("asked");     // "C"s sent
        const QString clock = "11/01/10-----14:05:2";
        QTest::newRow("meter clock") << int(vmeter::Fault::None) << 0 << clock << 1;
        QTest::newRow("bytes that are no date") << int(vmeter::Fault::BadClock) << 0 << "1A/FF/00-----E5:BB:7F" << 1;
        QTest::newRow("split, rest 0.5 s later") << int(vmeter::Fault::SplitClock) << 500 << clock << 1;
        QTest::newRow("split, rest 2 s later") << int(vmeter::Fault::SplitClock) << 2000 << clock << 1;
        QTest::newRow("7 bytes, then 6") << int(vmeter::Fault::StaleByte) << 0 << clock << 2;
    }
    void clockRead()
    {
        QFETCH(int, fault);
        QFETCH(int, restMs);
        QFETCH(QString, shown);
        QFETCH(int, asked);
        LoggerRig rig;
        QVERIFY(OpenMemory(rig));
        rig.engine().setClock(At(2011, 1, 10, 14, 5, 23), rig.meter.nowMs());
        rig.engine().setFault(vmeter::Fault(fault), 1);
        rig.engine().setFaultDelay(restMs);
        rig.memory()->CmdC_Click();
        QVERIFY2(rig.memory()->LblTime->text().startsWith(shown), qPrintable(rig.memory()->LblTime->text()));
        QCOMPARE(rig.engine().count('C'), asked);
        QVERIFY(rig.dialogs.asked.isEmpty());
        QVERIFY(rig.panel().Timer1->isActive());
    }

    void clockReadFromSilentMeter()
    {
        LoggerRig rig;
        QVERIFY(OpenMemory(rig));
        rig.memory()->LblTime->setText("earlier");
        rig.engine().setFault(vmeter::Fault::Silent);
        rig.memory()->CmdC_Click();
        rig.engine().setFault(vmeter::Fault::None);
        QCOMPARE(rig.dialogs.messages(), QStringList{"The meter did not send its clock (C) within 3 seconds. Check "
                                                     "the cable and that the meter is switched on."});
        QCOMPARE(rig.memory()->LblTime->text(), QString("earlier"));
        QVERIFY(rig.memory()->CmdC->isEnabled());
        QVERIFY(rig.panel().Timer1->isActive());
    }

    // The user closes the window while its clock read waits: it hides at once and goes when the
    // read is done; the poll takes the line back.
    void closedWhileReading()
    {
        LoggerRig rig;
        QVERIFY(OpenMemory(rig));
        QPointer<Memory> m = rig.memory();
        QTimer::singleShot(50, m, [m] { m->close(); });
        m->CmdC_Click();
        QTRY_VERIFY(!m);
        QVERIFY(rig.panel().Timer1->isActive());
        QSignalSpy shown(&rig.panel(), &Panel::readingShown);
        QVERIFY(shown.wait(3000));
    }

    void layout()
    {
        LoggerRig rig;
        QVERIFY(OpenMemory(rig));
        Memory* m = rig.memory();
        QCOMPARE(m->windowTitle(), QString("Memory"));
        QCOMPARE(m->SSPanel1->text(), QString("Memory"));
        QCOMPARE(m->SSPanel2->text(), QString("Remain"));
        QCOMPARE(m->SSPanel3->text(), QString("Time of Recording"));
        QStringList headings;
        for (int c = 0; c < 5; ++c)
            headings << m->Grid->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headings, (QStringList{"", "Recording Time", "   Func1  ", "Func2", "Records"}));
        // Each box under its button, the clock under its button; the window right of the panel.
        QCOMPARE(m->TxtIDCode->x(), m->CmdIDCode->x());
        QVERIFY(m->TxtIDCode->y() > m->CmdIDCode->y());
        QCOMPARE(m->LblTime->x(), m->CmdC->x());
        QVERIFY(m->Grid->columnWidth(1) >= m->fontMetrics().horizontalAdvance(" 00/05/23-00:05:23 "));
        for (QWidget* w : m->findChildren<QWidget*>()) {
            if (qobject_cast<QPushButton*>(w) || qobject_cast<QLineEdit*>(w))
                QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
        }
    }
};

QTEST_MAIN(TestMemoryWindow)
#include "tst_memorywindow.moc"
