// The command line's file tasks, stats and export: what a bad file, a cut-off file and an
// unwritable CSV file give (message and exit status), run in-process; and the program itself
// as a process, its JSON and CSV under a German locale in Berlin's zone.
#include "headless/analysistasks.h"
#include "headless/console.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <ctime>

namespace {

// Berlin times across the end of summer time: 02:30 and 02:45 at +02:00, then 02:00 and 02:15 at
// +01:00. Record 4's KW is OL, and record 5 follows a two-hour gap.
const QByteArray Power = "No.s\tDate Time\tKW\tPF\r\n"
                         "1\t2026/10/25 02:30:00\t1.000\t0.9\r\n"
                         "2\t2026/10/25 02:45:00\t3.000\t0.9\r\n"
                         "3\t2026/10/25 02:00:00\t3.000\t0.9\r\n" // summer time has ended
                         "4\t2026/10/25 02:15:00\tOL\t0.9\r\n"
                         "5\t2026/10/25 04:15:00\t1.000\t0.9\r\n"; // two hours without a record

// "<missing>" makes a comparison against an absent file fail with a visible value instead of an
// empty one.
QByteArray Contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Succeeds only if the file opens and every byte is written.
bool Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TestFileTasks : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Every test file lives in the temporary directory, so no row touches files outside it.
    QString path(const QString& name) const { return dir.filePath(name); }

private slots:
    void initTestCase() {
        // TZ is set and tzset is called so that C time functions in this process use Berlin's
        // rules as well.
        qputenv("TZ", "Europe/Berlin");
        tzset();
        QVERIFY(Write(path("power.pwq"), Power));
        QVERIFY(Write(path("empty.pwq"), QByteArray()));
        QVERIFY(Write(path("text.txt"), "Dear meter,\r\nplease read this.\r\n"));
        // A sixth record with no line end after the five complete ones.
        QVERIFY(Write(path("cut.pwq"), Power + "6\t2026/10/25 04:30:00\t2.0"));
        QVERIFY(
            Write(path("volts.pwq"), "No.s\tDate Time\tV\tHz\r\n6\t2026/10/25 04:30:00\t230.0\t50.0\r\n"));
        // Its content is checked after every row, so no export may change it.
        QVERIFY(Write(path("old.csv"), "keep me"));
        QVERIFY(QDir(dir.path()).mkdir("folder"));
    }

    // The rows show status 2 for input problems and 5 for output problems.
    void statuses_data() {
        QTest::addColumn<QString>("task");
        QTest::addColumn<QStringList>("files"); // the last one is the output of export
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message"); // a part of stderr
        QTest::addColumn<QString>("output");  // a part of stdout

        QTest::newRow("stats") << "stats" << QStringList{"power.pwq"} << false << 0 << ""
                               << "Records: 5";
        QTest::newRow("empty file") << "stats" << QStringList{"empty.pwq"} << false << 2
                                    << "empty.pwq is empty"
                                    << "";
        QTest::newRow("not a data file")
            << "stats" << QStringList{"text.txt"} << false << 2 << "text.txt is not a data file"
            << "";
        QTest::newRow("no such file")
            << "stats" << QStringList{"gone.pwq"} << false << 2 << "gone.pwq cannot be read"
            << "";
        QTest::newRow("a folder") << "stats" << QStringList{"folder"} << false << 2 << "it is a folder"
                                  << "";
        // A cut-off last line only warns: the status stays 0 and the five complete records are
        // counted.
        QTest::newRow("truncated last line: the complete records count")
            << "stats" << QStringList{"cut.pwq"} << false << 0 << "cut.pwq: the last line has no line end"
            << "Records: 5";
        QTest::newRow("continuation of other units")
            << "stats" << QStringList{"power.pwq", "volts.pwq"} << false << 2 << "volts.pwq holds V/Hz"
            << "";
        QTest::newRow("export") << "export" << QStringList{"power.pwq", "new.csv"} << false << 0 << ""
                                << "";
        QTest::newRow("export onto an existing file")
            << "export" << QStringList{"power.pwq", "old.csv"} << false << 5 << "old.csv exists; --overwrite"
            << "";
        QTest::newRow("export into a missing folder")
            << "export" << QStringList{"power.pwq", "no/such/out.csv"} << false << 5 << "could not be created"
            << "";
        // Overwrite does not allow replacing a folder.
        QTest::newRow("export onto a folder")
            << "export" << QStringList{"power.pwq", "folder"} << true << 5 << "is a folder"
            << "";
        // Even with overwrite, the input file cannot be its own export target.
        QTest::newRow("export onto its own data file")
            << "export" << QStringList{"power.pwq", "power.pwq"} << true << 2 << "needs a name of its own"
            << "";
        QTest::newRow("export of a file that is not a data file")
            << "export" << QStringList{"text.txt", "bad.csv"} << true << 2 << "not a data file"
            << "";
    }

    void statuses() {
        QFETCH(QString, task);
        QFETCH(QStringList, files);
        QFETCH(bool, overwrite);
        CommandLine line;
        // Only stats and export are exercised. Every other task name runs export.
        line.task = task == "stats" ? Task::Stats : Task::Export;
        for (const QString& f : files)
            line.files << path(f);
        if (line.task == Task::Export)
            line.output = line.files.takeLast();
        line.overwrite = overwrite;
        QStringList out, err;
        Console console;
        // The callbacks collect each line, so the checks can look at stdout and stderr separately.
        console.out = [&](const QString& s) { out << s; };
        console.err = [&](const QString& s) { err << s; };

        const ExitCode code = line.task == Task::Stats ? RunStats(line, console) : RunExport(line, console);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(QString, output);
        QCOMPARE(static_cast<int>(code), status);
        // An empty message is contained in any text, so the check below must also demand an empty
        // stderr.
        QVERIFY2(err.join('\n').contains(message), qPrintable(err.join('\n')));
        if (message.isEmpty())
            QCOMPARE(err, QStringList());
        QVERIFY2(out.join('\n').contains(output), qPrintable(out.join('\n')));
        // A failed export leaves no CSV file behind and every other file as it was.
        QCOMPARE(Contents(path("old.csv")), QByteArray("keep me"));
        QCOMPARE(Contents(path("power.pwq")), Power);
        // bad.csv is named only by the text.txt row, whose failure must not create it.
        if (status != 0 && line.task == Task::Export)
            QVERIFY(!QFile::exists(path("bad.csv")));
    }

    // The program as a process: options after the files, numbers with "." under a German
    // locale, times with Berlin's offsets on both sides of the end of summer time.
    void theProgramPrintsJsonAndWritesCsv() {
        // The program is expected in the parent of the test binary's directory.
        const QString program = QCoreApplication::applicationDirPath() + "/../radozodi-panel";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TZ", "Europe/Berlin");
        env.insert("LC_ALL", "de_DE.UTF-8");
        // Without DISPLAY, the headless run must not need a display.
        env.remove("DISPLAY");

        QProcess stats;
        stats.setProcessEnvironment(env);
        // The options come after the file, so the option parsing must allow that order.
        stats.start(program, {"--headless", "stats", path("power.pwq"), "--above", "2", "--json"});
        QVERIFY(stats.waitForFinished(30000));
        QCOMPARE(stats.exitCode(), 0);
        QJsonParseError error{};
        const QJsonObject j = QJsonDocument::fromJson(stats.readAllStandardOutput(), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(j["records"].toInt(), 5);
        QCOMPARE(j["start"].toString(), QString("2026-10-25T02:30:00+02:00"));
        QCOMPARE(j["end"].toString(), QString("2026-10-25T04:15:00+01:00"));
        const QJsonObject kw = j["columns"].toArray()[0].toObject();
        QCOMPARE(kw["unit"].toString(), QString("KW"));
        // OL is not a number, so only 4 of the 5 KW values count.
        QCOMPARE(kw["count"].toInt(), 4);
        QCOMPARE(kw["max"].toDouble(), 3.0);
        // The first of the two 3.0 records, record 2, is reported as the maximum.
        QCOMPARE(kw["max_record"].toInt(), 2);
        // (1 + 3 + 3 + 1) / 4 = 2.
        QCOMPARE(kw["mean"].toDouble(), 2.0);
        // 02:30 to 02:45 (+02:00) and on to 02:00 (+01:00) are 15 minutes each; the OL and
        // the two hours' gap are not bridged: (2 + 3) kW x 0.25 h = 1.25 kWh.
        QCOMPARE(j["energy"].toObject()["unit"].toString(), QString("kWh"));
        QCOMPARE(j["energy"].toObject()["value"].toDouble(), 1.25);
        const QJsonArray gaps = j["gaps"].toArray();
        QCOMPARE(gaps.size(), 1);
        // From 02:15 +01:00 to 04:15 +01:00 is 7200 seconds, after record 4.
        QCOMPARE(gaps[0].toObject()["after"].toInt(), 4);
        QCOMPARE(gaps[0].toObject()["seconds"].toInt(), 7200);
        const QJsonArray spells = j["spells"].toArray();
        QCOMPARE(spells.size(), 1);
        // With --above 2, the spell starts at record 2 (3.0). 02:45 +02:00 to 02:15 +01:00 is 1800
        // seconds, and the OL inside marks it as an overload.
        QCOMPARE(spells[0].toObject()["start_record"].toInt(), 2);
        QCOMPARE(spells[0].toObject()["seconds"].toInt(), 1800); // records 2 to 4, ended by the gap
        QCOMPARE(spells[0].toObject()["overload"].toBool(), true);

        QProcess exporter;
        exporter.setProcessEnvironment(env);
        exporter.start(program, {"--headless", "export", path("power.pwq"), path("process.csv")});
        QVERIFY(exporter.waitForFinished(30000));
        QCOMPARE(exporter.exitCode(), 0);
        // Numbers keep the "." under the German locale. The OL field is left empty and explained
        // in the text column.
        QCOMPARE(Contents(path("process.csv")), QByteArray("record,time,KW,PF,text\r\n"
                                                           "1,2026-10-25T02:30:00+02:00,1.000,0.9,\r\n"
                                                           "2,2026-10-25T02:45:00+02:00,3.000,0.9,\r\n"
                                                           "3,2026-10-25T02:00:00+01:00,3.000,0.9,\r\n"
                                                           "4,2026-10-25T02:15:00+01:00,,0.9,KW: OL\r\n"
                                                           "5,2026-10-25T04:15:00+01:00,1.000,0.9,\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestFileTasks)
#include "tst_filetasks.moc"
