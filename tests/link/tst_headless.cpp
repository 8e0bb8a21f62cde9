// The command line without windows, against the virtual meter: the same file bytes as the
// main window's recording (one table through both front ends), and the real program run as
// a process without any display: stopped by SIGTERM, ended by a change of function, waiting
// for a lost meter, its errors and exit statuses, and the meter's parameters.
#include "headless/commandline.h"
#include "headless/headlessrecording.h"
#include "logger/logger.h"
#include "logger/memory.h"
#include "meter/reading.h"
#include "platform/delay.h"
#include "recording/datafile.h"
#include "support/privateportmap.h"
#include "support/programrig.h"
#include "support/waitfor.h"
#include "vmeter/demodata.h"
#include "vmeter/options.h"
#include "vmeter/ptymeter.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

Q_DECLARE_METATYPE(vmeter::LiveReading)

namespace {

constexpr int Com = 5;

vmeter::LiveReading Hex(const char* hex) {
    return *vmeter::ParseReading(QString::fromLatin1(hex));
}

QByteArray Contents(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QString ProgramPath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../radozodi-panel");
}

// The program as a separate process with no display at all: a QGuiApplication would abort
// here, since the xcb platform has no X server to talk to.
struct Run {
    QProcess process;

    // fileSizeLimit: the largest file the program may write (ulimit -f), in bytes.
    explicit Run(const QStringList& args, rlim_t fileSizeLimit = RLIM_INFINITY) {
        if (fileSizeLimit != RLIM_INFINITY)
            process.setChildProcessModifier([fileSizeLimit] {
                const rlimit limit{fileSizeLimit, fileSizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            });
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        process.setProcessEnvironment(env);
        process.start(ProgramPath(), QStringList{QStringLiteral("--headless")} + args);
    }
    ~Run() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
    bool finish(int ms = 20000) {
        return WaitFor([this] { return process.state() == QProcess::NotRunning; }, ms);
    }
    int exitCode() const { return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1; }
    QString err() { return QString::fromLocal8Bit(process.readAllStandardError()); }
    QString out() { return QString::fromLocal8Bit(process.readAllStandardOutput()); }
};

// Waits (in the event loop) until the file holds at least n lines.
bool WaitForLines(const QString& file, int n, int ms = 15000) {
    return WaitFor([&] { return Contents(file).count("\r\n") >= n; }, ms);
}

const QRegularExpression RecordPattern(
    QStringLiteral("^(\\d+)\\t\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\t([^\\t]*)\\t([^\\t]*)$"));

} // namespace

class TestHeadless : public QObject {
    Q_OBJECT

private slots:
    void init() { ResetShutdown(); }
    void cleanup() { ResetShutdown(); }

    // One reading, one record: the heading and the record are the same bytes whichever
    // front end wrote them.
    void bothFrontEnds_data() {
        QTest::addColumn<vmeter::LiveReading>("reading");
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray when = "2011/01/10 14:30:05";
        QTest::newRow("AC current") << Hex("20123405000006")
                                    << "No.s\tDate Time\tA\tHz\r\n1\t" + when + "\t12.34\t50.0\r\n";
        QTest::newRow("resistance: no second value")
            << Hex("0212340E000001") << "No.s\tDate Time\tKOhm\t\r\n1\t" + when + "\t123.4\t\r\n";
        QTest::newRow("voltage") << vmeter::MakeReading(0x40, 2304, 1, 500, 1)
                                 << "No.s\tDate Time\tV\tHz\r\n1\t" + when + "\t230.4\t50.0\r\n";
        QTest::newRow("power kind 0") << vmeter::MakeReading(0x30, 2710, 3, 870, 3)
                                      << "No.s\tDate Time\tKW\tPF\r\n1\t" + when + "\t2.710\t0.870\r\n";
    }

    void bothFrontEnds() {
        QFETCH(vmeter::LiveReading, reading);
        QFETCH(QByteArray, bytes);

        QByteArray window;
        {
            ProgramRig rig;
            QVERIFY(rig.start(reading));
            const QString file = rig.path(QStringLiteral("window.pwq"));
            rig.dialogs.fileAnswers.enqueue(file);
            rig.panel().CmdSaveStop_Click();
            rig.tick();
            rig.panel().CmdSaveStop_Click();
            window = Contents(file);
        }
        QCOMPARE(window, bytes);

        PrivatePortMap portMap;
        vmeter::PtyMeter meter;
        QVERIFY2(meter.start(Com), qPrintable(meter.error()));
        meter.engine().setReading(reading);
        QTemporaryDir dir;
        CommandLine line;
        line.task = Task::Record;
        line.comPort = Com;
        line.path = dir.filePath(QStringLiteral("headless.pwq"));
        line.records = 1;
        FixedClock clock; // 2011/01/10 14:30:05, as the rig's
        QStringList messages;
        Console console;
        console.out = console.err = [&](const QString& s) { messages << s; };
        QCOMPARE(HeadlessRecording(line, clock, console).run(), ExitCode::Ok);
        QCOMPARE(Contents(line.path), bytes);
    }

    // A recording stopped by SIGTERM in its middle: every line is complete, numbered from 1
    // on, and carries the meter's reading.
    void sigtermLeavesCompleteLines() {
        PrivatePortMap portMap;
        vmeter::PtyMeter meter;
        QVERIFY2(meter.start(Com), qPrintable(meter.error()));
        meter.engine().setReading(Hex("20123405000006"));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("rec.pwq"));

        Run run({QStringLiteral("record"), QStringLiteral("--com=%1").arg(Com),
                 QStringLiteral("--interval=1"), file});
        QVERIFY(WaitForLines(file, 4));
        QTest::qWait(450); // somewhere between two samples
        ::kill(static_cast<pid_t>(run.process.processId()), SIGTERM);
        QVERIFY(run.finish());
        const QString err = run.err();
        QCOMPARE(run.exitCode(), 0);
        QVERIFY2(err.contains(QStringLiteral("the recording has ended")), qPrintable(err));

        const QByteArray bytes = Contents(file);
        QVERIFY(bytes.endsWith("\r\n"));
        QList<QByteArray> lines = bytes.split('\n');
        lines.removeLast(); // after the last line end
        QVERIFY(lines.size() >= 4);
        QCOMPARE(lines.first(), QByteArray("No.s\tDate Time\tA\tHz\r"));
        for (int i = 1; i < lines.size(); ++i) {
            QVERIFY2(lines[i].endsWith('\r'), lines[i].constData());
            const auto m = RecordPattern.match(QString::fromLatin1(lines[i].chopped(1)));
            QVERIFY2(m.hasMatch(), lines[i].constData());
            QCOMPARE(m.captured(1).toInt(), i);
            QCOMPARE(m.captured(2), QStringLiteral("12.34"));
            QCOMPARE(m.captured(3), QStringLiteral("50.0"));
        }
    }

    // The meter switched from current to voltage: the record of the new function is the
    // last one, and the run ends by itself.
    void functionChangeEndsTheRun() {
        PrivatePortMap portMap;
        vmeter::PtyMeter meter;
        QVERIFY2(meter.start(Com), qPrintable(meter.error()));
        meter.engine().setReading(Hex("20123405000006"));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("rec.pwq"));

        Run run({QStringLiteral("record"), QStringLiteral("--com=%1").arg(Com),
                 QStringLiteral("--interval=1"), file});
        QVERIFY(WaitForLines(file, 3));
        meter.engine().setReading(vmeter::MakeReading(0x40, 2304, 1, 500, 1));
        QVERIFY(run.finish());
        QCOMPARE(run.exitCode(), 0);
        QVERIFY(run.err().contains(QStringLiteral("function changed to V, Hz")));

        QList<QByteArray> lines = Contents(file).split('\n');
        lines.removeLast(); // after the last line end
        QVERIFY(lines.size() >= 4);
        QVERIFY2(lines.last().endsWith("\t230.4\t50.0\r"), lines.last().constData());
        QVERIFY(lines[lines.size() - 2].endsWith("\t12.34\t50.0\r"));
    }

    // The meter goes away and comes back: one message each way, and the recording goes on in
    // the same file.
    void lostMeterIsWaitedFor() {
        PrivatePortMap portMap;
        vmeter::PtyMeter meter;
        QVERIFY2(meter.start(Com), qPrintable(meter.error()));
        meter.engine().setReading(Hex("20123405000006"));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("rec.pwq"));

        Run run({QStringLiteral("record"), QStringLiteral("--com=%1").arg(Com),
                 QStringLiteral("--interval=1"), file});
        QVERIFY(WaitForLines(file, 3));
        meter.engine().setFault(vmeter::Fault::Silent);
        QString err;
        QTRY_VERIFY_WITH_TIMEOUT((err += run.err()).contains(QStringLiteral("does not answer")), 10000);
        const qsizetype linesWhileLost = Contents(file).count("\r\n");
        QTest::qWait(2500); // several pings: still one message, and no records
        err += run.err();
        QCOMPARE(err.count(QStringLiteral("does not answer")), 1);
        QCOMPARE(Contents(file).count("\r\n"), linesWhileLost);

        meter.engine().setFault(vmeter::Fault::None);
        QVERIFY(WaitForLines(file, int(linesWhileLost) + 2));
        ::kill(static_cast<pid_t>(run.process.processId()), SIGINT);
        QVERIFY(run.finish());
        QCOMPARE(run.exitCode(), 0);
        err += run.err();
        QCOMPARE(err.count(QStringLiteral("answers again")), 1);
    }

    // The disk fills up in the middle of a recording: the run ends with a message and an
    // error status, and the file ends after its last complete line.
    void diskFullMidRun() {
        PrivatePortMap portMap;
        vmeter::PtyMeter meter;
        QVERIFY2(meter.start(Com), qPrintable(meter.error()));
        meter.engine().setReading(Hex("20123405000006"));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("rec.pwq"));
        // The heading is 21 bytes and every record 34: the fourth record does not fit.
        Run run({QStringLiteral("record"), QStringLiteral("--com=%1").arg(Com),
                 QStringLiteral("--interval=1"), file},
                21 + 3 * 34 + 20);
        QVERIFY(run.finish());
        const QString err = run.err();
        QCOMPARE(run.exitCode(), 5);
        QVERIFY2(err.contains(QStringLiteral("could not be written")), qPrintable(err));
        const QByteArray bytes = Contents(file);
        QCOMPARE(bytes.count("\r\n"), 4);
        QVERIFY(bytes.endsWith("\t12.34\t50.0\r\n"));
        QVERIFY(bytes.startsWith("No.s\tDate Time\tA\tHz\r\n1\t"));
    }

    // What goes wrong ends the run with a message on stderr and its own exit status.
    void errors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("fault"); // of the meter on COM 5; "none": no meter at all
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");

        const QString com = QStringLiteral("--com=%1").arg(Com);
        QTest::newRow("bad argument") << QStringList{"record", "--interval", "0", "x.pwq"} << "" << 2
                                      << "--interval takes whole seconds";
        QTest::newRow("COM without a device")
            << QStringList{"id", "--com=16"} << "none" << 3 << "COM16 (no device) cannot be opened";
        QTest::newRow("silent meter")
            << QStringList{"id", com} << "silent" << 4 << "no meter answers on COM5";
        QTest::newRow("full disk") << QStringList{"record", com, "--overwrite", "/dev/full"} << "" << 5
                                   << "\"/dev/full\" could not be created";
        QTest::newRow("folder not there")
            << QStringList{"record", com, "/nonexistent/rec.pwq"} << "" << 5 << "could not be created";
        QTest::newRow("file exists") << QStringList{"record", com, "@exists"} << "" << 5 << "--overwrite";
        QTest::newRow("meter refuses R") << QStringList{"id", com} << "noack" << 1 << "did not acknowledge";
        QTest::newRow("meter logging")
            << QStringList{"sampling", com, "--set", "9"} << "logging" << 6 << "RECORD";
    }

    void errors() {
        QFETCH(QStringList, args);
        QFETCH(QString, fault);
        PrivatePortMap portMap;
        vmeter::PtyMeter meter;
        if (fault != QLatin1String("none")) {
            QVERIFY2(meter.start(Com), qPrintable(meter.error()));
            if (fault == QLatin1String("silent"))
                meter.engine().setFault(vmeter::Fault::Silent);
            if (fault == QLatin1String("noack"))
                meter.engine().setFault(vmeter::Fault::NoAck);
            if (fault == QLatin1String("logging"))
                meter.engine().setLogging(true, meter.nowMs());
        }
        QTemporaryDir dir;
        for (QString& a : args)
            if (a == QLatin1String("@exists")) {
                a = dir.filePath(QStringLiteral("old.pwq"));
                QFile old(a);
                QVERIFY(old.open(QIODevice::WriteOnly) && old.write("keep me") == 7);
            }

        Run run(args);
        QVERIFY(run.finish(30000));
        QFETCH(QString, message);
        QFETCH(int, exitCode);
        const QString err = run.err();
        QVERIFY2(err.contains(message), qPrintable(err));
        QCOMPARE(run.exitCode(), exitCode);
        if (QFile::exists(dir.filePath(QStringLiteral("old.pwq"))))
            QCOMPARE(Contents(dir.filePath(QStringLiteral("old.pwq"))), QByteArray("keep me"));
    }

    // The meter's ID code and its logger's sampling time, printed and written.
    void parameters_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("printed");
        QTest::addColumn<int>("address"); // the parameter the meter holds afterwards
        QTest::addColumn<int>("value");

        QTest::newRow("id") << QStringList{"id"} << "17" << 245 << 17;
        QTest::newRow("id set") << QStringList{"id", "--set", "201"} << "201" << 245 << 201;
        QTest::newRow("sampling") << QStringList{"sampling"} << "5" << 243 << 5;
        QTest::newRow("sampling set") << QStringList{"sampling", "--set=255"} << "255" << 243 << 255;
    }

    void parameters() {
        QFETCH(QStringList, args);
        PrivatePortMap portMap;
        vmeter::PtyMeter meter;
        QVERIFY2(meter.start(Com), qPrintable(meter.error()));
        meter.engine().setParameter(245, 17);
        meter.engine().setParameter(243, 5);

        Run run(args << QStringLiteral("--com=COM%1").arg(Com));
        QVERIFY(run.finish());
        const QString err = run.err();
        QVERIFY2(run.exitCode() == 0, qPrintable(err));
        QFETCH(QString, printed);
        QFETCH(int, address);
        QFETCH(int, value);
        QCOMPARE(run.out(), printed + QLatin1Char('\n'));
        QCOMPARE(meter.engine().parameter(address), value);
    }

    // The demo logger read out: one list file per data set, each line as "Save" of the list
    // of that set writes it, the readings decoded from the meter's own records.
    void loggerReadout() {
        const QDateTime start(QDate(2026, 12, 31), QTime(23, 59, 50)); // the sets cross a year's end
        const std::vector<vmeter::DataSet> sets = vmeter::DemoDataSets(start);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("logger"));

        // The Memory window's list of each set, saved through DataList's "Save".
        QStringList windowFiles;
        QList<QByteArray> window;
        {
            ProgramRig rig;
            rig.program->logger().setSettleSeconds(0);
            QVERIFY(rig.start());
            rig.meter.engine().setDataSets(sets);
            rig.panel().CmdMemory_Click();
            QVERIFY(rig.program->logger().memory());
            QCOMPARE(rig.program->logger().memory()->setRowCount(), int(sets.size()));
            for (int row = 0; row < int(sets.size()); ++row) {
                rig.program->logger().memory()->Grid_Click(row);
                DataList* list = rig.program->logger().dataList();
                QVERIFY(list);
                const QString file = rig.path(QStringLiteral("window-%1.pwq").arg(row + 1));
                rig.dialogs.fileAnswers.enqueue(file);
                list->Toolbar1_ButtonClick("Save");
                window << Contents(file);
                windowFiles << QStringLiteral("set-%1.pwq").arg(row + 1);
            }
        }

        PrivatePortMap portMap;
        vmeter::PtyMeter meter;
        QVERIFY2(meter.start(Com), qPrintable(meter.error()));
        meter.engine().setDataSets(sets);
        Run run({QStringLiteral("logger"), QStringLiteral("--com=%1").arg(Com), folder});
        QVERIFY(run.finish());
        const QString err = run.err();
        QVERIFY2(run.exitCode() == 0, qPrintable(err));
        QCOMPARE(QDir(folder).entryList(QDir::Files), windowFiles);
        QCOMPARE(run.out().count(QLatin1Char('\n')), int(sets.size()));
        for (int k = 0; k < window.size(); ++k) {
            QVERIFY2(window[k].count("\r\n") > 1, window[k].constData()); // a heading and records
            QCOMPARE(Contents(QDir(folder).filePath(windowFiles[k])), window[k]);
        }

        // A second read-out does not replace the first one's files unasked.
        Run again({QStringLiteral("logger"), QStringLiteral("--com=%1").arg(Com), folder});
        QVERIFY(again.finish());
        QCOMPARE(again.exitCode(), 5);
        QVERIFY(again.err().contains(QStringLiteral("--overwrite")));
    }

    // A transfer that stops half-way writes no file, and says how far it got.
    void loggerTransferBrokenOff() {
        PrivatePortMap portMap;
        vmeter::PtyMeter meter;
        QVERIFY2(meter.start(Com), qPrintable(meter.error()));
        meter.engine().setDataSets(vmeter::DemoDataSets(QDateTime(QDate(2026, 1, 1), QTime(9, 0))));
        meter.engine().setFault(vmeter::Fault::TruncatedUpload);
        QTemporaryDir dir;

        Run run({QStringLiteral("logger"), QStringLiteral("--com=%1").arg(Com), dir.path()});
        QVERIFY(run.finish(30000));
        QCOMPARE(run.exitCode(), 1);
        QVERIFY(run.err().contains(QStringLiteral("stopped sending after")));
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }

    // A status that says "no data" (with an end address that says otherwise) asks for nothing:
    // a meter that would stream its memory after a "U" never gets one.
    void loggerNoDataAsksForNothing() {
        PrivatePortMap portMap;
        vmeter::PtyMeter meter;
        QVERIFY2(meter.start(Com), qPrintable(meter.error()));
        meter.engine().setDataSets(vmeter::FullDataSets(QDateTime(QDate(2026, 1, 1), QTime(9, 0))));
        meter.engine().setFault(vmeter::Fault::EmptyStatusStream);
        QTemporaryDir dir;

        Run run({QStringLiteral("logger"), QStringLiteral("--com=%1").arg(Com), dir.path()});
        QVERIFY(run.finish());
        QCOMPARE(run.exitCode(), 0);
        QVERIFY(run.err().endsWith(QStringLiteral("No Data in Memory\n")));
        QCOMPARE(meter.engine().count('Y'), 1);
        QCOMPARE(meter.engine().count('U'), 0);
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }

    // The meter's clock printed, and set to the PC's.
    void clock() {
        PrivatePortMap portMap;
        vmeter::PtyMeter meter;
        QVERIFY2(meter.start(Com), qPrintable(meter.error()));
        meter.engine().setClock(QDateTime(QDate(2009, 12, 31), QTime(23, 59, 59)), meter.nowMs());

        Run read({QStringLiteral("clock"), QStringLiteral("--com=%1").arg(Com)});
        QVERIFY(read.finish());
        QCOMPARE(read.exitCode(), 0);
        const QString before = read.out();
        QVERIFY2(QRegularExpression(QStringLiteral("^(09/12/31 23:59:59|10/01/01 00:00:0\\d)\n$"))
                     .match(before)
                     .hasMatch(),
                 qPrintable(before));

        Run set({QStringLiteral("clock"), QStringLiteral("--set"), QStringLiteral("--com=%1").arg(Com)});
        QVERIFY(set.finish());
        QCOMPARE(set.exitCode(), 0);
        const QDateTime meterNow = meter.engine().clock(meter.nowMs());
        QVERIFY2(qAbs(meterNow.secsTo(QDateTime::currentDateTime())) <= 2, qPrintable(meterNow.toString()));
        // The printed time is the meter's as read back before the process ended; a loaded
        // machine may take a moment to end it.
        const QString out = set.out();
        QVERIFY2(out.endsWith(QLatin1Char('\n')), qPrintable(out));
        const QDateTime printed =
            QDateTime::fromString(out.trimmed(), QStringLiteral("yy/MM/dd hh:mm:ss")).addYears(100);
        QVERIFY2(printed.isValid(), qPrintable(out));
        const qint64 behind = printed.secsTo(meterNow);
        QVERIFY2(behind >= 0 && behind <= 5, qPrintable(out + meterNow.toString()));
    }

    void helpListsEveryTask() {
        Run run({QStringLiteral("--help")});
        QVERIFY(run.finish());
        QCOMPARE(run.exitCode(), 0);
        const QString out = run.out();
        for (const char* task : {"record FILE", "logger FOLDER", "id", "sampling", "clock", "--com",
                                 "--interval", "Exit status"})
            QVERIFY2(out.contains(QLatin1String(task)), task);
    }
};

QTEST_MAIN(TestHeadless)
#include "tst_headless.moc"
