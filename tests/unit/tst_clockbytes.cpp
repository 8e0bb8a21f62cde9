// The meter's clock bytes: made from a PC time, and shown as received.
#include "logger/clockbytes.h"

#include <QtTest>

// The rows check both directions: ClockBytes packs a time into bytes, and ClockText and
// PcClockText turn clock data back into text.
class TestClockBytes : public QObject {
    Q_OBJECT

private slots:
    // Each byte holds two decimal digits in BCD, in the order year, month, day, hour, minute,
    // second, so 2011-01-10 14:05:23 becomes 11 01 10 14 05 23. Only the last two digits of the
    // year are kept, so 2100 gives 00, and an invalid time gives six zero bytes.
    void bytesFromPcTime_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("2011-01-10 14:05:23") << QDateTime(QDate(2011, 1, 10), QTime(14, 5, 23))
                                             << QByteArray::fromHex("110110140523");
        QTest::newRow("2009-12-31 23:59:59") << QDateTime(QDate(2009, 12, 31), QTime(23, 59, 59))
                                             << QByteArray::fromHex("091231235959");
        QTest::newRow("century turn") << QDateTime(QDate(2100, 1, 1), QTime(0, 0, 0))
                                      << QByteArray::fromHex("000101000000");
        QTest::newRow("invalid time") << QDateTime() << QByteArray(6, '\0');
    }
    void bytesFromPcTime()
    {
        QFETCH(QDateTime, time);
        QFETCH(QByteArray, bytes);
        // Comparing hex strings makes a failure print readable digits instead of raw bytes.
        QCOMPARE(ClockBytes(time).toHex(), bytes.toHex());
    }

    // ClockText writes each byte as two hex digits. The date fields are joined by "/" and the time
    // fields by ":", with the separator between the two. Any length other than six bytes gives an
    // empty string.
    void textAsReceived_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("text");
        QTest::newRow("memory window") << QByteArray::fromHex("110110140523") << "-----" << "11/01/10-----14:05:23";
        QTest::newRow("clock dialog") << QByteArray::fromHex("110110140523") << " " << "11/01/10 14:05:23";
        QTest::newRow("set start") << QByteArray::fromHex("000523000523") << "-" << "00/05/23-00:05:23";
        // Bytes that are no BCD or no date are shown as they came.
        QTest::newRow("not BCD") << QByteArray::fromHex("1AFF00E5BB7F") << " " << "1A/FF/00 E5:BB:7F";
        QTest::newRow("no such date") << QByteArray::fromHex("110231256061") << " " << "11/02/31 25:60:61";
        QTest::newRow("five bytes") << QByteArray::fromHex("1101101405") << " " << "";
        QTest::newRow("seven bytes") << QByteArray::fromHex("11011014052300") << " " << "";
        QTest::newRow("none") << QByteArray() << " " << "";
    }
    void textAsReceived()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, separator);
        QFETCH(QString, text);
        QCOMPARE(ClockText(bytes, separator), text);
    }

    // PcClockText gives the same layout from a QDateTime, with a blank separator and zero-padded
    // two-digit fields.
    void pcText()
    {
        QCOMPARE(PcClockText(QDateTime(QDate(2009, 12, 31), QTime(23, 59, 59))), QString("09/12/31 23:59:59"));
        QCOMPARE(PcClockText(QDateTime(QDate(2011, 1, 2), QTime(3, 4, 5))), QString("11/01/02 03:04:05"));
    }
};

QTEST_GUILESS_MAIN(TestClockBytes)
#include "tst_clockbytes.moc"
