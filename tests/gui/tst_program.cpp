// The assembled program against the virtual meter: a recording with the real-time list open,
// the open command during a recording followed by printing and saving the lists, a meter line
// that hangs up during a recording, and closing the main window while it records.
#include "support/programrig.h"
#include "support/panelrig.h" // Frame

#include "panel/clicklabel.h"
#include "panel/segmentdisplay.h"
#include "recording/datafile.h"
#include "recording/recorder.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace {

const QByteArray CurrentHeading = "No.s\tDate Time\tA\tHz\r\n";

// The meter's default reading: 12.34 A at 6.0 Hz; and an overload of the same function.
const vmeter::LiveReading Overload = [] {
    vmeter::LiveReading r;
    r.value1[0] = 0xE0;
    r.value1[1] = 0xDE;
    return r;
}();

QStringList gridRows(const ListWindow& list)
{
    QStringList rows;
    for (int r = 0; r < list.model().rowCountWithHeading(); ++r)
        rows << list.model().cells(r).mid(0, 4).join('\t');
    return rows;
}

// Record lines of a data file without their numbers.
QStringList withoutNumbers(const QStringList& lines)
{
    QStringList out;
    for (const QString& l : lines)
        out << l.section('\t', 1);
    return out;
}

// Whether this process still holds the file open.
bool heldOpen(const QString& file)
{
    const QString target = QFileInfo(file).canonicalFilePath();
    const QDir fds("/proc/self/fd");
    for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget() == target)
            return true;
    return false;
}

const QByteArray TwoRecords = CurrentHeading + "1\t2011/01/10 14:30:05\t12.34\t6.0\r\n"
                                               "2\t2011/01/10 14:30:07\t12.34\t6.0\r\n";

} // namespace

class TestProgram : public QObject {
    Q_OBJECT

private slots:
    void recordWithRealTimeList()
    {
        ProgramRig rig;
        QVERIFY(rig.start());
        Panel& p = rig.panel();
        QCOMPARE(p.LblValue->text(), QString("12.34"));

        p.Toolbar1_ButtonClick("List");
        RealTimeList* list = rig.program->realTimeList();
        QVERIFY(list && list->isVisible());
        QCOMPARE(list->model().cells(0).mid(0, 4), QStringList({"No.s", "Date Time", "A", "Hz"}));
        // Tall enough for twelve records: the list scrolls from the thirteenth on.
        QVERIFY(list->Grid()->viewport()->height() >= 12 * list->Grid()->verticalHeader()->defaultSectionSize());
        rig.tick(); // list row 1 at 14:30:05, before the recording: the numbers then differ by one

        const QString file = rig.path("rec.pwq");
        rig.dialogs.fileAnswers.enqueue(file);
        p.Toolbar1_ButtonClick("Save");
        QVERIFY(rig.state.Recording);
        QCOMPARE(p.ToolbarButtons.value("Save")->toolTip(), QString("Stop Recording"));
        QCOMPARE(p.CmdSaveStop->text(), QString("Save As")); // the toolbar changes only its own control
        QVERIFY(p.LblRecording->isVisible());
        QCOMPARE(p.LblFileName->text(), QString("rec.pwq"));

        rig.tick(3); // samples at 14:30:07 (the tick of 14:30:06 only counts)
        rig.meter.engine().setReading(Overload);
        QTRY_COMPARE_WITH_TIMEOUT(p.LblValue->text(), QString("OL"), 3000);
        rig.tick(2); // sample at 14:30:09 (the tick of 14:30:10 only counts)
        QCOMPARE(p.LblCount->text(), QString("2"));

        p.Toolbar1_ButtonClick("Save");
        QVERIFY(!rig.state.Recording);
        QCOMPARE(p.ToolbarButtons.value("Save")->toolTip(), QString("Save As"));
        QVERIFY(!p.LblRecording->isVisible());
        QCOMPARE(p.LblCount->text(), QString());

        QCOMPARE(rig.contents(file), CurrentHeading + "1\t2011/01/10 14:30:07\t12.34\t6.0\r\n"
                                                      "2\t2011/01/10 14:30:09\tOL\t6.0\r\n");
        const QStringList rows = gridRows(*list);
        QCOMPARE(rows.mid(1), QStringList({"1\t2011/01/10 14:30:05\t12.34\t6.0", "2\t2011/01/10 14:30:07\t12.34\t6.0",
                                           "3\t2011/01/10 14:30:09\tOL\t6.0"}));
        const QStringList fileLines = QString::fromLatin1(rig.contents(file)).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(withoutNumbers(fileLines.mid(1)), withoutNumbers(rows.mid(2)));
    }

    void openDuringRecordingThenPrintAndSave()
    {
        ProgramRig rig;
        QVERIFY(rig.start());
        Panel& p = rig.panel();
        p.CmdList_Click();
        QPointer<RealTimeList> list = rig.program->realTimeList();
        QVERIFY(list);

        const QString file = rig.path("current.pwq");
        rig.dialogs.fileAnswers.enqueue(file);
        p.CmdSaveStop_Click();
        QVERIFY(rig.state.Recording);
        QCOMPARE(p.CmdSaveStop->text(), QString("Stop Rec"));
        rig.tick(3);

        // The toolbar's "Open" is refused while recording: no dialog, the recording goes on.
        const int asked = rig.dialogs.asked.size();
        p.Toolbar1_ButtonClick("Open");
        QCOMPARE(rig.dialogs.asked.size(), asked);
        QVERIFY(rig.state.Recording);
        QVERIFY(!rig.program->fileList());

        // The button stops the recording first, then loads the chosen file: its own data file.
        rig.dialogs.fileAnswers.enqueue(file);
        p.CmdOpen_Click();
        QVERIFY(!rig.state.Recording);
        QCOMPARE(p.CmdSaveStop->text(), QString("Save As"));
        // The button keeps the filter the recording's save dialog left: data files, "All Files" picked.
        QCOMPARE(rig.dialogs.asked.last().kind, QString("open"));
        QCOMPARE(rig.dialogs.asked.last().text, DataFileFilter);
        QCOMPARE(rig.dialogs.asked.last().filterIndex, 2);
        const QByteArray recorded = CurrentHeading + "1\t2011/01/10 14:30:05\t12.34\t6.0\r\n"
                                                     "2\t2011/01/10 14:30:07\t12.34\t6.0\r\n";
        QCOMPARE(rig.contents(file), recorded);
        FileList* fileList = rig.program->fileList();
        QVERIFY(fileList && fileList->isVisible());
        QCOMPARE(fileList->windowTitle(), QString("current.pwq"));
        QCOMPARE(gridRows(*fileList).join("\r\n") + "\r\n", QString::fromLatin1(recorded));

        // Printing the loaded file.
        rig.dialogs.pdfPath = rig.path("filelist.pdf");
        fileList->Toolbar1_ButtonClick("Print");
        QVERIFY(p.Timer1->isActive()); // the live poll runs again after the printout
        QProcess text;
        text.start("pdftotext", {"-layout", rig.dialogs.pdfPath, "-"});
        QVERIFY2(text.waitForFinished(10000), "pdftotext did not finish");
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(printed.contains("   No.s            Date Time       A      Hz"), qPrintable(printed));
        QVERIFY2(printed.contains(QString(46, '-')), qPrintable(printed));
        // The converter spaces the columns by their places on the page: words are what it keeps.
        QVERIFY2(printed.simplified().contains("1 2011/01/10 14:30:05 12.34 6.0 2 2011/01/10 14:30:07 12.34 6.0"),
                 qPrintable(printed));

        // The real-time list saved to a list file reloads with the same columns.
        QVERIFY(list);
        QCOMPARE(list->model().rowCountWithHeading(), 3);
        const QString listFile = rig.path("list.pwq");
        rig.dialogs.fileAnswers.enqueue(listFile);
        list->Toolbar1_ButtonClick("Save");
        QVERIFY(rig.contents(listFile).startsWith("\"No.s\tDate Time\tA\tHz\t\"\r\n"));
        rig.dialogs.fileAnswers.enqueue(listFile);
        p.CmdOpen_Click();
        fileList = rig.program->fileList();
        QVERIFY(fileList);
        QCOMPARE(fileList->windowTitle(), QString("list.pwq"));
        QCOMPARE(gridRows(*fileList), gridRows(*list));
        for (int r = 0; r < fileList->model().rowCountWithHeading(); ++r)
            QVERIFY(fileList->model().cells(r).mid(4).join(QString()).isEmpty());
    }

    void lineHungUpDuringRecording()
    {
        ProgramRig rig;
        QVERIFY(rig.start());
        Panel& p = rig.panel();
        const QString file = rig.path("rec.pwq");
        rig.dialogs.fileAnswers.enqueue(file);
        p.Toolbar1_ButtonClick("Save");
        QVERIFY(rig.state.Recording);
        rig.tick();

        rig.meter.stop();
        QTRY_COMPARE_WITH_TIMEOUT(p.LblComm->text(), QString("No COM"), 3000);
        QVERIFY(!rig.state.Recording);
        QVERIFY(!p.CmdSaveStop->isEnabled());
        QCOMPARE(p.ToolbarButtons.value("Save")->toolTip(), QString("Save As"));
        QVERIFY(!p.LblRecording->isVisible());
        QCOMPARE(rig.contents(file), CurrentHeading + "1\t2011/01/10 14:30:05\t12.34\t6.0\r\n");
        rig.tick(2); // samples go on while the meter is away; nothing more in the file
        QCOMPARE(rig.contents(file), CurrentHeading + "1\t2011/01/10 14:30:05\t12.34\t6.0\r\n");

        rig.meter.engine().setReading(Overload);
        QVERIFY(rig.meter.start(ProgramRig::Com));
        QTRY_COMPARE_WITH_TIMEOUT(p.LblValue->text(), QString("OL"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(p.LblComm->text(), QString("COM3"), 2000);
        QVERIFY(p.CmdSaveStop->isEnabled());
        QVERIFY(p.CmdList->isEnabled());

        // A new recording runs as the first did.
        const QString second = rig.path("again.pwq");
        rig.dialogs.fileAnswers.enqueue(second);
        p.CmdSaveStop_Click();
        QVERIFY(rig.state.Recording);
        rig.tick(2); // 14:30:08 only counts, 14:30:09 samples
        p.CmdSaveStop_Click();
        QCOMPARE(rig.contents(second), CurrentHeading + "1\t2011/01/10 14:30:09\tOL\t6.0\r\n");
    }

    // The meter turned to another function: the record of the new function is the last one,
    // the recording ends with both controls idle and the real-time list closes.
    void functionChangeEndsRecordingAndList()
    {
        ProgramRig rig;
        QVERIFY(rig.start());
        Panel& p = rig.panel();
        const QString file = rig.path("rec.pwq");
        QPointer<RealTimeList> list = rig.recordWithList(file);
        rig.tick(2);

        rig.meter.engine().setReading(Frame(0x40, 0x23, 0x00, 0x50, 0x00, 0x00, 0x05));
        QTRY_COMPARE_WITH_TIMEOUT(p.LblUnit1->text(), QString("V"), 3000);
        const QString value1 = p.LblValue->text(), value2 = p.LblVal->text();
        rig.tick();
        QVERIFY(!rig.state.Recording);
        QCOMPARE(p.ToolbarButtons.value("Save")->toolTip(), QString("Save As"));
        QCOMPARE(p.CmdSaveStop->text(), QString("Save As"));
        QVERIFY(!p.LblRecording->isVisible());
        QTRY_VERIFY(!list);
        QVERIFY(!rig.state.ListOpen);
        QCOMPARE(rig.contents(file), CurrentHeading + "1\t2011/01/10 14:30:05\t12.34\t6.0\r\n"
                                     + QStringLiteral("2\t2011/01/10 14:30:07\t%1\t%2\r\n").arg(value1, value2).toLatin1());
        rig.tick(2);
        QCOMPARE(rig.contents(file).count('\n'), 3);
    }

    // Another command ends a recording that the toolbar started: the recording's file is
    // closed and complete before the command's file dialog appears, and both Save controls
    // are idle afterwards.
    void otherCommandStopsToolbarRecording_data()
    {
        QTest::addColumn<bool>("byOpen"); // the "Open File" button; else the live list's "Save"
        QTest::newRow("Open File") << true;
        QTest::newRow("live list's Save") << false;
    }
    void otherCommandStopsToolbarRecording()
    {
        QFETCH(bool, byOpen);
        ProgramRig rig;
        QVERIFY(rig.start());
        Panel& p = rig.panel();
        const QString file = rig.path("rec.pwq");
        QPointer<RealTimeList> list = rig.recordWithList(file);
        QCOMPARE(p.ToolbarButtons.value("Save")->toolTip(), QString("Stop Recording"));
        rig.tick(3);

        bool fileDialogShown = false, recordingAtDialog = true, heldAtDialog = true;
        QByteArray atDialog;
        rig.dialogs.onAsk = [&](const ScriptedDialogs::Asked& a) {
            if (a.kind != "open" && a.kind != "save")
                return;
            fileDialogShown = true;
            recordingAtDialog = rig.state.Recording;
            heldAtDialog = heldOpen(file);
            atDialog = rig.contents(file);
        };
        if (byOpen) {
            rig.dialogs.fileAnswers.enqueue(file);
            p.CmdOpen_Click();
            QVERIFY(rig.program->fileList());
        } else {
            rig.dialogs.fileAnswers.enqueue(rig.path("list.pwq"));
            QVERIFY(list);
            list->Toolbar1_ButtonClick("Save");
            QVERIFY(QFile::exists(rig.path("list.pwq")));
        }
        QVERIFY(fileDialogShown);
        QVERIFY(!recordingAtDialog);
        QVERIFY(!heldAtDialog);
        QCOMPARE(atDialog, TwoRecords);

        QVERIFY(!rig.state.Recording);
        QCOMPARE(p.ToolbarButtons.value("Save")->toolTip(), QString("Save As"));
        QCOMPARE(p.CmdSaveStop->text(), QString("Save As"));
        QVERIFY(!p.LblRecording->isVisible());
        rig.tick(2);
        QCOMPARE(rig.contents(file), TwoRecords);
        // The toolbar starts the next recording, as it would from idle.
        rig.dialogs.fileAnswers.enqueue(rig.path("next.pwq"));
        p.Toolbar1_ButtonClick("Save");
        QVERIFY(rig.state.Recording);
        QCOMPARE(p.ToolbarButtons.value("Save")->toolTip(), QString("Stop Recording"));
    }

    // A meter that stops answering while its line stays up: the recording ends as on a lost
    // line, and a new one can be started from the button once the meter answers again.
    void meterSilentDuringRecording()
    {
        ProgramRig rig;
        QVERIFY(rig.start());
        Panel& p = rig.panel();
        const QString file = rig.path("rec.pwq");
        rig.dialogs.fileAnswers.enqueue(file);
        p.Toolbar1_ButtonClick("Save");
        rig.tick(3);

        // The poll tick waits for a silent meter until it answers again, so whatever the test
        // does meanwhile runs from a timer inside that wait.
        struct WhileSilent {
            bool seen = false, recording = true, held = true, saveEnabled = true, recVisible = true;
            QString toolbarTip, saveText;
            QByteArray file, fileLater;
        } silent;
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, this, [&] {
            if (silent.seen || p.LblComm->text() != "No COM")
                return;
            silent.seen = true;
            silent.recording = rig.state.Recording;
            silent.held = heldOpen(file);
            silent.file = rig.contents(file);
            silent.toolbarTip = p.ToolbarButtons.value("Save")->toolTip();
            silent.saveText = p.CmdSaveStop->text();
            silent.saveEnabled = p.CmdSaveStop->isEnabled();
            silent.recVisible = p.LblRecording->isVisible();
            rig.tick(2); // samples go on while the meter is silent; nothing more in the file
            silent.fileLater = rig.contents(file);
            rig.meter.engine().setFault(vmeter::Fault::None);
        });
        watch.start();
        rig.meter.engine().setFault(vmeter::Fault::Silent);
        QTRY_VERIFY_WITH_TIMEOUT(silent.seen, 8000);
        QVERIFY(!silent.recording);
        QVERIFY(!silent.held);
        QCOMPARE(silent.file, TwoRecords);
        QCOMPARE(silent.fileLater, TwoRecords);
        QCOMPARE(silent.toolbarTip, QString("Save As"));
        QCOMPARE(silent.saveText, QString("Save As"));
        QVERIFY(!silent.saveEnabled);
        QVERIFY(!silent.recVisible);

        QTRY_COMPARE_WITH_TIMEOUT(p.LblComm->text(), QString("COM3"), 5000);
        QVERIFY(p.CmdSaveStop->isEnabled());
        const QString second = rig.path("again.pwq");
        rig.dialogs.fileAnswers.enqueue(second);
        p.CmdSaveStop_Click();
        QVERIFY(rig.state.Recording);
        QCOMPARE(p.CmdSaveStop->text(), QString("Stop Rec"));
        rig.tick(2); // 14:30:10 only counts, 14:30:11 samples
        p.CmdSaveStop_Click();
        QVERIFY(!rig.state.Recording);
        QCOMPARE(rig.contents(second), CurrentHeading + "1\t2011/01/10 14:30:11\t12.34\t6.0\r\n");
    }

    // The live list at its 86400th row: written to a file named by the time in the current
    // folder, the progress in its title, then opened again empty with the list's headings.
    void liveListDumpAt86400Rows()
    {
        ProgramRig rig;
        QVERIFY(rig.start());
        Panel& p = rig.panel();
        p.CmdList_Click();
        QPointer<RealTimeList> list = rig.program->realTimeList();
        QVERIFY(list);

        const QString when = "\t2011/01/10 14:30:05\t12.34\t6.0";
        QByteArray expected = "No.s\tDate Time\tA\tHz\t\r\n";
        for (int n = 1; n < RecordsPerFile; ++n) {
            list->appendRecord(QString::number(n) + when);
            expected += QByteArray::number(n) + when.toLatin1() + "\t\r\n";
        }
        expected += QByteArray::number(RecordsPerFile) + when.toLatin1() + "\t\r\n";
        rig.state.ListCount = RecordsPerFile - 1;

        QStringList titles;
        connect(list, &QWidget::windowTitleChanged, this, [&](const QString& t) { titles << t; });
        const QString folder = QDir::currentPath();
        QVERIFY(QDir::setCurrent(rig.files.path()));
        rig.tick(); // the 86400th row
        QVERIFY(QDir::setCurrent(folder));

        QCOMPARE(rig.contents(rig.path("0110143005.pwq")), expected);
        QVERIFY(titles.size() >= 2);
        QCOMPARE(titles.first(), QString("0 Records Completed"));
        for (const QString& t : titles.mid(0, titles.size() - 1))
            QVERIFY2(t.endsWith(" Records Completed"), qPrintable(t));
        QCOMPARE(titles.last(), QString("RealTimeList"));

        QTRY_VERIFY(!list);
        RealTimeList* fresh = rig.program->realTimeList();
        QVERIFY(fresh && fresh->isVisible());
        QCOMPARE(fresh->windowTitle(), QString("RealTimeList"));
        QCOMPARE(fresh->model().rowCount(), 0);
        QCOMPARE(fresh->model().cells(0).mid(0, 4), QStringList({"No.s", "Date Time", "A", "Hz"}));
        QVERIFY(rig.state.ListOpen);
        rig.tick(2);
        QCOMPARE(gridRows(*fresh).mid(1), QStringList({"1\t2011/01/10 14:30:07\t12.34\t6.0"}));
    }

    void closeWhileRecordingWithList()
    {
        ProgramRig rig;
        QVERIFY(rig.start());
        Panel& p = rig.panel();
        const QString file = rig.path("rec.pwq");
        QPointer<RealTimeList> list = rig.recordWithList(file);
        rig.tick(3);

        QVERIFY(p.close());
        QVERIFY(!p.isVisible());
        QTRY_VERIFY(!list); // the list window is gone
        QVERIFY(!rig.state.ListOpen);
        rig.tick(); // a tick that was already due when the window closed touches no deleted window
        rig.program.reset();
        QCOMPARE(rig.contents(file), CurrentHeading + "1\t2011/01/10 14:30:05\t12.34\t6.0\r\n"
                                                      "2\t2011/01/10 14:30:07\t12.34\t6.0\r\n");
    }
};

QTEST_MAIN(TestProgram)
#include "tst_program.moc"
