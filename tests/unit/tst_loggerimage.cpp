// The logger's status reply, the image split into data sets and one set listed.
#include "logger/loggerimage.h"

#include <QtTest>

#include <clocale>

namespace {

// Records as 14 hex digits: function, four value bytes, status, scale.
const char* const Amps = "20123405000006";   // 12.34 A, 50.0 Hz
const char* const Amps2 = "20123505010006";  // 12.35 A, 50.1 Hz
const char* const Volts = "40230405000005";  // 230.4 V, 50.0 Hz
const char* const Kw = "3027100870000F";     // 2.710 KW, 0.870 PF
const char* const NoUnit = "08000100000000"; // function with no unit bit

// A data set: the marker, six clock bytes and the interval (as hex), then the records.
QByteArray Set(const char* clockHex, int interval, std::initializer_list<const char*> records)
{
    // Builds an 11-byte header (4 marker bytes, 6 clock bytes, 1 interval byte) followed by 7-byte
    // records; splitCountsRecordsBetweenMarkers depends on exactly these sizes.
    QByteArray set = QByteArray::fromHex("0055AA00") + QByteArray::fromHex(clockHex);
    // char(interval) keeps only the low byte, so intervals up to 255 fit; the leap-day row uses
    // 255.
    set += char(interval);
    for (const char* r : records)
        set += QByteArray::fromHex(r);
    return set;
}

// A reading left by an earlier voltage frame: units without a unit bit stay as these.
Reading Earlier()
{
    // Starts from V and Hz. A unit-less record then visibly keeps these units, and tests can check
    // that ReadLoggerSet leaves them untouched.
    Reading r;
    r.Unit1 = "V";
    r.Unit2 = "Hz";
    return r;
}

QByteArray ThreeSets()
{
    // Three sets of 2, 1 and 3 records at offsets 0, 25 and 43 (11 header bytes plus 7 per
    // record), 75 bytes in all. The last set starts at 11/01/11 00:00:00 with a 10 s interval.
    return Set("110110140523", 3, {Amps, Amps2}) + Set("110110150000", 5, {Volts}) +
           Set("110111000000", 10, {Kw, Kw, Kw});
}

} // namespace

class TestLoggerImage : public QObject {
    Q_OBJECT

private slots:
    void status_data()
    {
        // Each reply that parses is five bytes: a flag, the end address E as two big-endian bytes,
        // the sampling time 05 and one more byte. The four- and six-byte rows must not parse.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<bool>("holdsData");
        QTest::addColumn<bool>("endValid");
        QTest::addColumn<int>("uploadLength");
        QTest::newRow("4 bytes") << QByteArray::fromHex("01011205") << false << false << false << 0;
        QTest::newRow("6 bytes") << QByteArray::fromHex("010112050000") << false << false << false << 0;
        // E = 0x0112 = 274, and the upload length is E minus 256: 18 bytes, one 11-byte header
        // plus one 7-byte record.
        QTest::newRow("one set of one record") << QByteArray::fromHex("0101120500") << true << true << true << 18;
        QTest::newRow("empty, E = 256") << QByteArray::fromHex("0101000500") << true << false << true << 0;
        QTest::newRow("flag 0") << QByteArray::fromHex("0001120500") << true << false << true << 0;
        // 0x8000 gives 32768 - 256 = 32512, the largest upload length in these rows.
        QTest::newRow("full, E = 32768") << QByteArray::fromHex("0180000500") << true << true << true << 32512;
        // E = 16 and E = 0xFFFF lie outside 256..32768, so the upload length is 0 even though the
        // flag says data is held.
        QTest::newRow("E below the data area") << QByteArray::fromHex("0100100500") << true << true << false << 0;
        QTest::newRow("E beyond the memory") << QByteArray::fromHex("01FFFF0500") << true << true << false << 0;
    }
    void status()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, parsed);
        QFETCH(bool, holdsData);
        QFETCH(bool, endValid);
        QFETCH(int, uploadLength);
        const std::optional<LoggerStatus> s = ParseLoggerStatus(reply);
        QCOMPARE(s.has_value(), parsed);
        if (!s)
            return;
        // Checked only for replies that parse; every row carries 05 as the sampling time.
        QCOMPARE(s->samplingTime, 5);
        QCOMPARE(LoggerHoldsData(*s), holdsData);
        QCOMPARE(LoggerEndAddressValid(s->endAddress), endValid);
        QCOMPARE(LoggerUploadLength(*s), uploadLength);
    }

    void texts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Free space is 32768 - E bytes counted in K of 1024: 32512 / 1024 = 31.75, shown as 31.8.
        QTest::newRow("free, empty") << LoggerFreeText(256) << "31.8 K";
        // 768 bytes free give 0.75, shown without a leading zero as .8.
        QTest::newRow("free, E = 32000") << LoggerFreeText(32000) << ".8 K";
        QTest::newRow("free, 1 K left") << LoggerFreeText(31744) << "1.0 K";
        // 18 bytes free print .0 K, while 17 bytes at E = 32751 print 0.0 K; these two rows pin
        // where the leading zero appears.
        QTest::newRow("free, E = 32750") << LoggerFreeText(32750) << ".0 K";
        QTest::newRow("free, E = 32751") << LoggerFreeText(32751) << "0.0 K";
        QTest::newRow("free, full") << LoggerFreeText(32768) << "0.0 K";
        QTest::newRow("progress 37.5") << LoggerProgressText(375, 1000) << "37.5% Completed";
        QTest::newRow("progress all") << LoggerProgressText(32512, 32512) << "100.0% Completed";
        // 1 of 32512 is about 0.003%, shown as .0%. A zero total also yields .0% instead of
        // failing.
        QTest::newRow("progress first byte") << LoggerProgressText(1, 32512) << ".0% Completed";
        QTest::newRow("progress of nothing") << LoggerProgressText(0, 0) << ".0% Completed";
    }
    void texts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    void sentinel()
    {
        const QByteArray data = Set("110110140523", 3, {Amps});
        const QByteArray image = MakeLoggerImage(data);
        // The image is the data followed by a 7-byte sentinel, the marker and then its first three
        // bytes again, so one 18-byte Amps set gives 25.
        QCOMPARE(image.size(), 18 + 7);
        QCOMPARE(image.sliced(18).toHex(), QByteArray("0055aa000055aa"));
        // The data length must come back out even for data shorter than the marker, including no
        // data at all.
        for (int length : {0, 1, 2, 3, 4, 18})
            QCOMPARE(LoggerDataLength(MakeLoggerImage(QByteArray(length, 'x'))), length);
    }

    void split_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("rows");
        // A row is the set number, the start clock as stored (YY/MM/DD-hh:mm:ss), the two units of
        // the set's first record and the record count, all tab-separated.
        QTest::newRow("one set of one record") << Set("110110140523", 3, {Amps})
                                               << QStringList{"1\t11/01/10-14:05:23\tA\tHz\t1"};
        QTest::newRow("three sets") << ThreeSets()
                                    << QStringList{"1\t11/01/10-14:05:23\tA\tHz\t2", "2\t11/01/10-15:00:00\tV\tHz\t1",
                                                   "3\t11/01/11-00:00:00\tKW\tPF\t3"};
        // Function 0x30 gives KW and PF for the Kw record; with this record's other value, status
        // and scale bytes the set lists A and V instead.
        QTest::newRow("power kind 1 gives A and V") << Set("110110140523", 3, {"30123402300105"})
                                                    << QStringList{"1\t11/01/10-14:05:23\tA\tV\t1"};
        QTest::newRow("no unit bit keeps the units before")
            << Set("110110140523", 3, {NoUnit}) << QStringList{"1\t11/01/10-14:05:23\tV\tHz\t1"};
        // Clock bytes are printed as their hex digits without checking, so 1A, 31, 25, 60 and 61
        // pass through; ReadLoggerSet refuses such times.
        QTest::newRow("start shown as stored") << Set("1A0231256061", 3, {Amps})
                                               << QStringList{"1\t1A/02/31-25:60:61\tA\tHz\t1"};
        // The three trailing bytes are fewer than a 7-byte record and are not counted.
        QTest::newRow("last record cut short") << Set("110110140523", 3, {Amps, Amps}) + QByteArray::fromHex("201234")
                                               << QStringList{"1\t11/01/10-14:05:23\tA\tHz\t2"};
        // A header with no full record after it yields no row.
        QTest::newRow("second set without a record")
            << Set("110110140523", 3, {Amps}) + Set("110110150000", 5, {}) << QStringList{"1\t11/01/10-14:05:23\tA\tHz\t1"};
        // Eight bytes are fewer than the 11-byte header, so nothing is listed.
        QTest::newRow("header cut short") << Set("110110140523", 3, {}).left(8) << QStringList{};
        // Three filler bytes come before the marker, so the set is found at offset 3 and not only
        // at the start.
        QTest::newRow("marker at an odd offset") << QByteArray::fromHex("E5E5E5") + Set("110110140523", 3, {Volts})
                                                 << QStringList{"1\t11/01/10-14:05:23\tV\tHz\t1"};
        // 0x00 0x55 0xAA 0x00 across value bytes is data, not a set; at a record boundary it
        // starts a set, as the meter lays them out.
        QTest::newRow("marker inside record data") << Set("110110140523", 3, {Amps, "200055AA000006", Amps})
                                                   << QStringList{"1\t11/01/10-14:05:23\tA\tHz\t3"};
        // A record right after the header that begins with the marker bytes still counts as a
        // record. Its unit-less function 00 leaves the V and Hz from Earlier.
        QTest::newRow("first record looks like a marker") << Set("110110140523", 3, {"0055AA00000000", Amps})
                                                          << QStringList{"1\t11/01/10-14:05:23\tV\tHz\t2"};
        // Blank bytes with no marker, like an empty image, give no rows.
        QTest::newRow("no marker") << QByteArray(100, '\x20') << QStringList{};
        QTest::newRow("empty") << QByteArray() << QStringList{};
    }
    void split()
    {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, rows);
        // Starting from V and Hz makes rows whose first record has no unit bit show those units.
        Reading r = Earlier();
        QStringList got;
        for (const LoggerSetRow& row : SplitLoggerImage(MakeLoggerImage(data), r))
            got << LoggerSetRowText(row);
        QCOMPARE(got, rows);
    }

    void splitCountsRecordsBetweenMarkers()
    {
        Reading r;
        const QByteArray data = ThreeSets();
        const QList<LoggerSetRow> rows = SplitLoggerImage(MakeLoggerImage(data), r);
        QCOMPARE(rows.size(), 3);
        for (int i = 0; i < rows.size(); ++i) {
            // The last set runs to the end of the data rather than of the image, because the
            // sentinel follows it. With ThreeSets this gives (25-0-11)/7 = 2, (43-25-11)/7 = 1 and
            // (75-43-11)/7 = 3.
            const qsizetype next = i + 1 < rows.size() ? rows[i + 1].offset : data.size();
            QCOMPARE(rows[i].records, (next - rows[i].offset - 11) / 7);
        }
    }

    void readSet_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("number");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("units");
        QTest::addColumn<QString>("summary");
        // A listed row is the record number, the time with a four-digit year, and both display
        // values. The summary puts two spaces around the count and around the set number.
        QTest::newRow("one record") << Set("110110140523", 3, {Amps}) << 1
                                    << QStringList{"1\t2011/01/10 14:05:23\t12.34\t50.0"} << "A Hz"
                                    << "1  Records In No. 1  Set";
        // Each record adds the interval to the previous time: 23:59:57 plus 3 s is 2010/01/01
        // 00:00:00, crossing day, month and year at once.
        QTest::newRow("3 s across midnight, month and year end")
            << Set("091231235957", 3, {Amps, Amps2, Amps}) << 1
            << QStringList{"1\t2009/12/31 23:59:57\t12.34\t50.0", "2\t2010/01/01 00:00:00\t12.35\t50.1",
                           "3\t2010/01/01 00:00:03\t12.34\t50.0"}
            << "A Hz" << "3  Records In No. 1  Set";
        // 255 s is 4 min 15 s, so 2008/02/28 23:59:59 becomes 00:04:14 on 29 February, which
        // exists in 2008.
        QTest::newRow("leap day") << Set("080228235959", 255, {Volts, Volts}) << 1
                                  << QStringList{"1\t2008/02/28 23:59:59\t230.4\t50.0", "2\t2008/02/29 00:04:14\t230.4\t50.0"}
                                  << "V Hz" << "2  Records In No. 1  Set";
        QTest::newRow("last set ends at the sentinel")
            << ThreeSets() << 3
            << QStringList{"1\t2011/01/11 00:00:00\t2.710\t0.870", "2\t2011/01/11 00:00:10\t2.710\t0.870",
                           "3\t2011/01/11 00:00:20\t2.710\t0.870"}
            << "KW PF" << "3  Records In No. 3  Set";
        QTest::newRow("middle set") << ThreeSets() << 2 << QStringList{"1\t2011/01/10 15:00:00\t230.4\t50.0"} << "V Hz"
                                    << "1  Records In No. 2  Set";
        // An interval of 0 gives every record the start time, and the single trailing byte is not
        // a record.
        QTest::newRow("records after a cut") << Set("110110140523", 0, {Amps, Amps2}) + QByteArray::fromHex("20") << 1
                                             << QStringList{"1\t2011/01/10 14:05:23\t12.34\t50.0",
                                                            "2\t2011/01/10 14:05:23\t12.35\t50.1"}
                                             << "A Hz" << "2  Records In No. 1  Set";
    }
    void readSet()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, number);
        QFETCH(QStringList, rows);
        QFETCH(QString, units);
        QFETCH(QString, summary);
        Reading r = Earlier();
        const LoggerSetList list = ReadLoggerSet(MakeLoggerImage(data), number, r);
        // Shows the error text when reading the set fails.
        QVERIFY2(list.ok, qPrintable(list.error));
        QStringList got;
        for (const QStringList& row : list.rows)
            got << row.join('\t');
        QCOMPARE(got, rows);
        QCOMPARE(list.unit1 + ' ' + list.unit2, units);
        QCOMPARE(list.summary, summary);
        // The live display keeps its units.
        QCOMPARE(r.Unit1 + ' ' + r.Unit2, QString("V Hz"));
    }

    // Texts are the same whatever the locale: "." as the decimal point, no digit grouping.
    void textsIgnoreTheLocale()
    {
        const QLocale before;
        // Both the Qt default locale and the C library locale are switched, so formatting through
        // either one would produce a decimal comma.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // setlocale returns null when de_DE.UTF-8 is not installed; the C locale is then unchanged
        // and is not reset.
        const char* cLocale = setlocale(LC_ALL, "de_DE.UTF-8");
        Reading r;
        const LoggerSetList list =
            ReadLoggerSet(MakeLoggerImage(Set("110110140523", 3, {Amps, Kw})), 1, r);
        const QString free = LoggerFreeText(256), progress = LoggerProgressText(1, 3);
        // Locales are restored before any QCOMPARE, since a failing comparison returns from the
        // slot and would leave German formatting in place for the later slots.
        if (cLocale)
            setlocale(LC_ALL, "C");
        QLocale::setDefault(before);
        QCOMPARE(free, QString("31.8 K"));
        // 1 of 3 is 33.33%, shown as 33.3%. The second record lies one 3 s interval after the
        // first, at 14:05:26.
        QCOMPARE(progress, QString("33.3% Completed"));
        QVERIFY(list.ok);
        QCOMPARE(list.rows[0].join('\t'), QString("1\t2011/01/10 14:05:23\t12.34\t50.0"));
        QCOMPARE(list.rows[1].join('\t'), QString("2\t2011/01/10 14:05:26\t2.710\t0.870"));
    }

    void readSetFails_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("error");
        // Set numbers start at 1, so 0 and 4 both fall outside the three sets.
        QTest::newRow("row without a set number") << ThreeSets() << 0 << "There is no data set 0 in the logger memory.";
        QTest::newRow("beyond the last set") << ThreeSets() << 4 << "There is no data set 4 in the logger memory.";
        QTest::newRow("empty image") << QByteArray() << 1 << "The logger memory holds no data set.";
        // A start time must be valid BCD and a real date and time: 1A is not a pair of decimal
        // digits, 30 February does not exist, and hours stop at 23.
        QTest::newRow("start not BCD") << Set("1A0110140523", 3, {Amps}) << 1
                                       << "Data set 1 has no valid start time (1A/01/10 14:05:23).";
        QTest::newRow("no 30 February") << Set("110230140523", 3, {Amps}) << 1
                                        << "Data set 1 has no valid start time (11/02/30 14:05:23).";
        QTest::newRow("hour 24") << Set("110110240000", 3, {Amps}) << 1
                                 << "Data set 1 has no valid start time (11/01/10 24:00:00).";
    }
    void readSetFails()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, number);
        QFETCH(QString, error);
        Reading r = Earlier();
        // Record is set to true so the slot can see that a failed read leaves it unchanged, as it
        // does the units.
        r.Record = true;
        const LoggerSetList list = ReadLoggerSet(MakeLoggerImage(data), number, r);
        QVERIFY(!list.ok);
        QCOMPARE(list.error, error);
        QVERIFY(list.rows.isEmpty());
        QCOMPARE(r.Unit1 + ' ' + r.Unit2, QString("V Hz"));
        QVERIFY(r.Record);
    }
};

QTEST_GUILESS_MAIN(TestLoggerImage)
#include "tst_loggerimage.moc"
