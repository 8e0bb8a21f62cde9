// What a screen reader hears of every window: a label that shows a value is named by that
// value and described by what it is, in step with its text; a window is named by its title;
// a text box keeps the name of what it asks for and its text is its value.
#include "support/panelrig.h"

#include "graphs/listplot.h"
#include "graphs/realtimeslm.h"
#include "logger/memory.h"
#include "logger/setup.h"
#include "platform/accessiblewindows.h"
#include "panel/clicklabel.h"
#include "panel/segmentdisplay.h"
#include "recording/listwindow.h"
#include "serial/port.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <memory>

namespace {

// Every window of the program, none of them talking to a meter.
struct Windows {
    // The members are built in declaration order and each of the others takes parts of rig, so rig
    // must stay first. fileList must also come before plot, which takes its address.
    PanelRig rig;
    Memory memory{rig.state, rig.dialogs, *rig.panel};
    Setup setup{rig.state, rig.dialogs, rig.clock, *rig.panel};
    DataList dataList{rig.state, rig.dialogs, nullptr};
    FileList fileList{rig.state, rig.dialogs, nullptr};
    ListPlot plot{rig.state, rig.dialogs, nullptr, &fileList};
    RealTimeSLM graph{rig.state, rig.dialogs, rig.clock, rig.panel->LblValue, rig.panel.get()};
    Port port{rig.state};

    // Looks the key up in a table of "Window.Member" names built on each call from the members'
    // current pointers, and returns nullptr for an unknown key, which the tests' QVERIFY catches.
    // Port.TxtCOM maps to the combo box's line edit, so boxesKeepTheirNames can cast it to
    // QLineEdit.
    QWidget* widget(const QString& key)
    {
        Panel& p = *rig.panel;
        const std::pair<const char*, QWidget*> widgets[] = {
            {"Memory.LblMemory", memory.LblMemory},   {"Memory.LblRemain", memory.LblRemain},
            {"Memory.LblMessage", memory.LblMessage}, {"Memory.LblTime", memory.LblTime},
            {"Memory.TxtIDCode", memory.TxtIDCode},   {"Memory.TxtSampling", memory.TxtSampling},
            {"DataList.LblTitle", dataList.LblTitle()}, {"DataList", &dataList},
            {"FileList", &fileList},                  {"Setup.LblPCTime", setup.LblPCTime},
            {"Setup.LblMeterTime", setup.LblMeterTime}, {"ListPlot", &plot},
            {"ListPlot.TxtT1", plot.TxtT1},           {"ListPlot.TxtR2", plot.TxtR2},
            {"RealTimeSLM.TxtMax", graph.TxtMax},     {"RealTimeSLM.TxtCounts", graph.TxtCounts},
            {"Panel", &p},                            {"Panel.LblValue", p.LblValue},
            {"Panel.LblUnit1", p.LblUnit1},           {"Panel.LblComm", p.LblComm},
            {"Panel.LblFileName", p.LblFileName},     {"Panel.LblCount", p.LblCount},
            {"Panel.LblSample", p.LblSample},         {"Port.LblDevice", port.LblDevice},
            {"Port.TxtCOM", port.TxtCOM->lineEdit()},
        };
        for (const auto& [name, w] : widgets)
            if (key == QLatin1String(name))
                return w;
        return nullptr;
    }
};

} // namespace

// One set of windows serves every slot. It is built only after PresentWidgetWindowsAsWindows has
// been called, so that call comes before any window exists.
class TestScreenReader : public QObject {
    Q_OBJECT

    std::unique_ptr<Windows> w;

private slots:
    void initTestCase()
    {
        PresentWidgetWindowsAsWindows();
        w = std::make_unique<Windows>();
    }
    // Destroys every window while the test's application object still exists.
    void cleanupTestCase() { w.reset(); }

    void valuesAreNames_data()
    {
        // A row with an empty description is a window, and its description is not checked.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text"); // a label's text or a window's title
        QTest::addColumn<QString>("description");

        QTest::newRow("memory size") << "Memory.LblMemory" << "32 K" << "Memory size";
        QTest::newRow("memory free") << "Memory.LblRemain" << "31.6 K" << "Memory free";
        QTest::newRow("download progress") << "Memory.LblMessage" << "100.0% Completed" << "Progress";
        QTest::newRow("meter clock") << "Memory.LblTime" << "11/01/10-----14:05:23" << "Meter clock";
        QTest::newRow("data set title") << "DataList.LblTitle" << "4  Records In No. 1  Set" << "Data set";
        QTest::newRow("clock dialog, meter time")
            << "Setup.LblMeterTime" << "11/01/10 14:05:23" << "Meter Time; click to show or hide it";
        QTest::newRow("reading") << "Panel.LblValue" << "12.34" << "Reading";
        QTest::newRow("unit") << "Panel.LblUnit1" << "A" << "Unit of the reading";
        QTest::newRow("link") << "Panel.LblComm" << "COM3" << "Link to the meter";
        QTest::newRow("recording file") << "Panel.LblFileName" << "/tmp/a.pwq" << "Recording file";
        QTest::newRow("records written") << "Panel.LblCount" << "17" << "Records written";
        QTest::newRow("PC sampling") << "Panel.LblSample" << "5 sec" << "PC sampling interval; click to change";
        QTest::newRow("port device") << "Port.LblDevice" << "/dev/ttyUSB0" << "Device";
        QTest::newRow("main window") << "Panel" << "Panel   V7.2   0663384" << "";
        QTest::newRow("loaded file list") << "FileList" << "a.pwq" << "";
        QTest::newRow("data list progress") << "DataList" << "12 Records Completed" << "";
        QTest::newRow("plot progress") << "ListPlot" << "12 Records Completed" << "";
    }
    void valuesAreNames()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, description);
        QWidget* widget = w->widget(key);
        QVERIFY(widget);
        // The interface is fetched once, before either text is set, so the checks below show that
        // its name follows each later change.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(a);
        // Setting "first" and then the real text shows that the name tracks each change rather
        // than the text at the first query.
        for (const QString& shown : {QStringLiteral("first"), text}) {
            if (widget->isWindow())
                widget->setWindowTitle(shown);
            else
                qobject_cast<QLabel*>(widget)->setText(shown);
            QCOMPARE(a->text(QAccessible::Name), shown);
        }
        if (!description.isEmpty())
            QCOMPARE(a->text(QAccessible::Description), description);
        // A window is announced as a window, whatever widget class it is built on.
        if (widget->isWindow())
            QCOMPARE(a->role(), QAccessible::Window);
    }

    // The clock dialog's PC time, from its own tick.
    void clockDialogTick()
    {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w->setup.LblPCTime);
        // Before the label is clicked, a tick leaves the name as the caption "PC System Time".
        w->setup.Timer1_Timer();
        QCOMPARE(a->text(QAccessible::Name), QString("PC System Time"));
        w->setup.LblPCTime_Click();
        // After the click, the tick puts the rig clock's time in the label, and the name follows
        // it while the description keeps what the label is.
        w->setup.Timer1_Timer();
        QCOMPARE(a->text(QAccessible::Name), QString("11/01/10 14:30:05"));
        QCOMPARE(a->text(QAccessible::Description), QString("PC System Time; click to show or hide it"));
    }

    void boxesKeepTheirNames_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        QTest::newRow("ID code") << "Memory.TxtIDCode" << "ID Code";
        QTest::newRow("sampling time") << "Memory.TxtSampling" << "Sampling(s)";
        QTest::newRow("plot Min") << "ListPlot.TxtT1" << "Value Min";
        QTest::newRow("plot To") << "ListPlot.TxtR2" << "Records To";
        QTest::newRow("graph Max") << "RealTimeSLM.TxtMax" << "Max";
        QTest::newRow("graph Counts") << "RealTimeSLM.TxtCounts" << "Counts";
        QTest::newRow("port") << "Port.TxtCOM" << "Port";
    }
    void boxesKeepTheirNames()
    {
        QFETCH(QString, key);
        QFETCH(QString, name);
        // A null result means the key is unknown or names something other than a line edit.
        auto* box = qobject_cast<QLineEdit*>(w->widget(key));
        QVERIFY(box);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box);
        // A typed text changes the value but not the name, and every box must also carry a
        // description.
        box->setText("123");
        QCOMPARE(a->text(QAccessible::Name), name);
        QCOMPARE(a->text(QAccessible::Value), QString("123"));
        QVERIFY(!a->text(QAccessible::Description).isEmpty());
    }
};

QTEST_MAIN(TestScreenReader)
#include "tst_screenreader.moc"
