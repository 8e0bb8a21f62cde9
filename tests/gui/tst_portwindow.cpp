// The Port window: which text picks which COM number, the two quick buttons, and the label
// that shows the device a COM number resolves to.
#include "core/appstate.h"
#include "serial/port.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "support/privateportmap.h"

// Each slot builds its own AppState and Port, so no choice carries over between slots; map_ is the
// one fixture they all share.
class TestPortWindow : public QObject {
    Q_OBJECT

    PrivatePortMap map_;

private slots:
    void initTestCase()
    {
        // The later slots rely on this map, and a failure in initTestCase stops the run before any
        // window is built.
        QVERIFY(map_.isValid());
    }

    void window()
    {
        AppState state;
        Port port(state);
        QCOMPARE(port.windowTitle(), QString("Port Selection"));
        QCOMPARE(port.TxtCOM->currentText(), QString("COM1"));
        // The list holds COM1 to COM16 in order, so index 15 is the last item and index 3 is COM4.
        QCOMPARE(port.TxtCOM->count(), 16);
        QCOMPARE(port.TxtCOM->itemText(0), QString("COM1"));
        QCOMPARE(port.TxtCOM->itemText(15), QString("COM16"));
        // The box must be editable so that typed text such as "COM03" reaches the OK handler
        // unchanged.
        QVERIFY(port.TxtCOM->isEditable());
        // Each pointer is cast to QWidget* so the initializer list has a single element type.
        for (QWidget* w : {static_cast<QWidget*>(port.CmdCom1), static_cast<QWidget*>(port.CmdCom2),
                           static_cast<QWidget*>(port.CmdOK), static_cast<QWidget*>(port.TxtCOM)})
            QVERIFY(!w->accessibleName().isEmpty());
        QCOMPARE(port.CmdOK->accessibleName(), QString("OK"));
    }

    // Only "COM" followed by 1 to 16, with no leading zero, blank or lower case, gives a number;
    // for example, "com3" gives 0, not 3.
    void okTakesExactText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("comPort");
        QTest::newRow("first") << "COM1" << 1;
        QTest::newRow("last") << "COM16" << 16;
        QTest::newRow("lower case") << "com3" << 0;
        QTest::newRow("trailing blank") << "COM3 " << 0;
        QTest::newRow("above 16") << "COM17" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("leading zero") << "COM03" << 0;
    }
    void okTakesExactText()
    {
        QFETCH(QString, text);
        QFETCH(int, comPort);
        AppState state;
        state.ComPort = 9; // a stale choice must not survive a text that names no port
        Port port(state);
        QSignalSpy chosen(&port, &Port::portChosen);
        port.TxtCOM->setEditText(text);
        QTest::mouseClick(port.CmdOK, Qt::LeftButton);
        // A text that names no port sets ComPort to 0 and so replaces the stale 9.
        QCOMPARE(state.ComPort, comPort);
        // OK emits portChosen exactly once, even when the text names no port.
        QCOMPARE(chosen.count(), 1);
    }

    void quickButtons()
    {
        AppState state;
        Port port(state);
        QSignalSpy chosen(&port, &Port::portChosen);
        // With COM7 typed, CmdCom2 still gives 2, which shows that the quick buttons read no text.
        port.TxtCOM->setEditText("COM7"); // the buttons ignore the text
        QTest::mouseClick(port.CmdCom2, Qt::LeftButton);
        QCOMPARE(state.ComPort, 2);
        QTest::mouseClick(port.CmdCom1, Qt::LeftButton);
        QCOMPARE(state.ComPort, 1);
        QCOMPARE(chosen.count(), 2);
    }

    void deviceLabelFollowsText()
    {
        // fake-tty exists but gone-tty is never created, so com3 resolves to a device and com4
        // does not.
        QFile target(map_.runtime.path() + "/fake-tty");
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.close();
        QVERIFY(QFile::link(target.fileName(), map_.ports + "/com3"));
        QVERIFY(QFile::link(map_.runtime.path() + "/gone-tty", map_.ports + "/com4"));

        AppState state;
        Port port(state);
        port.TxtCOM->setEditText("COM3");
        QVERIFY2(port.LblDevice->text().contains(target.fileName()), qPrintable(port.LblDevice->text()));
        QVERIFY(port.LblDevice->text().startsWith("COM3"));
        // Index 3 is COM4, whose link points nowhere, so the label reports no device.
        port.TxtCOM->setCurrentIndex(3); // picking an item updates it too
        QVERIFY2(port.LblDevice->text().contains("no device"), qPrintable(port.LblDevice->text()));
        // Lower case names no port, so the device path leaves the label.
        port.TxtCOM->setEditText("com3");
        QVERIFY(!port.LblDevice->text().contains(target.fileName()));
    }
};

QTEST_MAIN(TestPortWindow)
#include "tst_portwindow.moc"
