// The command line's arguments: what each task takes, and every mistake refused with a
// message that names it.
#include "headless/commandline.h"

#include <QtTest>

#include <cmath>

// Each row goes through ParseCommandLine, which returns either a parsed line or an error text.
// Accepted rows check the fields, and refused rows only look for a fragment of the message.
class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    // Options left out take their defaults: COM port 1, interval 2 and no value. The value column
    // stands for "no value" as -1 through value_or.
    void accepted_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("task");
        QTest::addColumn<int>("com");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("value"); // -1: none

        const auto t = [](Task task) { return static_cast<int>(task); };
        QTest::newRow("record, defaults")
            << QStringList{"--headless", "record", "a.pwq"} << t(Task::Record) << 1 << "a.pwq" << 2 << -1;
        // --interval=86400 shows that the top of the range is accepted, and this row reads options
        // in both the "--opt value" and "--opt=value" forms.
        QTest::newRow("record, all options")
            << QStringList{"--headless", "record", "--com",      "COM16", "--interval=86400",
                           "--records",  "5",      "--duration", "60",    "--overwrite",
                           "b.pwq"}
            << t(Task::Record) << 16 << "b.pwq" << 86400 << -1;
        // The port may be given as COMn in either case, or as a bare number as in the logger row.
        QTest::newRow("com in lower case")
            << QStringList{"--headless", "id", "--com=com3"} << t(Task::IdCode) << 3 << "" << 2 << -1;
        QTest::newRow("id set 0") << QStringList{"--headless", "id", "--set", "0"} << t(Task::IdCode) << 1
                                  << "" << 2 << 0;
        QTest::newRow("id set 255") << QStringList{"--headless", "id", "--set=255"} << t(Task::IdCode) << 1
                                    << "" << 2 << 255;
        QTest::newRow("sampling set 3") << QStringList{"--headless", "sampling", "--set", "3"}
                                        << t(Task::SamplingTime) << 1 << "" << 2 << 3;
        QTest::newRow("logger folder") << QStringList{"--headless", "logger", "--com", "2", "out"}
                                       << t(Task::Logger) << 2 << "out" << 2 << -1;
        QTest::newRow("clock") << QStringList{"--headless", "clock"} << t(Task::Clock) << 1 << "" << 2 << -1;
        // --help is taken before the task is checked, so even an unknown task yields the help
        // task.
        QTest::newRow("help wins") << QStringList{"--headless", "bogus", "--help"} << t(Task::Help) << 1 << ""
                                   << 2 << -1;
        // --version is accepted without --headless.
        QTest::newRow("version") << QStringList{"--version"} << t(Task::Version) << 1 << "" << 2 << -1;
    }

    void accepted() {
        QFETCH(QStringList, args);
        const ParsedCommandLine parsed = ParseCommandLine(args);
        // When parsing fails, the parser's error text is printed with the failed check.
        QVERIFY2(parsed.line, qPrintable(parsed.error));
        QFETCH(int, task);
        QFETCH(int, com);
        QFETCH(QString, path);
        QFETCH(int, interval);
        QFETCH(int, value);
        QCOMPARE(static_cast<int>(parsed.line->task), task);
        QCOMPARE(parsed.line->comPort, com);
        QCOMPARE(parsed.line->path, path);
        QCOMPARE(parsed.line->interval, interval);
        QCOMPARE(parsed.line->value.value_or(-1), value);
    }

    // The file tasks: files and options in any order, the last name of export is its output.
    void fileTasks_data() {
        // NaN stands for an absent limit. QCOMPARE treats two NaNs as equal, so value_or(NaN)
        // matches the rows that have no limit.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("output");
        QTest::addColumn<double>("above"); // NaN: none
        QTest::addColumn<double>("below");
        QTest::addColumn<bool>("json");
        const double none = std::nan("");
        QTest::newRow("stats of a recording in order")
            << QStringList{"--headless", "stats", "rec.pwq", "rec-1.pwq"} << QStringList{"rec.pwq", "rec-1.pwq"} << ""
            << none << none << false;
        QTest::newRow("stats, options after and between the files")
            << QStringList{"--headless", "stats", "a.pwq", "--above", "12.5", "b.pwq", "--below=-3", "--json"}
            << QStringList{"a.pwq", "b.pwq"} << "" << 12.5 << -3.0 << true;
        // A negative number after --below is taken as its value, not as an option.
        QTest::newRow("stats, negative limit as its own argument")
            << QStringList{"--headless", "stats", "--below", "-0.25", "a.pwq"} << QStringList{"a.pwq"} << "" << none
            << -0.25 << false;
        // The last name given to export becomes the output and the names before it are the input
        // files; --overwrite may come before them.
        QTest::newRow("export") << QStringList{"--headless", "export", "--overwrite", "a.pwq", "a-1.pwq", "out.csv"}
                                << QStringList{"a.pwq", "a-1.pwq"} << "out.csv" << none << none << false;
    }

    void fileTasks() {
        QFETCH(QStringList, args);
        const ParsedCommandLine parsed = ParseCommandLine(args);
        QVERIFY2(parsed.line, qPrintable(parsed.error));
        QFETCH(QStringList, files);
        QFETCH(QString, output);
        QFETCH(double, above);
        QFETCH(double, below);
        QFETCH(bool, json);
        QCOMPARE(parsed.line->files, files);
        QCOMPARE(parsed.line->output, output);
        QCOMPARE(parsed.line->above.value_or(std::nan("")), above);
        QCOMPARE(parsed.line->below.value_or(std::nan("")), below);
        QCOMPARE(parsed.line->json, json);
    }

    // A bare --set turns setClock on for the clock task, while for id and sampling --set takes a
    // number.
    void clockSet() {
        const ParsedCommandLine parsed = ParseCommandLine({"--headless", "clock", "--set"});
        QVERIFY(parsed.line && parsed.line->setClock);
        QVERIFY(!ParseCommandLine({"--headless", "clock"}).line->setClock);
    }

    // Each refusal names the wrong argument or the allowed range, so the rows match only a
    // fragment of the text.
    void refused_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message"); // a part of the error text

        QTest::newRow("no task") << QStringList{"--headless"} << "needs a task";
        QTest::newRow("unknown task") << QStringList{"--headless", "erase"} << "unknown task \"erase\"";
        QTest::newRow("task without --headless") << QStringList{"record", "a.pwq"} << "--headless";
        QTest::newRow("unknown option")
            << QStringList{"--headless", "id", "--baud", "9600"} << "unknown option \"--baud\"";
        QTest::newRow("short option") << QStringList{"--headless", "id", "-c"} << "unknown option \"-c\"";
        // Ports run from 1 to 16. "COM 3" with a blank gets the range message, while a word that
        // is no port at all is quoted back.
        QTest::newRow("COM 0") << QStringList{"--headless", "id", "--com", "0"} << "1 to 16";
        QTest::newRow("COM 17") << QStringList{"--headless", "id", "--com", "COM17"} << "1 to 16";
        QTest::newRow("COM with blank") << QStringList{"--headless", "id", "--com", "COM 3"} << "1 to 16";
        QTest::newRow("COM word") << QStringList{"--headless", "id", "--com", "usb"} << "\"usb\"";
        QTest::newRow("--com without value")
            << QStringList{"--headless", "id", "--com"} << "--com needs a value";
        QTest::newRow("interval 0") << QStringList{"--headless", "record", "--interval", "0", "a"}
                                    << "1 to 86400";
        QTest::newRow("interval 86401")
            << QStringList{"--headless", "record", "--interval", "86401", "a"} << "1 to 86400";
        // The interval must be a whole number. 2.5 and -1 are quoted back, while 0 and 86401 get
        // the range message.
        QTest::newRow("interval 2.5")
            << QStringList{"--headless", "record", "--interval", "2.5", "a"} << "\"2.5\"";
        QTest::newRow("interval -1") << QStringList{"--headless", "record", "--interval=-1", "a"} << "\"-1\"";
        QTest::newRow("records 0") << QStringList{"--headless", "record", "--records", "0", "a"}
                                   << "--records";
        // A duration too large to accept is refused with a message that names --duration.
        QTest::newRow("huge duration")
            << QStringList{"--headless", "record", "--duration", "99999999999999", "a"} << "--duration";
        QTest::newRow("record without file") << QStringList{"--headless", "record"} << "one data file";
        QTest::newRow("record with two files")
            << QStringList{"--headless", "record", "a", "b"} << "one data file";
        // An option given to a task that does not take it is refused by name.
        QTest::newRow("record with --set")
            << QStringList{"--headless", "record", "--set", "5", "a"} << "--set does not go";
        QTest::newRow("logger without folder") << QStringList{"--headless", "logger"} << "one folder";
        QTest::newRow("id with interval")
            << QStringList{"--headless", "id", "--interval", "5"} << "--interval does not go";
        QTest::newRow("id with overwrite")
            << QStringList{"--headless", "id", "--overwrite"} << "--overwrite does not go";
        QTest::newRow("id with a file")
            << QStringList{"--headless", "id", "x"} << "unexpected argument \"x\"";
        // -1 for --set gets the range message, unlike -1 for --interval, which is quoted back.
        QTest::newRow("id set 256") << QStringList{"--headless", "id", "--set", "256"} << "0 to 255";
        QTest::newRow("id set -1") << QStringList{"--headless", "id", "--set=-1"} << "0 to 255";
        QTest::newRow("id set without value")
            << QStringList{"--headless", "id", "--set"} << "--set needs a value";
        // Sampling accepts 3 to 255, but 256 is refused with the 0 to 255 range message, the same
        // one id uses.
        QTest::newRow("sampling 2") << QStringList{"--headless", "sampling", "--set", "2"} << "3 to 255";
        QTest::newRow("sampling 256") << QStringList{"--headless", "sampling", "--set", "256"} << "0 to 255";
        QTest::newRow("clock set with value")
            << QStringList{"--headless", "clock", "--set=5"} << "takes no value";
        QTest::newRow("stats without file") << QStringList{"--headless", "stats", "--json"} << "one or more data files";
        QTest::newRow("export without output")
            << QStringList{"--headless", "export", "a.pwq"} << "and then the CSV file";
        // Limits are read without regard to the locale, so a decimal comma is refused, and so is
        // the word nan.
        QTest::newRow("limit with a decimal comma")
            << QStringList{"--headless", "stats", "--above", "1,5", "a"} << "\"1,5\"";
        QTest::newRow("limit not a number") << QStringList{"--headless", "stats", "--below=nan", "a"} << "\"nan\"";
        // An option at the very end with nothing after it is reported as needing a value.
        QTest::newRow("limit without value") << QStringList{"--headless", "stats", "a", "--above"} << "needs a value";
        QTest::newRow("stats with --com") << QStringList{"--headless", "stats", "--com", "2", "a"} << "--com does not go";
        QTest::newRow("stats with --overwrite")
            << QStringList{"--headless", "stats", "--overwrite", "a"} << "--overwrite does not go";
        QTest::newRow("export with a limit")
            << QStringList{"--headless", "export", "--above", "3", "a", "b.csv"} << "--above does not go";
        QTest::newRow("record with --json") << QStringList{"--headless", "record", "--json", "a"} << "--json does not go";
    }

    void refused() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const ParsedCommandLine parsed = ParseCommandLine(args);
        QVERIFY(!parsed.line);
        QVERIFY2(parsed.error.contains(message), qPrintable(parsed.error));
    }

    // WantsCommandLine chooses between the windows and the command line. In these rows only
    // --headless, --help, -h and --version pick the command line, and Qt's own -platform option
    // leaves the windowed start.
    void routing_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("commandLine");
        QTest::newRow("no arguments: windows") << QStringList{} << false;
        QTest::newRow("Qt's own options: windows") << QStringList{"-platform", "offscreen"} << false;
        QTest::newRow("--headless") << QStringList{"--headless", "id"} << true;
        QTest::newRow("--help") << QStringList{"--help"} << true;
        QTest::newRow("-h") << QStringList{"-h"} << true;
        QTest::newRow("--version") << QStringList{"--version"} << true;
    }

    void routing() {
        QFETCH(QStringList, args);
        QFETCH(bool, commandLine);
        QCOMPARE(WantsCommandLine(args), commandLine);
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
