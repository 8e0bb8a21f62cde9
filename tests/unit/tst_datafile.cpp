// Data file lines, continuation and dump names, printed lines and the list file reader.
#include "recording/datafile.h"
#include "recording/rowstore.h"

#include <QLocale>
#include <QtTest>

#include <clocale>

using Rows = QList<QStringList>;

namespace {
// Copies a RowStore into the same list of rows that ParseListFile returns, reading each cell's
// bytes as Latin-1, so both readers can be checked with one QCOMPARE.
Rows storeRows(const RowStore& store)
{
    Rows rows;
    for (qsizetype r = 0; r < store.rowCount(); ++r) {
        QStringList cells;
        for (qsizetype c = 0; c < store.cellCount(r); ++c)
            cells << QString::fromLatin1(store.cell(r, c).toByteArray());
        rows << cells;
    }
    return rows;
}
} // namespace

class TestDataFile : public QObject {
    Q_OBJECT

private slots:
    // A record line holds the record number, the date as yyyy/MM/dd HH:mm:ss and the two values,
    // separated by TABs and ended by CR LF. The heading has the same four columns.
    void writesHeadingAndRecordBytes()
    {
        const QDateTime when(QDate(2011, 1, 10), QTime(14, 30, 5));
        QCOMPARE(HeadingLine("A", "Hz"), QByteArray("No.s\tDate Time\tA\tHz\r\n"));
        QCOMPARE(HeadingLine("KOhm", ""), QByteArray("No.s\tDate Time\tKOhm\t\r\n"));
        QCOMPARE(RecordLine(1, RecordText(when, "12.34", "50.0")),
                 QByteArray("1\t2011/01/10 14:30:05\t12.34\t50.0\r\n"));
        // An empty second value leaves the line ending in a TAB.
        QCOMPARE(RecordLine(86401, RecordText(QDateTime(QDate(2026, 12, 3), QTime(9, 5, 0)), "-OL", "")),
                 QByteArray("86401\t2026/12/03 09:05:00\t-OL\t\r\n"));
    }

    // The number goes before the first dot of the file name, never into a folder. A leading dot of
    // a hidden name does not count, so .rec.pwq becomes .rec-1.pwq.
    void continuationNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("name");
        QTest::newRow("extension") << "/home/u/rec.pwq" << 1 << "/home/u/rec-1.pwq";
        QTest::newRow("second") << "/home/u/rec.pwq" << 2 << "/home/u/rec-2.pwq";
        QTest::newRow("no extension") << "/home/u/rec" << 1 << "/home/u/rec-1";
        QTest::newRow("first dot of name") << "/tmp/a.b.pwq" << 3 << "/tmp/a-3.b.pwq";
        QTest::newRow("dot in folder") << "/home/u/.local/rec.pwq" << 1 << "/home/u/.local/rec-1.pwq";
        QTest::newRow("dot in folder, no extension") << "data.2026/rec" << 12 << "data.2026/rec-12";
        QTest::newRow("hidden file") << "/home/u/.rec.pwq" << 1 << "/home/u/.rec-1.pwq";
        QTest::newRow("relative") << "rec.pwq" << 1 << "rec-1.pwq";
    }

    void continuationNames()
    {
        QFETCH(QString, path);
        QFETCH(int, n);
        QTEST(ContinuationFileName(path, n), "name");
    }

    // A dump line keeps every cell and adds a TAB after the last one. A saved list line wraps the
    // same text in double quotes. A dump's name is month, day, hour, minute and second followed by
    // .pwq.
    void writesDumpAndSavedLines()
    {
        const QStringList cells{"No.s", "Date Time", "KOhm", ""};
        QCOMPARE(DumpLine(cells), QByteArray("No.s\tDate Time\tKOhm\t\t\r\n"));
        QCOMPARE(SavedListLine({"1", "2011/01/10 14:30:05", "12.34", "50.0"}),
                 QByteArray("\"1\t2011/01/10 14:30:05\t12.34\t50.0\t\"\r\n"));
        QCOMPARE(DumpFileName(QDateTime(QDate(2011, 1, 10), QTime(4, 3, 5))), QString("0110040305.pwq"));
    }

    // Printed columns are right aligned to 7 characters, then two blanks and 19, then 8 and 8. A
    // cell wider than its column is printed whole and pushes the rest right, and missing cells
    // print as blanks.
    void printsLines_data()
    {
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QString>("line");
        QTest::newRow("heading") << QStringList{"No.s", "Date Time", "A", "Hz"}
                                 << "   No.s            Date Time       A      Hz";
        QTest::newRow("record") << QStringList{"1", "2011/01/10 14:30:05", "12.34", "50.0"}
                                << "      1  2011/01/10 14:30:05   12.34    50.0";
        QTest::newRow("7-digit number") << QStringList{"1234567", "2011/01/10 14:30:05", "-OL", ""}
                                        << "1234567  2011/01/10 14:30:05     -OL        ";
        QTest::newRow("wide cell printed whole")
            << QStringList{"12345678", "2011/01/10 14:30:05", "123456789", "1"}
            << "12345678  2011/01/10 14:30:05123456789       1";
        QTest::newRow("missing cells") << QStringList{"No.s", "Date Time", "KOhm"}
                                       << "   No.s            Date Time    KOhm        ";
    }

    void printsLines()
    {
        QFETCH(QStringList, cells);
        QTEST(PrintLine(cells), "line");
        QCOMPARE(PrintRuleLine(), QString(46, '-'));
    }

    // The reader drops quotes, trailing TABs and trailing empty cells. It accepts CR LF or a lone
    // LF, and a last line with no line end, and it keeps commas inside cells.
    void parsesListFiles_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<Rows>("rows");
        const QStringList heading{"No.s", "Date Time", "A", "Hz"};
        const QStringList record{"1", "2011/01/10 14:30:05", "12.34", "50.0"};
        QTest::newRow("data file")
            << QByteArray("No.s\tDate Time\tA\tHz\r\n1\t2011/01/10 14:30:05\t12.34\t50.0\r\n")
            << Rows{heading, record};
        QTest::newRow("empty value 2")
            << QByteArray("No.s\tDate Time\tKOhm\t\r\n1\t2011/01/10 14:30:05\t0.5\t\r\n")
            << Rows{{"No.s", "Date Time", "KOhm"}, {"1", "2011/01/10 14:30:05", "0.5"}};
        QTest::newRow("list dump") << QByteArray("No.s\tDate Time\tA\tHz\t\r\n1\t2011/01/10 14:30:05\t12.34\t50.0\t\r\n")
                                   << Rows{heading, record};
        QTest::newRow("saved list file")
            << QByteArray("\"No.s\tDate Time\tA\tHz\t\"\r\n\"1\t2011/01/10 14:30:05\t12.34\t50.0\t\"\r\n")
            << Rows{heading, record};
        QTest::newRow("lone LF, no final line end")
            << QByteArray("No.s\tDate Time\tA\tHz\n1\t2011/01/10 14:30:05\t12.34\t50.0") << Rows{heading, record};
        QTest::newRow("empty") << QByteArray() << Rows{};
        QTest::newRow("heading only") << QByteArray("No.s\tDate Time\tA\tHz\r\n") << Rows{heading};
        QTest::newRow("comma is not a line end")
            << QByteArray("No.s\tDate Time\tA\tHz\r\n1\t2011/01/10 14:30:05\t12,34\t50,0\r\n")
            << Rows{heading, {"1", "2011/01/10 14:30:05", "12,34", "50,0"}};
        // A NUL byte ends the data, so a line cut off mid-date still gives the part before the
        // NULs. NULs right after a line end add no row.
        QTest::newRow("NUL-padded truncated tail")
            << QByteArray("No.s\tDate Time\tA\tHz\r\n1\t2011/01/10 14:30:05\t12.34\t50.0\r\n2\t2011/01/1" +
                          QByteArray(4096, '\0'))
            << Rows{heading, record, {"2", "2011/01/1"}};
        QTest::newRow("NUL block after last line")
            << QByteArray("No.s\tDate Time\tA\tHz\r\n" + QByteArray(512, '\0')) << Rows{heading};
        QTest::newRow("truncated saved line") << QByteArray("\"No.s\tDate") << Rows{{"No.s", "Date"}};
        QTest::newRow("more than four cells")
            << QByteArray("1\t2\t3\t4\t5\t\t7\t\t\r\n") << Rows{{"1", "2", "3", "4", "5", "", "7"}};
        // An empty line is kept as an empty row rather than skipped.
        QTest::newRow("empty line between") << QByteArray("a\r\n\r\nb\r\n") << Rows{{"a"}, {}, {"b"}};
        QStringList wide;
        for (int i = 0; i < 70; ++i)
            wide << (i >= 60 && i < 66 ? QString() : QString::number(i));
        QTest::newRow("70 cells, empty ones at the cut") << (wide.join('\t') + "\t\t\r\n").toLatin1() << Rows{wide};
        // Empty cells inside a row are kept, but empty cells at the end of a row are dropped. The
        // 70-cell row keeps its gap at 60..65 because other cells follow it.
        QTest::newRow("empty cells only past 64")
            << (QStringList(wide.mid(0, 60)).join('\t') + QString(20, '\t') + "\r\n").toLatin1()
            << Rows{wide.mid(0, 60)};
        // Bytes above 127 are read as the Latin-1 characters with the same codes.
        QTest::newRow("high bytes") << QByteArray("\xB5" "A\t\xFF\r\n") << Rows{{"\u00B5A", "\u00FF"}};
    }

    void parsesListFiles()
    {
        QFETCH(QByteArray, data);
        QFETCH(Rows, rows);
        // The store is built with a 64-cell limit, so the expected rows are cut to 64 cells before
        // the second check.
        QCOMPARE(ParseListFile(data), rows);
        // The lists' store reads the same rows, each cut to 64 cells, over the file's own bytes.
        for (QStringList& row : rows)
            row = row.mid(0, 64);
        QCOMPARE(storeRows(RowStore::fromListFile(data, 64)), rows);
    }

    // A 3 MiB line is cut to one 64 KiB cell, and the line after it still reads normally.
    void boundsHugeLines()
    {
        QByteArray data(3 * 1024 * 1024, 'x');
        data += "\r\n1\t2\r\n";
        // A megabyte of TABs reaches the cut before z, leaving only empty cells, so the row comes
        // back empty.
        data += QByteArray(1024 * 1024, '\t') + "z\r\n";
        const Rows rows = ParseListFile(data);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].size(), 1);
        QCOMPARE(rows[0][0].size(), 64 * 1024);
        QCOMPARE(rows[1], QStringList({"1", "2"}));
        QVERIFY(rows[2].isEmpty()); // only empty cells fit before the cut
        QCOMPARE(storeRows(RowStore::fromListFile(data, 64)), Rows({rows[0], rows[1], {}}));
    }

    // A saved list reads back as the rows it was written from.
    void savedListRoundTrip()
    {
        // The fourth cells are empty and the reader drops trailing empty cells, so each row reads
        // back as its first three cells.
        const Rows grid{{"No.s", "Date Time", "V", ""}, {"1", "2011/01/10 14:30:05", "-0.05", ""},
                        {"2", "2011/01/10 14:30:07", "OL", ""}};
        QByteArray file;
        for (const QStringList& row : grid)
            file += SavedListLine(row);
        const Rows back = ParseListFile(file);
        QCOMPARE(back.size(), grid.size());
        for (qsizetype i = 0; i < grid.size(); ++i)
            QCOMPARE(back[i], grid[i].mid(0, 3));
    }

    // Dates, times and record numbers keep their form under a German locale.
    void linesIgnoreTheLocale()
    {
        // The locales are restored before the checks because a failing QCOMPARE returns from the
        // slot and would otherwise leave the German locale in force.
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // setlocale returns null when the locale is missing, and the test then goes on with only
        // Qt's default locale changed.
        if (!setlocale(LC_ALL, "de_DE.UTF-8"))
            qInfo("de_DE.UTF-8 is not installed; only the Qt default locale is German");
        const QByteArray line = RecordLine(1234567, RecordText(QDateTime(QDate(2011, 1, 10), QTime(14, 30, 5)), "1.5", ""));
        const QString name = DumpFileName(QDateTime(QDate(2011, 1, 10), QTime(14, 30, 5)));
        setlocale(LC_ALL, "C");
        QLocale::setDefault(saved);
        QCOMPARE(line, QByteArray("1234567\t2011/01/10 14:30:05\t1.5\t\r\n"));
        QCOMPARE(name, QString("0110143005.pwq"));
    }
};

QTEST_GUILESS_MAIN(TestDataFile)
#include "tst_datafile.moc"
