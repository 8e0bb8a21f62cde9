// Real dialogs whose window the program closes while they run: a change of units closes the
// live list under its save dialog, and any window may go under its message box, input box,
// file dialog or printer dialog. The dialog must end with its window, the call must come back
// as a cancel, and nothing may be freed twice (run under AddressSanitizer).
#include "support/panelrig.h" // Frame
#include "support/programrig.h"

#include "panel/panel.h"
#include "panel/segmentdisplay.h"
#include "recording/filetransfer.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPrinter>
#include <QtTest>

#include <functional>

namespace {

// Watches for the modal dialog that the call under test opens. Once it shows (and is a child of
// `owner`), runs `closeOwner`, which should make the program close the owning window. After
// the bound (counted from the close), a dialog that is still open is rejected so that the test
// ends, and counted.
class DialogWatcher : public QObject {
public:
    DialogWatcher(QPointer<QWidget> owner, std::function<void()> closeOwner)
        : owner_(std::move(owner)), closeOwner_(std::move(closeOwner))
    {
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start();
    }

    bool sawDialog = false;  // a real modal dialog was shown
    bool childOfOwner = false; // ... as a child of the window that went away
    bool leftOpen = false;   // it outlived its window and had to be rejected

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && !sawDialog) {
            sawDialog = true;
            childOfOwner = owner_ && modal->parentWidget() == owner_;
            closeOwner_();
            clock_.start();
        } else if (modal && sawDialog && clock_.elapsed() > 10000) {
            leftOpen = true;
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        }
        if (!modal && sawDialog)
            timer_.stop();
    }

    QPointer<QWidget> owner_;
    std::function<void()> closeOwner_;
    QTimer timer_;
    QElapsedTimer clock_;
};

} // namespace

class TestDialogSafety : public QObject {
    Q_OBJECT

private slots:
    void dialogEndsWithItsWindow_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"message", "input", "open", "save", "printer"})
            QTest::newRow(kind) << QString(kind);
    }

    // Each kind of dialog, shown for real over a window that the program closes meanwhile.
    void dialogEndsWithItsWindow()
    {
        QFETCH(QString, kind);
        auto* window = new QWidget;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        QPointer<QWidget> alive(window);

        QtDialogs dialogs;
        DialogWatcher watcher(alive, [alive] {
            if (alive)
                alive->close();
        });
        bool cancelled = false;
        if (kind == "message") {
            cancelled = dialogs.message(window, "Close it now?", {}, Dialogs::Icon::Warning, true, {}) ==
                        Dialogs::Answer::Cancel;
        } else if (kind == "input") {
            cancelled = dialogs.input(window, "Enter I.D. Code", "ID", "12").isEmpty();
        } else if (kind == "open") {
            cancelled = dialogs.openFile(window, DataFileFilter, 1).isEmpty();
        } else if (kind == "save") {
            cancelled = dialogs.saveFile(window, DataFileFilter, 2, true).isEmpty();
        } else {
            QPrinter printer;
            cancelled = !dialogs.choosePrinter(window, printer);
        }
        QVERIFY(watcher.sawDialog);
        QVERIFY(watcher.childOfOwner);
        QVERIFY(cancelled);
        QVERIFY(!watcher.leftOpen);
        QTRY_VERIFY(!alive);
        QVERIFY(!QApplication::activeModalWidget());
    }

    // The live list's own save dialog is open when the meter turns to another function: the
    // next sample closes the list, the dialog goes with it, and the program polls on.
    void liveListClosedUnderItsSaveDialog()
    {
        ProgramRig rig;
        QtDialogs real;
        rig.dialogs.real = &real;
        QVERIFY(rig.start());
        Panel& p = rig.panel();
        p.CmdList_Click();
        QPointer<RealTimeList> list = rig.program->realTimeList();
        QVERIFY(list);
        rig.tick();

        // The next sample is taken from a timer once the panel shows the new units, while the
        // save dialog still runs.
        bool unitChanged = false;
        QTimer nextSample;
        connect(&nextSample, &QTimer::timeout, [&] {
            if (p.LblUnit1->text() != "V")
                return;
            nextSample.stop();
            unitChanged = true;
            rig.tick(2); // the next sample sees the new units and closes the list
        });
        DialogWatcher watcher(list.data(), [&] {
            rig.meter.engine().setReading(Frame(0x40, 0x23, 0x00, 0x50, 0x00, 0x00, 0x05));
            nextSample.start(20);
        });
        list->Toolbar1_ButtonClick("Save");

        QVERIFY(watcher.sawDialog);
        QVERIFY(watcher.childOfOwner);
        QVERIFY(unitChanged);
        QVERIFY(!watcher.leftOpen);
        QTRY_VERIFY(!list);
        QVERIFY(!rig.state.ListOpen);
        QVERIFY(!rig.state.FileChosen);
        QVERIFY(!rig.state.Recording);
        QVERIFY(!QApplication::activeModalWidget());
        QSignalSpy shown(&p, &Panel::readingShown);
        QVERIFY(shown.wait(10000)); // the live poll goes on

        // A new list opens and works as before.
        p.CmdList_Click();
        QVERIFY(rig.program->realTimeList());
        rig.tick(2);
        QCOMPARE(rig.program->realTimeList()->model().rowCountWithHeading(), 2);
    }
};

QTEST_MAIN(TestDialogSafety)
#include "tst_dialogsafety.moc"
