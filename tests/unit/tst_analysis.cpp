// The figures of recorded files, worked out by hand: one table of small files (a gap, OL
// values, a single record, a saved list file, a recording with its continuation file, both
// changes of summer time in Berlin, kW and kVA energy), the CSV rows of the same files, and
// what the reader makes of files that are no data files or were cut short.
#include "analysis/csv.h"
#include "analysis/localtime.h"
#include "analysis/recordreader.h"
#include "analysis/report.h"
#include "analysis/statistics.h"

#include <QtTest>

#include <cmath>
#include <ctime>

namespace {

// A data file as the recording writes it: the heading, then "n<TAB>time<TAB>v1<TAB>v2" lines.
QByteArray DataFile(const char* units, const QList<QByteArray>& records, int firstNumber = 1) {
    // The units text holds both column units split by a TAB, so the heading has four columns.
    // Records are numbered from firstNumber, so a continuation file made with 3 carries on as "3",
    // "4".
    QByteArray file = QByteArray("No.s\tDate Time\t") + units + "\r\n";
    int n = firstNumber;
    for (const QByteArray& r : records)
        file += QByteArray::number(n++) + '\t' + r + "\r\n";
    return file;
}

// The same lines as a list window's "Save As" writes them: quoted, a TAB after every cell.
QByteArray SavedList(const QByteArray& dataFile) {
    // Splitting on '\n' leaves a '\r' at the end of each line, which chopped(1) drops. The empty
    // piece after the final "\r\n" is skipped, so "1\tt\tv1\tv2\r\n" becomes
    // "\"1\tt\tv1\tv2\t\"\r\n".
    QByteArray out;
    for (const QByteArray& line : dataFile.split('\n'))
        if (!line.isEmpty())
            out += '"' + line.chopped(1) + "\t\"\r\n";
    return out;
}

// What one read of a list of files yields: the builder fed each record, the reader's warnings, the
// error of the first file that failed, and the CSV text of all records.
struct Read {
    StatisticsBuilder builder;
    QStringList warnings;
    QString error;
    QByteArray csv;
};

// Reads the files in pieces of `piece` bytes, so that lines are split across pieces.
void ReadFiles(Read& out, const QList<QByteArray>& files, int piece = 5) {
    // The writer is made at the first record because it needs the units, which the reader knows
    // only once it has read a heading. With no record at all, csv stays empty.
    std::optional<CsvWriter> csv;
    // The callback needs the reader's units, but the lambda exists before the reader does, so it
    // reaches the reader through self. self is set before the first feed, which is the only place
    // the callback can run.
    RecordReader* self = nullptr;
    RecordReader reader([&](const Record& r) {
        out.builder.add(r);
        if (!csv) {
            csv.emplace(self->unit1(), self->unit2());
            out.csv += csv->header();
        }
        csv->appendRow(out.csv, r);
    });
    self = &reader;
    // Reading stops at the first file whose endFile fails; that error is kept and later files are
    // not read.
    for (int i = 0; i < files.size() && out.error.isEmpty(); ++i) {
        // These names are the ones that appear in the warnings and errors the tests compare.
        reader.beginFile(QStringLiteral("file%1.pwq").arg(i + 1));
        // With the default piece of 5, a 23-byte file goes in slices of 5, 5, 5, 5 and 3 bytes,
        // the last cut by size minus at.
        for (qsizetype at = 0; at < files[i].size(); at += piece)
            reader.feed(
                QByteArrayView(files[i].constData() + at, std::min<qsizetype>(piece, files[i].size() - at)));
        if (!reader.endFile())
            out.error = reader.error();
    }
    // Warnings and units are taken once all files are read, so they cover every file; the units go
    // to the builder for the column figures.
    out.warnings = reader.warnings();
    out.builder.setUnits(reader.unit1(), reader.unit2());
}

// The figures in a few comparable lines.
QString Summary(const Statistics& s, const QTimeZone& zone) {
    // The time range is written only when there is a record, since an empty file has no first or
    // last time.
    QStringList lines{QStringLiteral("records %1").arg(s.records)};
    if (s.records)
        lines << ZoneTimeText(s.firstUtc, zone) + QStringLiteral(" .. ") + ZoneTimeText(s.lastUtc, zone);
    // Only the first value column is summed up here; the second (Hz, PF) is not compared by these
    // lines.
    const ColumnFigures& c = s.columns[0];
    lines << QStringLiteral("%1: %2 numbers, %3 OL, %4 empty, %5 texts")
                 .arg(c.unit)
                 .arg(c.count)
                 .arg(c.overload)
                 .arg(c.empty)
                 .arg(c.text);
    if (c.count)
        lines << QStringLiteral("min %1 #%2, max %3 #%4, mean %5")
                     .arg(NumberText(c.min))
                     .arg(c.minRecord)
                     .arg(NumberText(c.max))
                     .arg(c.maxRecord)
                     .arg(MeanText(c));
    // Each gap, energy and spell gets a line of its own, so a row with none simply has fewer
    // lines.
    for (const Gap& g : s.gaps)
        lines << QStringLiteral("gap after #%1: %2 s").arg(g.after).arg(g.seconds);
    if (s.energy)
        lines << QStringLiteral("energy %1 over %2 s").arg(EnergyText(*s.energy)).arg(s.energy->seconds);
    for (const Spell& sp : s.spells)
        lines << QStringLiteral("%1 from #%2 for %3 s, %4 records, peak %5%6")
                     .arg(sp.above ? "above" : "below")
                     .arg(sp.startRecord)
                     .arg(sp.seconds)
                     .arg(sp.records)
                     .arg(sp.hasPeak ? NumberText(sp.peak) : QStringLiteral("-"))
                     .arg(sp.overload ? QStringLiteral(" with OL") : QString());
    return lines.join(QLatin1Char('\n'));
}

// Records are ten seconds apart except from the fifth to the sixth, 12:00:40 to 12:01:40, which is
// 60 s. The values 1 to 7 give a mean of 28 / 7 = 4.
const QByteArray GapFile =
    DataFile("A\tHz", {"2026/01/10 12:00:00\t1.00\t50.0", "2026/01/10 12:00:10\t2.00\t50.0",
                       "2026/01/10 12:00:20\t3.00\t50.0", "2026/01/10 12:00:30\t4.00\t50.0",
                       "2026/01/10 12:00:40\t5.00\t50.0", "2026/01/10 12:01:40\t6.00\t50.0",
                       "2026/01/10 12:01:50\t7.00\t50.0"});
// In January Berlin is at +01:00, so the file's local 12:00:00 is written with that offset.
const QString GapFigures = "records 7\n"
                           "2026-01-10T12:00:00+01:00 .. 2026-01-10T12:01:50+01:00\n"
                           "A: 7 numbers, 0 OL, 0 empty, 0 texts\n"
                           "min 1 #1, max 7 #7, mean 4.0000\n"
                           "gap after #5: 60 s";

} // namespace

// Every expected time and summer-time row depends on the Berlin zone that initTestCase sets.
class TestAnalysis : public QObject {
    Q_OBJECT

    QTimeZone zone;

private slots:
    // TZ is set and tzset called before the system zone is taken, so the C time functions and Qt's
    // zone agree. If the zone cannot be had, QCOMPARE fails here rather than in each row.
    void initTestCase() {
        qputenv("TZ", "Europe/Berlin");
        tzset();
        zone = QTimeZone::systemTimeZone();
        QCOMPARE(zone.id(), QByteArray("Europe/Berlin"));
    }

    void figures_data() {
        QTest::addColumn<QList<QByteArray>>("files");
        // NaN stands for no limit, because a table column holds a plain double; figures turns it
        // into an empty optional.
        QTest::addColumn<double>("above"); // NaN: none
        QTest::addColumn<double>("below");
        QTest::addColumn<QString>("expected");
        const double none = std::nan("");

        // Spacings 10 s but one of 60 s: the median is 10 s, so 60 s is a gap after record 5.
        QTest::newRow("gap") << QList<QByteArray>{GapFile} << none << none << GapFigures;
        // A list saved from a window must read to the very figures of the data file it shows.
        QTest::newRow("saved list file")
            << QList<QByteArray>{SavedList(GapFile)} << none << none << GapFigures;

        // OL, -OL, empty and other texts are counted apart. Above 229.8: records 1 (230.1)
        // and 2 (OL) until record 3 (-OL) 4 s later. Below 230: records 3 (-OL) and 5
        // (229.5); the empty record 4 and the text of record 6 neither end nor extend it.
        QTest::newRow("OL values")
            << QList<QByteArray>{DataFile(
                   "V\tHz", {"2026/01/10 12:00:00\t230.1\t50.0", "2026/01/10 12:00:02\tOL\t50.0",
                             "2026/01/10 12:00:04\t-OL\t50.0", "2026/01/10 12:00:06\t\t50.0",
                             "2026/01/10 12:00:08\t229.5\t50.0", "2026/01/10 12:00:10\t----\t50.0"})}
            << 229.8 << 230.0
            << "records 6\n"
               "2026-01-10T12:00:00+01:00 .. 2026-01-10T12:00:10+01:00\n"
               "V: 2 numbers, 2 OL, 1 empty, 1 texts\n"
               "min 229.5 #5, max 230.1 #1, mean 229.800\n"
               "above from #1 for 4 s, 2 records, peak 230.1 with OL\n"
               "below from #3 for 4 s, 2 records, peak 229.5 with OL";

        // One record spans no time, so the energy is 0 over 0 s while min and max are both record
        // 1.
        QTest::newRow("single record")
            << QList<QByteArray>{DataFile("KW\tPF", {"2026/06/01 12:00:00\t1.500\t0.950"})} << none << none
            << "records 1\n"
               "2026-06-01T12:00:00+02:00 .. 2026-06-01T12:00:00+02:00\n"
               "KW: 1 numbers, 0 OL, 0 empty, 0 texts\n"
               "min 1.5 #1, max 1.5 #1, mean 1.50000\n"
               "energy 0.000 kWh over 0 s";

        // 1, 1, 3, 3 kW a minute apart, across the files: 60 + 120 + 180 kWs = 0.1 kWh.
        QTest::newRow("recording with continuation file")
            << QList<QByteArray>{DataFile("KW\tPF", {"2026/02/02 10:00:00\t1.000\t0.9",
                                                     "2026/02/02 10:01:00\t1.000\t0.9"}),
                                 DataFile(
                                     "KW\tPF",
                                     {"2026/02/02 10:02:00\t3.000\t0.9", "2026/02/02 10:03:00\t3.000\t0.9"},
                                     3)}
            << none << none
            << "records 4\n"
               "2026-02-02T10:00:00+01:00 .. 2026-02-02T10:03:00+01:00\n"
               "KW: 4 numbers, 0 OL, 0 empty, 0 texts\n"
               "min 1 #1, max 3 #3, mean 2.00000\n"
               "energy 0.100 kWh over 180 s";

        // Summer time ends: 02:00-02:59 comes twice. Every half hour is 30 real minutes,
        // 2.5 h at 2 kW = 5 kWh; read as plain local times it would step back and bridge.
        QTest::newRow("end of summer time")
            << QList<QByteArray>{DataFile(
                   "KW\tPF", {"2026/10/25 01:30:00\t2.000\t1.0", "2026/10/25 02:00:00\t2.000\t1.0",
                              "2026/10/25 02:30:00\t2.000\t1.0", "2026/10/25 02:00:00\t2.000\t1.0",
                              "2026/10/25 02:30:00\t2.000\t1.0", "2026/10/25 03:00:00\t2.000\t1.0"})}
            << none << none
            << "records 6\n"
               "2026-10-25T01:30:00+02:00 .. 2026-10-25T03:00:00+01:00\n"
               "KW: 6 numbers, 0 OL, 0 empty, 0 texts\n"
               "min 2 #1, max 2 #1, mean 2.00000\n"
               "energy 5.000 kWh over 9000 s";

        // Summer time starts: 01:30 to 03:00 is 30 real minutes, so no gap; 1.5 h at 4 kVA.
        QTest::newRow("start of summer time")
            << QList<QByteArray>{DataFile(
                   "KVA\tPF", {"2026/03/29 01:00:00\t4.000\t1.0", "2026/03/29 01:30:00\t4.000\t1.0",
                               "2026/03/29 03:00:00\t4.000\t1.0", "2026/03/29 03:30:00\t4.000\t1.0"})}
            << none << none
            << "records 4\n"
               "2026-03-29T01:00:00+01:00 .. 2026-03-29T03:30:00+02:00\n"
               "KVA: 4 numbers, 0 OL, 0 empty, 0 texts\n"
               "min 4 #1, max 4 #1, mean 4.00000\n"
               "energy 6.000 kVAh over 5400 s";

        // 0, 2, 4 kW ten minutes apart: (1 + 3) kW x 600 s = 0.667 kWh.
        QTest::newRow("kW energy") << QList<QByteArray>{DataFile("KW\tPF",
                                                                 {"2026/05/05 08:00:00\t0.000\t0.0",
                                                                  "2026/05/05 08:10:00\t2.000\t0.8",
                                                                  "2026/05/05 08:20:00\t4.000\t0.8"})}
                                   << none << none
                                   << "records 3\n"
                                      "2026-05-05T08:00:00+02:00 .. 2026-05-05T08:20:00+02:00\n"
                                      "KW: 3 numbers, 0 OL, 0 empty, 0 texts\n"
                                      "min 0 #1, max 4 #3, mean 2.00000\n"
                                      "energy 0.667 kWh over 1200 s";

        // 1 kVA a minute apart with an hour's gap and an OL: only the three minutes before
        // the gap count, 180 kVAs = 0.050 kVAh. Above 0.5 the gap ends the first spell.
        QTest::newRow("kVA energy with gap and OL")
            << QList<QByteArray>{DataFile(
                   "KVA\tPF", {"2026/05/05 10:00:00\t1.000\t1.0", "2026/05/05 10:01:00\t1.000\t1.0",
                               "2026/05/05 10:02:00\t1.000\t1.0", "2026/05/05 10:03:00\t1.000\t1.0",
                               "2026/05/05 11:03:00\tOL\t1.0", "2026/05/05 11:04:00\t1.000\t1.0"})}
            << 0.5 << none
            << "records 6\n"
               "2026-05-05T10:00:00+02:00 .. 2026-05-05T11:04:00+02:00\n"
               "KVA: 5 numbers, 1 OL, 0 empty, 0 texts\n"
               "min 1 #1, max 1 #1, mean 1.00000\n"
               "gap after #4: 3600 s\n"
               "energy 0.050 kVAh over 180 s\n"
               "above from #1 for 180 s, 4 records, peak 1\n"
               "above from #5 for 60 s, 2 records, peak 1 with OL";
    }

    void figures() {
        QFETCH(QList<QByteArray>, files);
        QFETCH(double, above);
        QFETCH(double, below);
        QFETCH(QString, expected);
        // The default piece of 5 bytes cuts the heading and the records across many feeds.
        Read read;
        ReadFiles(read, files);
        // Every row here is a well-formed file, so any error or warning fails it.
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        QCOMPARE(read.warnings, QStringList());
        const auto limit = [](double v) { return std::isnan(v) ? std::optional<double>() : v; };
        // The limits decide the above and below spells; the rows with NaN for both expect no spell
        // line.
        const Statistics s = read.builder.figures(limit(above), limit(below));
        QCOMPARE(Summary(s, zone), expected);

        // Read whole, the same figures; and the CSV times go up strictly.
        Read whole;
        // A piece of 1 << 20 bytes is larger than any file here, so each file goes in one feed;
        // equal figures and equal CSV show that where the input is cut changes nothing.
        ReadFiles(whole, files, 1 << 20);
        QCOMPARE(Summary(whole.builder.figures(limit(above), limit(below)), zone), expected);
        QCOMPARE(whole.csv, read.csv);
        const auto& points = read.builder.points();
        // In the end-of-summer-time row the local times go back from 02:30 to 02:00, yet the UTC
        // times keep rising: 01:30+02:00 is 23:30 UTC, the second 02:00+01:00 is 01:00 UTC, so the
        // span up to 03:00+01:00 is 9000 s.
        for (size_t i = 1; i < points.size(); ++i)
            QVERIFY(points[i].utc > points[i - 1].utc);
    }

    void csvRows() {
        Read read;
        // All three records fall in the hour that comes twice: 02:30 first reads as +02:00; the
        // following 02:00 and 02:30 read as +01:00, so time still goes up.
        ReadFiles(read,
                  {DataFile("KW\tPF", {"2026/10/25 02:30:00\t2.000\t1.0", "2026/10/25 02:00:00\tOL\t-OL",
                                       "2026/10/25 02:30:00\t\t0.95"})});
        // OL and -OL leave their number cells empty and go into the text column as "unit: value"
        // pairs joined by "; ". The empty KW cell of record 3 stays empty and adds no text.
        QCOMPARE(read.csv, QByteArray("record,time,KW,PF,text\r\n"
                                      "1,2026-10-25T02:30:00+02:00,2.000,1.0,\r\n"
                                      "2,2026-10-25T02:00:00+01:00,,,KW: OL; PF: -OL\r\n"
                                      "3,2026-10-25T02:30:00+01:00,,0.95,\r\n"));

        // Units from a file are text: a comma, a quote or a formula is kept harmless.
        Read odd;
        // The expected bytes show the rule: a unit starting with '=' gets a leading apostrophe and
        // quotes, a unit with a comma or quote is quoted with its quotes doubled, and the text
        // value x is written as "'=1+2: x" with the guarded unit.
        ReadFiles(odd, {DataFile("=1+2\ta,\"b\"", {"2026/01/01 00:00:00\tx\t1"})});
        QCOMPARE(odd.csv, QByteArray("record,time,\"'=1+2\",\"a,\"\"b\"\"\",text\r\n"
                                     "1,2026-01-01T00:00:00+01:00,,1,\"'=1+2: x\"\r\n"));
    }

    void oddFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        // The error is matched as a part of the reader's message; an empty one means the read must
        // succeed.
        QTest::addColumn<QString>("error"); // a part of it; empty: read
        QTest::addColumn<QString>("warning");
        QTest::addColumn<int>("records");

        const QByteArray two =
            DataFile("A\tHz", {"2026/01/10 12:00:00\t1.00\t50.0", "2026/01/10 12:00:10\t2.00\t50.0"});
        QTest::newRow("empty") << QByteArray() << "is empty"
                               << "" << 0;
        QTest::newRow("no heading") << QByteArray("hello\r\nworld\r\n") << "is not a data file"
                                    << "" << 0;
        // The explicit length of 11 keeps the zero bytes, which a C string would end at.
        QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11) << "is not a data file"
                                << "" << 0;
        // Zero bytes alone are not taken as text, so the file holds no line at all.
        QTest::newRow("padding only") << QByteArray(4096, '\0') << "holds no line"
                                      << "" << 0;
        // A single line this long with no line end is refused as no data file.
        QTest::newRow("one endless line") << QByteArray(200000, 'x') << "is not a data file"
                                          << "" << 0;
        // A heading without its line end is neither an error nor a warning, and gives no records.
        QTest::newRow("heading only, no line end") << QByteArray("No.s\tDate Time\tA\tHz") << ""
                                                   << "" << 0;
        // The two whole records still count; only the cut third line is dropped, with a warning
        // naming the file.
        QTest::newRow("truncated last line") << two + "3\t2026/01/10 12:00:2"
                                             << ""
                                             << "file1.pwq: the last line has no line end" << 2;
        // Zeros after a cut line do not hide that the line has no end.
        QTest::newRow("truncated and padded")
            << two + "3\t2026/01/10 12:00:20\t3." + QByteArray(512, '\0') << ""
            << "the last line has no line end" << 2;
        // Zeros after a complete last line are taken as padding and cause no warning.
        QTest::newRow("padding after the last line") << two + QByteArray(512, '\0') << ""
                                                     << "" << 2;
        // The heading and two records take the first three lines; the bad number, the date of a
        // day that does not exist, the long line of y and the record with a 70000-digit value make
        // the four lines left out, the first being the file's fourth line.
        QTest::newRow("lines that are no records")
            << two + "x\t2026/01/10 12:00:20\t1\t2\r\n4\t2026/02/30 12:00:00\t1\t2\r\n" +
                   QByteArray(70000, 'y') + "\r\n" + "6\t2026/01/10 12:00:40\t1\t" + QByteArray(70000, '2') + "\r\n"
            << ""
            << "file1.pwq: 4 lines are no records (the first is line 4); left out" << 2;
    }

    void oddFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QFETCH(QString, warning);
        QFETCH(int, records);
        // Each row is read in 7-byte pieces and whole, and must come out the same both ways.
        for (const int piece : {7, 1 << 20}) {
            Read read;
            ReadFiles(read, {bytes}, piece);
            if (error.isEmpty())
                QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
            else
                QVERIFY2(read.error.contains(error), qPrintable(read.error));
            // Every text contains the empty string, so for rows without a warning the next check
            // requires the list to be empty.
            QCOMPARE(read.warnings.join('\n').contains(warning), true);
            if (warning.isEmpty())
                QCOMPARE(read.warnings, QStringList());
            // figures() is called without limits; only the record count is checked.
            QCOMPARE(read.builder.figures().records, records);
        }
    }

    void continuationFilesOfOtherUnitsAreRefused() {
        Read read;
        ReadFiles(read, {DataFile("A\tHz", {"2026/01/10 12:00:00\t1.00\t50.0"}),
                         DataFile("V\tHz", {"2026/01/10 12:00:02\t230.0\t50.0"}, 2)});
        // The error names both the later file's units and those of the files before it.
        QVERIFY2(read.error.contains("file2.pwq holds V/Hz, the files before it A/Hz"),
                 qPrintable(read.error));

        // The second file starts an hour before the first, which reads with a warning but no
        // error.
        Read reversed;
        ReadFiles(reversed, {DataFile("A\tHz", {"2026/01/10 13:00:00\t1.00\t50.0"}),
                             DataFile("A\tHz", {"2026/01/10 12:00:00\t2.00\t50.0"})});
        QVERIFY(reversed.error.isEmpty());
        QVERIFY(reversed.warnings.join('\n').contains("file2.pwq starts before the file before it ends"));
    }

    void valuesAndTimes_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("number");
        // Kinds are put in the table and compared as ints.
        const auto k = [](ValueKind v) { return static_cast<int>(v); };
        QTest::newRow("decimal") << QByteArray("12.34") << k(ValueKind::Number) << 12.34;
        QTest::newRow("negative") << QByteArray("-0.5") << k(ValueKind::Number) << -0.5;
        QTest::newRow("OL") << QByteArray("OL") << k(ValueKind::Overload) << 0.0;
        QTest::newRow("-OL") << QByteArray("-OL") << k(ValueKind::UnderOverload) << 0.0;
        QTest::newRow("empty") << QByteArray() << k(ValueKind::Empty) << 0.0;
        // A decimal comma, inf, nan and a trailing blank all read as text, so none of them enters
        // the numbers.
        QTest::newRow("decimal comma") << QByteArray("12,34") << k(ValueKind::Text) << 0.0;
        QTest::newRow("inf is no reading") << QByteArray("inf") << k(ValueKind::Text) << 0.0;
        QTest::newRow("nan is no reading") << QByteArray("nan") << k(ValueKind::Text) << 0.0;
        QTest::newRow("trailing blank") << QByteArray("1.5 ") << k(ValueKind::Text) << 0.0;
    }

    void valuesAndTimes() {
        QFETCH(QByteArray, text);
        QFETCH(int, kind);
        QFETCH(double, number);
        const Value v = ParseValue(text);
        QCOMPARE(static_cast<int>(v.kind), kind);
        // The number column is only checked for numbers; other kinds carry 0 there.
        if (v.kind == ValueKind::Number)
            QCOMPARE(v.number, number);
    }

    void fileTimes() {
        // ParseFileTime takes the text with its length, here the whole C string.
        const auto parse = [](const char* t) { return ParseFileTime(t, qsizetype(std::strlen(t))); };
        // A time of the repeated hour parses to plain civil seconds with no offset, and a leap day
        // of a leap year is accepted.
        QCOMPARE(parse("2026/10/25 02:30:00"), std::optional<qint64>(CivilSeconds(2026, 10, 25, 2, 30, 0)));
        QCOMPARE(parse("2024/02/29 23:59:59"), std::optional<qint64>(CivilSeconds(2024, 2, 29, 23, 59, 59)));
        // Refused in turn: a leap day in a common year, month 13, hour 24, minute 60, a one-digit
        // month, dashes, a non-digit second, year zero and a trailing blank.
        for (const char* bad : {"2026/02/29 00:00:00", "2026/13/01 00:00:00", "2026/01/01 24:00:00",
                                "2026/01/01 00:60:00", "2026/1/01 00:00:00", "2026-01-01 00:00:00",
                                "2026/01/01 00:00:0x", "0000/01/01 00:00:00", "2026/01/01 00:00:00 "})
            QVERIFY2(!parse(bad), bad);
        // IsoTime adds the offset to the given seconds before writing them: 01:30 plus 3600 s is
        // written as 02:30+01:00.
        QCOMPARE(IsoTime(CivilSeconds(2026, 10, 25, 1, 30, 0), 3600),
                 QByteArray("2026-10-25T02:30:00+01:00"));
        // The same works before 1970 and for a negative half-hour offset: 23:00 minus 9000 s gives
        // 20:30-02:30.
        QCOMPARE(IsoTime(CivilSeconds(1969, 12, 31, 23, 0, 0), -9000),
                 QByteArray("1969-12-31T20:30:00-02:30"));
    }
};

QTEST_GUILESS_MAIN(TestAnalysis)
#include "tst_analysis.moc"
