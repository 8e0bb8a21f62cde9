// The main window's commands: the sampling panel toggle, the real-time list and graph
// state, the ID code and meter sampling time against the virtual meter, the title toggle
// of the link indicator, and the start-up failure.
#include "support/panelrig.h"

#include "panel/clicklabel.h"
#include "panel/segmentdisplay.h"
#include "serial/commands.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QFile>
#include <QFrame>
#include <QRadioButton>
#include <QSignalSpy>
#include <QToolBar>
#include <QtTest>

// Each slot makes its own PanelRig. The tests that talk to the meter call running() first, so the
// poll is live before they act.
class TestPanelCommands : public QObject {
    Q_OBJECT

    // Starts the panel on the meter and waits for the first reading.
    static bool running(PanelRig& rig)
    {
        // The spy exists before start(), so a reading shown during start-up counts. Because of the
        // && short-circuit, a failed start returns false without waiting, and wait() gives false
        // if no reading comes within 3 seconds.
        QSignalSpy shown(rig.panel.get(), &Panel::readingShown);
        return rig.start() && shown.wait(3000);
    }

private slots:
    // The toolbar's actions, in order, carry their keys in data(). These are the strings that
    // Toolbar1_ButtonClick takes throughout these tests.
    void toolbarAndTitle()
    {
        PanelRig rig;
        Panel& p = *rig.panel;
        QCOMPARE(p.windowTitle(), QString("Panel   V7.2"));
        const QStringList keys = {"Save", "Open", "List", "Graph", "Sampling", "ID", "RTC", "Logger", "Erase"};
        const QStringList tips = {"Save As",       "Open File To Read", "List Display",
                                  "Graph Display", "Sampling Rate",     "ID Code",
                                  "Real Time Clock", "Data Logger",     "Erase Data Logger"};
        const QList<QAction*> actions = p.Toolbar1->actions();
        QCOMPARE(actions.size(), keys.size());
        for (int i = 0; i < keys.size(); ++i) {
            QCOMPARE(actions[i]->data().toString(), keys[i]);
            QCOMPARE(actions[i]->toolTip(), tips[i]);
            QVERIFY(!actions[i]->icon().isNull());
        }
        // The Save button's tooltip reads "Stop Recording" while recording and "Save As"
        // otherwise.
        p.setSaveButtonRecording(true);
        QCOMPARE(p.ToolbarButtons["Save"]->toolTip(), QString("Stop Recording"));
        p.setSaveButtonRecording(false);
        QCOMPARE(p.ToolbarButtons["Save"]->toolTip(), QString("Save As"));

        // Screen readers find every button, toolbar button and symbol by a name.
        p.show();
        // Only buttons and labels holding a pixmap are checked. On failure the widget's class name
        // is reported so the nameless one can be found.
        for (QWidget* w : p.findChildren<QWidget*>()) {
            const bool picture = qobject_cast<QLabel*>(w) && !qobject_cast<QLabel*>(w)->pixmap().isNull();
            if (!qobject_cast<QAbstractButton*>(w) && !picture)
                continue;
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            QVERIFY(a);
            QVERIFY2(!a->text(QAccessible::Name).isEmpty(), qPrintable(w->metaObject()->className()));
        }
        // The battery symbol has a fixed name, while the value label's accessible name follows its
        // text.
        QCOMPARE(QAccessible::queryAccessibleInterface(p.LblBT)->text(QAccessible::Name), QString("Low battery"));
        p.LblValue->setText("12.34");
        QCOMPARE(QAccessible::queryAccessibleInterface(p.LblValue)->text(QAccessible::Name), QString("12.34"));

        // The link indicator toggles the code in the title.
        p.show();
        // Each click on the link indicator toggles the code in the title, so two clicks bring the
        // plain title back.
        QTest::mouseClick(p.LblComm, Qt::LeftButton);
        QCOMPARE(p.windowTitle(), QString("Panel   V7.2   0663384"));
        QTest::mouseClick(p.LblComm, Qt::LeftButton);
        QCOMPARE(p.windowTitle(), QString("Panel   V7.2"));
    }

    // "Sampling" toggles PicSampling, and any other key hides it. The steps give open, closed,
    // open, then "Erase" hides it, "Sampling" opens it, and "List" hides it again.
    void samplingPanelToggle()
    {
        PanelRig rig;
        Panel& p = *rig.panel;
        p.show();
        QVERIFY(!p.PicSampling->isVisible());
        QVERIFY(p.OptPC->isChecked());
        const QList<QPair<QString, bool>> steps = {
            {"Sampling", true}, {"Sampling", false}, {"Sampling", true}, {"Erase", false}, {"Sampling", true},
            {"List", false}};
        for (const auto& [key, shown] : steps) {
            p.Toolbar1_ButtonClick(key);
            QVERIFY2(p.PicSampling->isVisible() == shown, qPrintable(key));
        }
        // The panel's own Sampling button leaves the hidden panel hidden.
        p.CmdSampling_Click(); // no action
        QVERIFY(!p.PicSampling->isVisible());
    }

    void graphLimits_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<double>("upper");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("min");
        // A and V get ±1000 with max 1000 and min 0. KOhm gets a lower limit of 0, and Diode(V)
        // gets 2. KW and KVA open no window and keep every 7. An empty unit opens the window but
        // keeps the 7s.
        QTest::newRow("A") << "A" << true << 1000.0 << -1000.0 << 1000.0 << 0.0;
        QTest::newRow("V") << "V" << true << 1000.0 << -1000.0 << 1000.0 << 0.0;
        QTest::newRow("KOhm") << "KOhm" << true << 1000.0 << 0.0 << 1000.0 << 0.0;
        QTest::newRow("Diode(V)") << "Diode(V)" << true << 2.0 << 0.0 << 2.0 << 0.0;
        QTest::newRow("KW: nothing") << "KW" << false << 7.0 << 7.0 << 7.0 << 7.0;
        QTest::newRow("KVA: nothing") << "KVA" << false << 7.0 << 7.0 << 7.0 << 7.0;
        QTest::newRow("no unit: limits kept") << "" << true << 7.0 << 7.0 << 7.0 << 7.0;
    }
    void graphLimits()
    {
        QFETCH(QString, unit);
        QFETCH(bool, opens);
        QFETCH(double, upper);
        QFETCH(double, lower);
        QFETCH(double, max);
        QFETCH(double, min);

        PanelRig rig;
        AppState& s = rig.state;
        // All four limits are preset to 7.0, so each row can tell a limit that was set from one
        // left untouched.
        s.GraphUpper = s.GraphLower = s.GraphMax = s.GraphMin = 7.0;
        s.CurrentReading.Unit1 = unit;
        s.CurrentReading.Unit2 = "Hz";
        int windows = 0;
        // The window opener is replaced by a counter. The check inside it proves GraphOpen is
        // already true when the window is created.
        rig.panel->openRealTimeGraph = [&] {
            ++windows;
            QVERIFY(s.GraphOpen); // the window finds its state set
        };
        rig.panel->Toolbar1_ButtonClick("Graph");
        // A second open through the panel's button while the graph is open must not raise the
        // window count above one.
        rig.panel->CmdGraph_Click(); // a second click while open does nothing
        QCOMPARE(windows, opens ? 1 : 0);
        QCOMPARE(s.GraphOpen, opens);
        QCOMPARE(s.GraphUpper, upper);
        QCOMPARE(s.GraphLower, lower);
        QCOMPARE(s.GraphMax, max);
        QCOMPARE(s.GraphMin, min);
        if (opens) {
            QCOMPARE(s.GraphUnit1, unit);
            QCOMPARE(s.GraphUnit2, QString("Hz"));
        }
    }

    // A second open of the list while it is open keeps its count and units. ListCount stays 5 and
    // ListUnit1 stays "A", even though Unit1 changed to "V".
    void listTwice()
    {
        PanelRig rig;
        AppState& s = rig.state;
        s.CurrentReading.Unit1 = "A";
        s.CurrentReading.Unit2 = "Hz";
        int windows = 0;
        rig.panel->openRealTimeList = [&] { ++windows; };
        rig.panel->CmdList_Click();
        QVERIFY(s.ListOpen);
        QCOMPARE(s.ListCount, 0);
        QCOMPARE(s.ListUnit1, QString("A"));
        QCOMPARE(s.ListUnit2, QString("Hz"));
        s.ListCount = 5;
        s.CurrentReading.Unit1 = "V";
        rig.panel->Toolbar1_ButtonClick("List");
        QCOMPARE(windows, 1);
        QCOMPARE(s.ListCount, 5);
        QCOMPARE(s.ListUnit1, QString("A"));
    }

    void idCode_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("stored");  // the meter's ID code afterwards
        QTest::addColumn<QString>("message");
        // Answers are clamped to 0..255 and fractions truncated, so 300 gives 255, -5 gives 0 and
        // 17.9 gives 17. A non-number shows a message and writes nothing, and an empty answer
        // cancels.
        QTest::newRow("above 255") << "300" << 255 << "";
        QTest::newRow("below 0") << "-5" << 0 << "";
        QTest::newRow("fraction truncated") << "17.9" << 17 << "";
        QTest::newRow("not a number") << "abc" << 42 << "Invalid, 0 <= ID Code <= 255, try again";
        QTest::newRow("cancel") << "" << 42 << "";
    }
    void idCode()
    {
        QFETCH(QString, answer);
        QFETCH(int, stored);
        QFETCH(QString, message);

        PanelRig rig;
        QVERIFY(running(rig));
        // The ID is preset to 42, so the box's detail shows the current value and the unchanged
        // rows keep 42.
        rig.meter.engine().setParameter(AddrIdCode, 42);
        rig.dialogs.inputAnswers.enqueue(answer);
        rig.panel->Toolbar1_ButtonClick("ID");

        // The input box is always the first entry asked. A refused answer adds one message entry
        // after it.
        QCOMPARE(rig.dialogs.asked.size(), message.isEmpty() ? 1 : 2);
        const ScriptedDialogs::Asked& box = rig.dialogs.asked.first();
        QCOMPARE(box.text, QString("Enter I.D. Code\r\n(0 <= ID Code <= 255 ) "));
        QCOMPARE(box.title, QString("Input ID Code"));
        QCOMPARE(box.detail, QString("42"));
        if (!message.isEmpty())
            QCOMPARE(rig.dialogs.messages(), QStringList{message});
        QCOMPARE(rig.meter.engine().parameter(AddrIdCode), stored);
        // When the ID is unchanged, no 'W' write reached the meter.
        if (stored == 42)
            QCOMPARE(rig.meter.engine().count('W'), 0);
        // In every row the poll timers and the toolbar are back in service afterwards.
        QVERIFY(rig.panel->Timer1->isActive());
        QVERIFY(rig.panel->Timer2->isActive());
        QVERIFY(rig.panel->Toolbar1->isEnabled());
    }

    // A meter that never acknowledges the write yields a single non-empty message and restores the
    // timers. Clearing the fault lets readings arrive again.
    void idCodeMeterNeverAcknowledges()
    {
        PanelRig rig;
        QVERIFY(running(rig));
        rig.meter.engine().setFault(vmeter::Fault::NoAck);
        rig.dialogs.inputAnswers.enqueue("17");
        rig.panel->Toolbar1_ButtonClick("ID");
        QCOMPARE(rig.dialogs.messages().size(), 1);
        QVERIFY(!rig.dialogs.messages().first().isEmpty());
        QVERIFY(rig.panel->Timer1->isActive());
        QVERIFY(rig.panel->Timer2->isActive());
        QVERIFY(rig.panel->Toolbar1->isEnabled());
        // The poll carries on once the meter behaves again.
        rig.meter.engine().setFault(vmeter::Fault::None);
        QSignalSpy shown(rig.panel.get(), &Panel::readingShown);
        QVERIFY(shown.wait(3000));
    }

    void meterSamplingTime_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("refused");
        // The meter's sampling time is clamped to 3..255 and truncated, so 2 gives 3, 1000 gives
        // 255 and 9.99 gives 9. "x" is refused and keeps 5, and an empty answer cancels and also
        // keeps 5.
        QTest::newRow("in range") << "60" << 60 << false;
        QTest::newRow("below 3") << "2" << 3 << false;
        QTest::newRow("above 255") << "1000" << 255 << false;
        QTest::newRow("fraction truncated") << "9.99" << 9 << false;
        QTest::newRow("not a number") << "x" << 5 << true;
        QTest::newRow("cancel") << "" << 5 << false;
    }
    void meterSamplingTime()
    {
        QFETCH(QString, answer);
        QFETCH(int, stored);
        QFETCH(bool, refused);

        PanelRig rig;
        QVERIFY(running(rig));
        rig.meter.engine().setParameter(AddrSamplingTime, 5);
        Panel& p = *rig.panel;
        // The PC's own interval is another setting: the meter's leaves it alone.
        rig.state.SampleInterval = 7;
        p.LblSample->setText("7 sec");
        p.show();
        p.Toolbar1_ButtonClick("Sampling");
        // With the meter option checked, OK asks for the meter's sampling time rather than handing
        // over to the PC command.
        p.OptMeter->setChecked(true);
        rig.dialogs.inputAnswers.enqueue(answer);
        p.CmdSamplingOK_Click();

        const ScriptedDialogs::Asked& box = rig.dialogs.asked.first();
        QCOMPARE(box.text, QString("Enter the SAMPLING TIME in seconds\r\n(3 <= t <= 255 ) "));
        QCOMPARE(box.title, QString("Input Sampling Time"));
        QCOMPARE(box.detail, QString("5"));
        QCOMPARE(rig.meter.engine().parameter(AddrSamplingTime), stored);
        QCOMPARE(rig.dialogs.messages().size(), refused ? 1 : 0);
        if (refused)
            QVERIFY(rig.dialogs.messages().first().contains("3 <= t <= 255"));
        // The sampling panel stays visible only after a refused answer.
        QCOMPARE(p.PicSampling->isVisible(), refused);
        // The PC's interval of 7 seconds and its label are untouched in every row.
        QCOMPARE(rig.state.SampleInterval, 7);
        QCOMPARE(p.LblSample->text(), QString("7 sec"));
        QVERIFY(p.Timer1->isActive());
        QVERIFY(p.Timer2->isActive());
    }

    // With the PC option checked by default, OK calls pcSamplingCommand once and sends no 'Y' to
    // the meter.
    void pcSamplingIsHandedOver()
    {
        PanelRig rig;
        int asked = 0;
        rig.panel->pcSamplingCommand = [&] { ++asked; };
        rig.panel->CmdSamplingOK_Click();
        QCOMPARE(asked, 1);
        QCOMPARE(rig.meter.engine().count('Y'), 0);
    }

    void startFailure_data()
    {
        QTest::addColumn<int>("comPort");
        QTest::addColumn<QString>("link"); // target of the port-map entry; empty: none
        QTest::addColumn<QString>("detail"); // the detail starts with this
        // "com3" or "COM17" typed in the port window give no COM number.
        QTest::newRow("mistyped name") << 0 << "" << "The port name is not one of COM1 to COM16.";
        // Port 5's map entry is made a link to a path that does not exist, so the port can be
        // named but not opened.
        QTest::newRow("dangling port-map entry") << 5 << "/dev/no-such-radozodi-device"
                                                 << "COM 5 is not connected to a device";
    }
    void startFailure()
    {
        QFETCH(int, comPort);
        QFETCH(QString, link);
        QFETCH(QString, detail);
        PanelRig rig;
        if (!link.isEmpty())
            QVERIFY(QFile::link(link, rig.portMap.link(comPort)));
        rig.state.ComPort = comPort;
        // Form_Load returns false on failure. It asks exactly one box with no title and no Cancel,
        // and it never starts the poll timer.
        QVERIFY(!rig.panel->Form_Load());
        QCOMPARE(rig.dialogs.asked.size(), 1);
        const ScriptedDialogs::Asked& box = rig.dialogs.asked.first();
        QCOMPARE(box.text, QString("No device found, try again!"));
        QCOMPARE(box.title, QString());
        QVERIFY(!box.okCancel);
        QVERIFY2(box.detail.startsWith(detail), qPrintable(box.detail));
        // Port 0 stands for a mistyped name, and the detail must not echo it back as "com0" in any
        // letter case.
        QVERIFY2(!box.detail.contains("com0", Qt::CaseInsensitive), qPrintable(box.detail));
        QVERIFY(!rig.panel->Timer1->isActive());
    }

    // Start-up places the window at the origin, shows "COM3" and resets a stored interval of 9 to
    // 2 seconds with a "2 sec" label. Timer1 polls every 150 ms and Timer2 ticks every 1000 ms.
    void startUp()
    {
        PanelRig rig;
        rig.state.SampleInterval = 9;
        QVERIFY(rig.start());
        QCOMPARE(rig.panel->pos(), QPoint(0, 0));
        QCOMPARE(rig.panel->LblComm->text(), QString("COM3"));
        QCOMPARE(rig.state.SampleInterval, 2);
        QCOMPARE(rig.panel->LblSample->text(), QString("2 sec"));
        QVERIFY(rig.panel->Timer1->isActive());
        QCOMPARE(rig.panel->Timer1->interval(), 150);
        QCOMPARE(rig.panel->Timer2->interval(), 1000);
    }
};

QTEST_MAIN(TestPanelCommands)
#include "tst_panelcommands.moc"
