// The PC recording: data file bytes, the sample schedule, start and stop from either control,
// the end of a recording on a change of function, continuation files and failing files.
#include "recorderrig.h"

#include <QLocale>
#include <QtTest>

#include <clocale>
#include <csignal>
#include <sys/resource.h>

namespace {

// Limits the size of every file this process writes, as a full disk would, until destroyed.
class FileSizeLimit {
public:
    // Saves the current file size limits, then lowers only the soft limit to the given byte count
    // and keeps the hard limit as saved, so any later write that would pass that size fails
    // instead of growing the file.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // By default a write past the soft limit raises SIGXFSZ, which ends the process; with the
        // signal ignored the write fails with EFBIG instead, which is the "File too large" that
        // writeErrorStopsAndKeepsCompleteLines expects in its message.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Puts the saved limit back first and the old handler second, so no write can run under the
    // low limit once the default handler is back.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    // Both the soft and the hard limit as they stood before construction.
    rlimit saved_{};
    // Whatever std::signal returned for SIGXFSZ, so the destructor restores it.
    void (*oldHandler_)(int) = nullptr;
};

// The heading the rig writes when no test changes the units: first unit "A", second unit "Hz",
// tab-separated and ended by CR LF like every record.
const QByteArray CurrentHeading = "No.s\tDate Time\tA\tHz\r\n";

} // namespace

// Each slot builds its own RecorderRig, so no state carries from one test to the next. The
// expected records show how the rig's clock moves: the first tick is stamped 2011/01/10 14:30:05,
// and each later tick is one second on.
class TestRecorder : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the units and shown values before the start, and the exact bytes expected
    // after two records at the default interval.
    void dataFileBytes_data() {
        QTest::addColumn<QString>("unit1");
        QTest::addColumn<QString>("unit2");
        QTest::addColumn<QString>("value1");
        QTest::addColumn<QString>("value2");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("AC current, 2 s apart") << "A"
                                               << "Hz"
                                               << "12.34"
                                               << "50.0"
                                               << QByteArray("No.s\tDate Time\tA\tHz\r\n"
                                                             "1\t2011/01/10 14:30:05\t12.34\t50.0\r\n"
                                                             "2\t2011/01/10 14:30:07\t12.34\t50.0\r\n");
        // An empty second unit and value still leave their tab, so every line keeps four fields.
        QTest::newRow("resistance: no second value") << "KOhm"
                                                     << ""
                                                     << "OL"
                                                     << ""
                                                     << QByteArray("No.s\tDate Time\tKOhm\t\r\n"
                                                                   "1\t2011/01/10 14:30:05\tOL\t\r\n"
                                                                   "2\t2011/01/10 14:30:07\tOL\t\r\n");
    }

    // Checks the data file's bytes at the start and after the stop, the save dialog's request, and
    // how each control changes between recording and idle.
    void dataFileBytes() {
        QFETCH(QString, unit1);
        QFETCH(QString, unit2);
        QFETCH(QString, value1);
        QFETCH(QString, value2);
        QFETCH(QByteArray, expected);

        // The units and texts are set before the start because the heading is written from them
        // when the file is opened.
        RecorderRig rig;
        rig.state.CurrentReading.Unit1 = unit1;
        rig.state.CurrentReading.Unit2 = unit2;
        rig.LblValue->setText(value1);
        rig.LblVal->setText(value2);
        {
            // The inner block closes this file before the recorder opens the same name. The 500
            // bytes are longer than the expected contents, so the final comparison shows whether
            // the old file was cut to nothing.
            QFile old(rig.path("rec.pwq")); // an earlier, longer file of that name is replaced
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(QByteArray(500, 'x'));
        }
        // Answers the save dialog with this path, which is why exactly one dialog was asked.
        rig.startRecording(rig.path("rec.pwq"));

        QCOMPARE(rig.dialogs.asked.size(), 1);
        QCOMPARE(rig.dialogs.asked[0].kind, QStringLiteral("save"));
        QCOMPARE(rig.dialogs.asked[0].text, QStringLiteral("Data Files (*.pwq)|*.pwq|All Files (*.*)|*.*|"));
        QCOMPARE(rig.dialogs.asked[0].filterIndex, 2);
        QCOMPARE(rig.dialogs.asked[0].detail, QStringLiteral("overwrite-prompt"));
        QVERIFY(rig.state.Recording);
        QCOMPARE(rig.CmdSaveStop->text(), QStringLiteral("Stop Rec"));
        QVERIFY(rig.LblRecording->isVisible());
        // Only the file's own name is shown, not its folder.
        QCOMPARE(rig.LblFileName->text(), QStringLiteral("rec.pwq"));
        // The heading is on the disk before the first record.
        QCOMPARE(RecorderRig::contents(rig.path("rec.pwq")), expected.left(expected.indexOf('\n') + 1));

        // At the default interval of 2 the first and third of these four ticks sample. That gives
        // records stamped 14:30:05 and 14:30:07, so the count shows 2.
        rig.tick(4);
        QCOMPARE(rig.LblCount->text(), QStringLiteral("2"));
        // A click while recording stops the recording.
        rig.recorder->CmdSaveStop_Click();

        QVERIFY(!rig.state.Recording);
        QCOMPARE(rig.CmdSaveStop->text(), QStringLiteral("Save As"));
        QVERIFY(rig.LblRecording->isHidden());
        // After the stop the count is cleared and RecCount and FileChosen are reset. The file name
        // stays shown.
        QCOMPARE(rig.LblCount->text(), QString());
        QCOMPARE(rig.LblFileName->text(), QStringLiteral("rec.pwq"));
        QCOMPARE(rig.state.RecCount, 0);
        QVERIFY(!rig.state.FileChosen);
        // Equal to the whole expected text, so none of the 500 'x' bytes remain.
        QCOMPARE(RecorderRig::contents(rig.path("rec.pwq")), expected);
        QVERIFY(rig.dialogs.messages().isEmpty());
    }

    // Each trigger shows the recording on its own control only.
    void eachTriggerChangesItsOwnControl() {
        RecorderRig rig;
        // The toolbar start takes its path from this queued answer to the file dialog.
        rig.dialogs.fileAnswers.enqueue(rig.path("t.pwq"));
        rig.recorder->toolbarSave();
        QVERIFY(rig.state.Recording);
        // rig.toolbar records each state given to the toolbar button. The text of CmdSaveStop
        // stays "Save As", since the recording did not start from it.
        QCOMPARE(rig.toolbar, QList<bool>{true});
        QCOMPARE(rig.CmdSaveStop->text(), QStringLiteral("Save As"));

        // The first tick after the start always samples, so the file ends with exactly one record.
        rig.tick();
        rig.recorder->toolbarSave();
        QVERIFY(!rig.state.Recording);
        QCOMPARE(rig.toolbar, (QList<bool>{true, false}));
        QCOMPARE(rig.CmdSaveStop->text(), QStringLiteral("Save As"));
        QCOMPARE(RecorderRig::contents(rig.path("t.pwq")),
                 CurrentHeading + "1\t2011/01/10 14:30:05\t12.34\t50.0\r\n");
    }

    void cancelledDialogStartsNothing() {
        RecorderRig rig;
        // A name from an earlier choice, which a cancel must leave as it is.
        rig.state.RecFileName = QStringLiteral("/earlier/choice.pwq");
        rig.recorder->startFromButton(); // no answer queued: the user cancels
        QVERIFY(!rig.state.Recording);
        QVERIFY(!rig.state.FileChosen);
        QCOMPARE(rig.state.RecFileName, QStringLiteral("/earlier/choice.pwq"));
        QCOMPARE(rig.CmdSaveStop->text(), QStringLiteral("Save As"));
        // No file was created in the rig's folder.
        QVERIFY(QDir(rig.dir.path()).isEmpty());
    }

    void sampleSchedule_data() {
        QTest::addColumn<int>("interval");
        // Samples are seen as new list rows, which is why the test opens the list.
        QTest::addColumn<QString>("samples"); // one letter per tick: s = sample, . = none

        // With interval 2, ticks 1, 3 and 5 sample. With interval 5, ticks 1, 6 and 11 sample.
        QTest::newRow("default 2 s") << 2 << "s.s.s.";
        QTest::newRow("every tick") << 1 << "ssssss";
        QTest::newRow("5 s") << 5 << "s....s....s";
    }

    // The first tick samples, then every interval-th; LblTime changes only at samples.
    void sampleSchedule() {
        QFETCH(int, interval);
        QFETCH(QString, samples);

        RecorderRig rig;
        rig.state.SampleInterval = interval;
        rig.openList();
        QString seen;
        QStringList times;
        for (qsizetype i = 0; i < samples.size(); ++i) {
            const qsizetype rowsBefore = rig.listRows.size();
            // The time is read before the tick, because a sampling tick must show the clock as it
            // stood when the tick began.
            const QString expectedTime = rig.clock.now().toString(QStringLiteral("hh:mm:ss"));
            const QString before = rig.LblTime->text();
            rig.tick();
            const bool sampled = rig.listRows.size() > rowsBefore;
            seen += sampled ? QLatin1Char('s') : QLatin1Char('.');
            // On a tick without a sample, LblTime keeps the text it had before that tick.
            QCOMPARE(rig.LblTime->text(), sampled ? expectedTime : before);
        }
        QCOMPARE(seen, samples);
    }

    // After a new interval the very next tick samples.
    void newIntervalSamplesAtTheNextTick() {
        RecorderRig rig;
        rig.openList();
        rig.state.SampleInterval = 5;
        // At interval 5 the first tick samples and the next sample would come at tick 6.
        rig.tick(2); // sample, then a tick in between
        QCOMPARE(rig.listRows.size(), 1);
        rig.dialogs.inputAnswers.enqueue(QStringLiteral("3"));
        // The new interval of 3 comes from the queued answer.
        rig.recorder->pcSamplingFromPanel();
        // The count restarts with the new interval, so this tick samples at once. Ticks two and
        // three of the next three do not, and the third does. That makes rows 2 and 3.
        rig.tick();
        QCOMPARE(rig.listRows.size(), 2);
        rig.tick(3);
        QCOMPARE(rig.listRows.size(), 3);
    }

    // A change of function: one record with the new texts, then the recording ends, and the
    // list, opened under the old units, closes.
    void functionChangeEndsRecordingAndList() {
        RecorderRig rig;
        // Interval 1, so every tick samples and the unit change takes effect at the very next
        // tick.
        rig.state.SampleInterval = 1;
        rig.openList();
        rig.startRecording(rig.path("f.pwq"));
        rig.tick();
        // Only Unit1 differs from the unit the recording began under. A change of the shown value
        // alone (see listAndRecordingTogether) does not end a recording.
        rig.state.CurrentReading.Unit1 = QStringLiteral("V");
        rig.LblValue->setText(QStringLiteral("230.1"));
        rig.tick();

        // The tick that saw the new unit still wrote its record, with the new value under the old
        // heading, and then ended both the recording and the list.
        QVERIFY(!rig.state.Recording);
        QCOMPARE(rig.LblCount->text(), QString());
        QCOMPARE(rig.CmdSaveStop->text(), QStringLiteral("Save As"));
        QCOMPARE(rig.listCloses, 1);
        QVERIFY(!rig.state.ListOpen);
        QCOMPARE(rig.listRows.size(), 2);
        // A tick after the end adds nothing to the file or the list.
        rig.tick();
        QCOMPARE(RecorderRig::contents(rig.path("f.pwq")), CurrentHeading +
                                                               "1\t2011/01/10 14:30:05\t12.34\t50.0\r\n"
                                                               "2\t2011/01/10 14:30:06\t230.1\t50.0\r\n");
        QCOMPARE(rig.listRows.size(), 2);
    }

    // Records 1..86400 in the first file, then 86400 in each continuation file beside it, even
    // when the folder's name has a dot.
    void continuationFiles() {
        RecorderRig rig;
        rig.state.SampleInterval = 1;
        // The dot in the folder name checks that the continuation number goes before the file's
        // ".pwq" and not before the folder's dot.
        QVERIFY(QDir(rig.dir.path()).mkdir(QStringLiteral("day.logs")));
        const QString first = rig.path(QStringLiteral("day.logs/rec.pwq"));
        rig.startRecording(first);
        // 2 × 86400 + 1 = 172801 ticks at interval 1 give 172801 records. That is 86400 in
        // rec.pwq, 86400 in rec-1.pwq and 1 in rec-2.pwq.
        rig.tick(2 * 86400 + 1);
        QCOMPARE(rig.LblCount->text(), QStringLiteral("172801"));
        // The name shown and the stored name stay on the first file while the continuations are
        // written.
        QCOMPARE(rig.LblFileName->text(), QStringLiteral("rec.pwq"));
        QCOMPARE(rig.state.RecFileName, first);
        rig.recorder->CmdSaveStop_Click();

        const QByteArray a = RecorderRig::contents(first);
        const QByteArray b = RecorderRig::contents(rig.path(QStringLiteral("day.logs/rec-1.pwq")));
        const QByteArray c = RecorderRig::contents(rig.path(QStringLiteral("day.logs/rec-2.pwq")));
        // Each full file has the heading plus 86400 records, so 86401 line ends. The last file has
        // the heading plus one record.
        QCOMPARE(a.count('\n'), 86401);
        QCOMPARE(b.count('\n'), 86401);
        QCOMPARE(c.count('\n'), 2);
        QVERIFY(a.startsWith(CurrentHeading + "1\t2011/01/10 14:30:05\t"));
        // Record 86400 is 86399 ticks after the first, so it is stamped one second short of a full
        // day later.
        QVERIFY(a.endsWith("\r\n86400\t2011/01/11 14:30:04\t12.34\t50.0\r\n"));
        // Numbering goes on across files, and each continuation starts with its own heading.
        QVERIFY(b.startsWith(CurrentHeading + "86401\t2011/01/11 14:30:05\t"));
        QVERIFY(b.endsWith("\r\n172800\t2011/01/12 14:30:04\t12.34\t50.0\r\n"));
        QCOMPARE(c, CurrentHeading + "172801\t2011/01/12 14:30:05\t12.34\t50.0\r\n");
        // Nothing landed at the top of the rig folder, as it would have with a name built from the
        // folder's dot.
        QCOMPARE(QDir(rig.dir.path()).entryList(QDir::Files), QStringList());
    }

    void fileThatCannotBeCreated_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");
        // Opening /dev/full works, but writing to it fails with ENOSPC. This row covers a failure
        // while the heading is written; the missing folder covers a failure at opening.
        QTest::newRow("full device") << "/dev/full"
                                     << "No space left on device";
        QTest::newRow("missing folder") << "/nonexistent-folder/rec.pwq"
                                        << "No such file or directory";
    }

    void fileThatCannotBeCreated() {
        QFETCH(QString, file);
        QFETCH(QString, reason);

        RecorderRig rig;
        // A name shown before the attempt, which a failed start must leave in place.
        rig.LblFileName->setText(QStringLiteral("before.pwq"));
        rig.startRecording(file);
        QVERIFY(!rig.state.Recording);
        QCOMPARE(rig.CmdSaveStop->text(), QStringLiteral("Save As"));
        QCOMPARE(rig.LblFileName->text(), QStringLiteral("before.pwq"));
        QVERIFY(rig.LblRecording->isHidden());
        QCOMPARE(rig.dialogs.messages().size(), 1);
        QVERIFY(rig.dialogs.messages()[0].contains(file));
        QVERIFY(rig.dialogs.messages()[0].contains(reason));
        // Later ticks run without a file and do not repeat the message.
        rig.tick(3); // ticks go on without a file
        QCOMPARE(rig.dialogs.messages().size(), 1);
    }

    // A full disk in the middle of a recording: the recording stops with a message naming the
    // file and the reason, and the file ends with the last complete record.
    void writeErrorStopsAndKeepsCompleteLines() {
        RecorderRig rig;
        rig.state.SampleInterval = 1;
        const QString file = rig.path("full.pwq");
        // Started from the toolbar, so the stop must also reach the toolbar button.
        rig.dialogs.fileAnswers.enqueue(file);
        rig.recorder->toolbarSave();
        rig.tick(2);
        const QByteArray before = RecorderRig::contents(file);
        QCOMPARE(before, CurrentHeading + "1\t2011/01/10 14:30:05\t12.34\t50.0\r\n"
                                          "2\t2011/01/10 14:30:06\t12.34\t50.0\r\n");
        {
            // The third record, "3\t2011/01/10 14:30:07\t12.34\t50.0\r\n", is 34 bytes long. Only
            // 10 of them fit, so the write fails. The block lifts the limit before any later
            // check.
            FileSizeLimit limit(rlim_t(before.size() + 10)); // room for part of a line only
            rig.tick();
        }
        QVERIFY(!rig.state.Recording);
        QCOMPARE(rig.toolbar.last(), false);
        QCOMPARE(rig.LblCount->text(), QString());
        QCOMPARE(rig.dialogs.messages().size(), 1);
        QVERIFY(rig.dialogs.messages()[0].contains(file));
        QVERIFY(rig.dialogs.messages()[0].contains(QStringLiteral("File too large")));
        // The cut-off part of record 3 is not left in the file.
        QCOMPARE(RecorderRig::contents(file), before);
        rig.tick(2); // the program goes on
        QCOMPARE(RecorderRig::contents(file), before);
    }

    void continuationThatCannotBeCreated() {
        RecorderRig rig;
        rig.state.SampleInterval = 1;
        // A folder with the first continuation's name makes opening that file fail with EISDIR.
        QVERIFY(QDir(rig.dir.path()).mkdir(QStringLiteral("rec-1.pwq"))); // in the way
        rig.startRecording(rig.path("rec.pwq"));
        // Jumps the count so that the next record is numbered 86400 without 86399 ticks.
        rig.state.RecCount = 86399;
        // This one tick writes record 86400, which fills rec.pwq. It then tries to open rec-1.pwq
        // at once and fails, so the recording stops in the same tick.
        rig.tick();
        QVERIFY(!rig.state.Recording);
        QCOMPARE(rig.dialogs.messages().size(), 1);
        QVERIFY(rig.dialogs.messages()[0].contains(rig.path("rec-1.pwq")));
        QVERIFY(rig.dialogs.messages()[0].contains(QStringLiteral("Is a directory")));
        QCOMPARE(RecorderRig::contents(rig.path("rec.pwq")),
                 CurrentHeading + "86400\t2011/01/10 14:30:05\t12.34\t50.0\r\n");
    }

    // The meter's link is lost: the file is closed and complete, and CmdSaveStop waits for the link.
    void linkLossEndsRecording() {
        RecorderRig rig;
        rig.startRecording(rig.path("l.pwq"));
        rig.tick();
        rig.recorder->stopForLinkLoss();
        QVERIFY(!rig.state.Recording);
        QCOMPARE(rig.CmdSaveStop->text(), QStringLiteral("Save As"));
        // The button stays disabled until the link returns.
        QVERIFY(!rig.CmdSaveStop->isEnabled());
        QVERIFY(rig.LblRecording->isHidden());
        QCOMPARE(rig.LblCount->text(), QString());
        // The count is reset as for a normal stop, and the file keeps its one complete record.
        QCOMPARE(rig.state.RecCount, 0);
        QCOMPARE(RecorderRig::contents(rig.path("l.pwq")),
                 CurrentHeading + "1\t2011/01/10 14:30:05\t12.34\t50.0\r\n");
    }

    // Numbers in the file use "." and no digit grouping under a German locale.
    void germanLocaleKeepsPoints() {
        const QLocale savedLocale;
        // Copied into a std::string because the pointer that setlocale returns can be overwritten
        // by the next setlocale call.
        const std::string savedC = std::setlocale(LC_ALL, nullptr);
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // When the C locale is missing, the test still runs with only Qt's default locale set to
        // German.
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
            qInfo("de_DE.UTF-8 is not installed here; only Qt's default locale is German");

        RecorderRig rig;
        rig.startRecording(rig.path("de.pwq"));
        // The next record is numbered 1234, which German digit grouping would write as "1.234".
        rig.state.RecCount = 1233;
        rig.tick();
        rig.recorder->CmdSaveStop_Click();
        const QByteArray bytes = RecorderRig::contents(rig.path("de.pwq"));

        // Both locales are restored before QCOMPARE, because a failing QCOMPARE returns from the
        // slot and would leave German in force for later tests.
        std::setlocale(LC_ALL, savedC.c_str());
        QLocale::setDefault(savedLocale);
        QCOMPARE(bytes, CurrentHeading + "1234\t2011/01/10 14:30:05\t12.34\t50.0\r\n");
    }
};

QTEST_MAIN(TestRecorder)
#include "tst_recorder.moc"
