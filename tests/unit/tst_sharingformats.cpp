// The reading as it leaves the program: JSON, the Prometheus text, the annunciator list, the
// time with its UTC offset, the listen address and the token, all from decoded frames.
#include "meter/reading.h"
#include "sharing/access.h"
#include "sharing/wireformat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTimeZone>
#include <QtTest>

#include <clocale>

namespace {

// A reading decoded from the bytes of a live frame: function, value bytes 2..5, status, scale.
SharedReading Shared(std::uint8_t function, quint32 values, std::uint8_t status, std::uint8_t scale)
{
    // Only the frame bytes vary. The time is fixed at 20:14:13 Berlin winter time, which is
    // 19:14:13 UTC, the time every JSON row expects with +01:00.
    SharedReading s;
    // The frame is 0x02, the function, the four value bytes high byte first, status, scale and
    // 0x03. The reading is decoded from it by DecodeLiveFrame rather than filled in field by
    // field.
    const char frame[LiveFrameSize] = {0x02, char(function), char(values >> 24), char((values >> 16) & 0xFF),
                                       char((values >> 8) & 0xFF), char(values & 0xFF), char(status), char(scale), 0x03};
    DecodeLiveFrame(s.reading, QByteArrayView(frame, LiveFrameSize));
    s.time = QDateTime(QDate(2026, 12, 12), QTime(20, 14, 13), QTimeZone("Europe/Berlin"));
    s.linkUp = true;
    return s;
}

QJsonObject Json(const SharedReading& s)
{
    const QByteArray bytes = ReadingJson(s);
    // A newline in the output turns the result into an empty object, so pretty-printed JSON never
    // matches an expected row.
    if (bytes.contains('\n'))
        return {};
    return QJsonDocument::fromJson(bytes).object();
}

} // namespace

class TestSharingFormats : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Numbers keep "." under a locale with a decimal comma.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // The locale stays German for every slot, yet the numbers in JSON, in the metrics and in
        // DisplayNumber must still use a point.
        std::setlocale(LC_ALL, "de_DE.UTF-8");
    }

    void isoTimeCarriesTheZonesOffset_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QDateTime>("utc");
        QTest::addColumn<QString>("text");
        const QDateTime winter(QDate(2026, 12, 12), QTime(19, 14, 13), Qt::UTC);
        const QDateTime summer(QDate(2026, 7, 1), QTime(10, 0, 0), Qt::UTC);
        QTest::newRow("Berlin winter") << "Europe/Berlin" << winter << "2026-12-12T20:14:13+01:00";
        QTest::newRow("Berlin summer") << "Europe/Berlin" << summer << "2026-07-01T12:00:00+02:00";
        // 19:14:13 UTC plus 5:30 is 00:44:13 on the next day.
        QTest::newRow("half hour") << "Asia/Kolkata" << winter << "2026-12-13T00:44:13+05:30";
        QTest::newRow("west of UTC") << "America/New_York" << winter << "2026-12-12T14:14:13-05:00";
        QTest::newRow("UTC") << "UTC" << winter << "2026-12-12T19:14:13+00:00";
        // The repeated autumn hour: the same wall clock twice, told apart by the offset.
        QTest::newRow("autumn first") << "Europe/Berlin" << QDateTime(QDate(2026, 10, 25), QTime(0, 30), Qt::UTC)
                                      << "2026-10-25T02:30:00+02:00";
        // 00:30 UTC falls before the change, at +02:00, and 01:30 UTC falls after it, at +01:00,
        // both showing 02:30 on the wall clock.
        QTest::newRow("autumn again") << "Europe/Berlin" << QDateTime(QDate(2026, 10, 25), QTime(1, 30), Qt::UTC)
                                      << "2026-10-25T02:30:00+01:00";
    }
    void isoTimeCarriesTheZonesOffset()
    {
        QFETCH(QString, zone);
        QFETCH(QDateTime, utc);
        QFETCH(QString, text);
        QCOMPARE(IsoTimeWithOffset(utc.toTimeZone(QTimeZone(zone.toLatin1()))), text);
    }

    void jsonOfDecodedFrames_data()
    {
        QTest::addColumn<SharedReading>("reading");
        QTest::addColumn<QByteArray>("json");
        // function, value bytes, status, scale
        QTest::newRow("current and frequency")
            << Shared(0x20, 0x12340500, 0x00, 0x06)
            << QByteArray(R"({"flags":[],"link":"up","text":"12.34","text2":"50.0","time":"2026-12-12T20:14:13+01:00",)"
                          R"("unit":"A","unit2":"Hz","value":12.34,"value2":50})");
        // The overload text OL has no number, so value is null while text keeps OL; the second
        // display 0000 still gives value2 0.
        QTest::newRow("overload, hold and max, no number")
            << Shared(0x20, 0xE0DE0000, 0x14, 0x00)
            << QByteArray(R"({"flags":["HOLD","MAX"],"link":"up","text":"OL","text2":"0000","time":"2026-12-12T20:14:13+01:00",)"
                          R"("unit":"A","unit2":"Hz","value":null,"value2":0})");
        QTest::newRow("negative overload")
            << Shared(0x20, 0xE0DE0000, 0x40, 0x00)
            << QByteArray(R"({"flags":[],"link":"up","text":"-OL","text2":"0000","time":"2026-12-12T20:14:13+01:00",)"
                          R"("unit":"A","unit2":"Hz","value":null,"value2":0})");
        // Flags come out in this fixed order. The number 2.710 appears as 2.71 in value, while
        // text keeps all three decimals.
        QTest::newRow("power, leading, P+, low battery, record, min")
            << Shared(0x30, 0x27100870, 0xA8, 0xAF)
            << QByteArray(R"({"flags":["MIN","RECORD","P+","lead","low battery"],"link":"up","text":"2.710","text2":"0.870",)"
                          R"("time":"2026-12-12T20:14:13+01:00","unit":"KW","unit2":"PF","value":2.71,"value2":0.87})");
        // A second display holding only a sign gives text2 "-" and value2 null.
        QTest::newRow("lagging, P-: empty second value after a sign")
            << Shared(0x30, 0x01000E00, 0x00, 0x51)
            << QByteArray(R"({"flags":["P-","lag"],"link":"up","text":"10.0","text2":"-","time":"2026-12-12T20:14:13+01:00",)"
                          R"("unit":"KW","unit2":"PF","value":10,"value2":null})");
        // With no second display, text2 is empty and value2 null. Status 0x40 gave -OL in the
        // negative overload row, yet here the text is 0.0 and value is 0.
        QTest::newRow("resistance: no second value, signed zero")
            << Shared(0x02, 0x00000E00, 0x40, 0x01)
            << QByteArray(R"({"flags":[],"link":"up","text":"0.0","text2":"","time":"2026-12-12T20:14:13+01:00",)"
                          R"("unit":"KOhm","unit2":"","value":0,"value2":null})");
    }
    void jsonOfDecodedFrames()
    {
        QFETCH(SharedReading, reading);
        QFETCH(QByteArray, json);
        // Keys in any order: compare as documents (Json() refuses more than one line).
        QCOMPARE(Json(reading), QJsonDocument::fromJson(json).object());
    }

    void jsonBeforeTheFirstReadingAndWithTheLinkDown()
    {
        // A default SharedReading has no time and no value, so both come out as JSON null and link
        // reads down.
        SharedReading none;
        QJsonObject o = Json(none);
        QCOMPARE(o.value("link").toString(), QStringLiteral("down"));
        QVERIFY(o.value("time").isNull());
        QVERIFY(o.value("value").isNull());

        SharedReading lost = Shared(0x20, 0x12340500, 0x00, 0x06);
        lost.linkUp = false;
        o = Json(lost);
        QCOMPARE(o.value("link").toString(), QStringLiteral("down"));
        QCOMPARE(o.value("text").toString(), QStringLiteral("12.34")); // the last reading stays
    }

    void metricsCarryTheReadingOnlyWhileTheLinkIsUp()
    {
        SharedReading s = Shared(0x20, 0x12340500, 0x00, 0x06);
        s.polls = 120;
        s.failedPolls = 7;
        QByteArray text = MetricsText(s);
        // Each match begins and ends with a newline, so it must hold a whole line, and a longer
        // metric name ending in the same text cannot satisfy it.
        QVERIFY(text.contains("\nradozodi_reading{channel=\"main\",unit=\"A\"} 12.34\n"));
        QVERIFY(text.contains("\nradozodi_reading{channel=\"second\",unit=\"Hz\"} 50\n"));
        QVERIFY(text.contains("\nradozodi_link_up 1\n"));
        QVERIFY(text.contains("\nradozodi_polls_total 120\n"));
        QVERIFY(text.contains("\nradozodi_polls_failed_total 7\n"));
        QVERIFY(text.contains("\nradozodi_recording 0\n"));
        // The recorded-records counter appears only while recording.
        QVERIFY(!text.contains("radozodi_recorded_records_total"));
        QVERIFY(text.endsWith('\n'));

        s.recording = true;
        s.records = 17;
        QVERIFY(MetricsText(s).contains("\nradozodi_recorded_records_total 17\n"));

        s.linkUp = false;
        text = MetricsText(s);
        QVERIFY(text.contains("\nradozodi_link_up 0\n"));
        // With the link down the reading samples are dropped, but counters such as polls_total
        // stay.
        QVERIFY(!text.contains("radozodi_reading{"));
        QVERIFY(text.contains("\nradozodi_polls_total 120\n"));

        // An overload is no number: no sample for the main channel, and the overload gauge says why.
        text = MetricsText(Shared(0x20, 0xE0DE0500, 0x00, 0x04));
        QVERIFY(!text.contains("channel=\"main\""));
        QVERIFY(text.contains("\nradozodi_overload 1\n"));
        QVERIFY(text.contains("radozodi_reading{channel=\"second\",unit=\"Hz\"} 50\n"));
    }

    void displayNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<double>("number");
        QTest::newRow("decimal") << "12.34" << true << 12.34;
        QTest::newRow("negative") << "-0.005" << true << -0.005;
        // The display's four zeros read as 0 with or without a sign. OL, a lone sign, empty text
        // and digits mixed with letters give no number.
        QTest::newRow("zero as built") << "0000" << true << 0.0;
        QTest::newRow("signed zero as built") << "-0000" << true << 0.0;
        QTest::newRow("OL") << "OL" << false << 0.0;
        QTest::newRow("-OL") << "-OL" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("lone sign") << "-" << false << 0.0;
        QTest::newRow("letters after digits") << "12A4" << false << 0.0;
    }
    void displayNumbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, isNumber);
        QFETCH(double, number);
        const std::optional<double> n = DisplayNumber(text);
        QCOMPARE(n.has_value(), isNumber);
        if (n)
            QCOMPARE(*n, number);
    }

    void meterNamesAreSafeTopicLevels()
    {
        // Names are lowercased, each of / + # space and . becomes _, and -com with the port number
        // is appended; / + # are the MQTT level separator and wildcards.
        QCOMPARE(MeterName("Bench-PC", 3), QStringLiteral("bench-pc-com3"));
        QCOMPARE(MeterName("a/b+c#d e.lan", 12), QStringLiteral("a_b_c_d_e_lan-com12"));
    }

    void listenAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host"); // empty: refused
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("loopback");
        QTest::newRow("IPv4 loopback") << "127.0.0.1:8419" << "127.0.0.1" << 8419 << true;
        // A bare port, or localhost, listens on 127.0.0.1.
        QTest::newRow("port alone") << "9000" << "127.0.0.1" << 9000 << true;
        QTest::newRow("localhost") << "localhost:80" << "127.0.0.1" << 80 << true;
        // IPv6 needs brackets; ::1:80 without them is refused.
        QTest::newRow("IPv6 loopback") << "[::1]:8419" << "::1" << 8419 << true;
        QTest::newRow("any IPv4") << "0.0.0.0:8419" << "0.0.0.0" << 8419 << false;
        QTest::newRow("LAN address") << "192.168.1.20:80" << "192.168.1.20" << 80 << false;
        QTest::newRow("any IPv6") << "[::]:8419" << "::" << 8419 << false;
        // Host names other than localhost are refused, as are port 65536, a signed port and an
        // empty port.
        QTest::newRow("host name") << "meter-pc:8419" << "" << 0 << false;
        QTest::newRow("port too large") << "127.0.0.1:65536" << "" << 0 << false;
        QTest::newRow("signed port") << "127.0.0.1:+80" << "" << 0 << false;
        QTest::newRow("bare IPv6") << "::1:80" << "" << 0 << false;
        QTest::newRow("no port") << "127.0.0.1:" << "" << 0 << false;
    }
    void listenAddresses()
    {
        QFETCH(QString, text);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(bool, loopback);
        QString error;
        const std::optional<ListenAddress> a = ParseListenAddress(text, &error);
        // An empty host column marks a refused text, and a refused text must also leave an error
        // message.
        QCOMPARE(a.has_value(), !host.isEmpty());
        if (!a) {
            QVERIFY(!error.isEmpty());
            return;
        }
        QCOMPARE(a->host, QHostAddress(host));
        QCOMPARE(int(a->port), port);
        QCOMPARE(IsLoopback(a->host), loopback);
    }

    void tokens_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("token"); // empty: refused
        QTest::newRow("with a line end") << QByteArray("0123456789abcdef\n") << QByteArray("0123456789abcdef");
        // Blanks and line ends around the token are dropped. Inside it they make the token
        // refused, as do two lines.
        QTest::newRow("surrounding blanks") << QByteArray(" \t0123456789abcdefXYZ \r\n\n") << QByteArray("0123456789abcdefXYZ");
        // 15 characters are refused while 16 pass, so 16 is the shortest token these rows accept.
        QTest::newRow("15 characters") << QByteArray("0123456789abcde\n") << QByteArray();
        QTest::newRow("two words") << QByteArray("0123456789 abcdef") << QByteArray();
        QTest::newRow("two lines") << QByteArray("0123456789abcdef\n0123456789abcdef\n") << QByteArray();
        QTest::newRow("empty") << QByteArray("\n") << QByteArray();
    }
    void tokens()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, token);
        QString error;
        const std::optional<QByteArray> t = TokenFromFileContents(file, &error);
        QCOMPARE(t.value_or(QByteArray()), token);
        // The error is set exactly when no token comes back.
        QCOMPARE(error.isEmpty(), !token.isEmpty());
    }

    void bearerHeaders_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("right") << QByteArray("Bearer 0123456789abcdef") << true;
        // Only the scheme ignores case. The token must match byte for byte and in length, so a
        // prefix, an extension and a repeat are all refused.
        QTest::newRow("scheme in any case") << QByteArray("bearer 0123456789abcdef") << true;
        QTest::newRow("wrong last byte") << QByteArray("Bearer 0123456789abcdeF") << false;
        QTest::newRow("prefix of the token") << QByteArray("Bearer 0123456789abcde") << false;
        QTest::newRow("token and more") << QByteArray("Bearer 0123456789abcdef0") << false;
        QTest::newRow("token repeated") << QByteArray("Bearer 0123456789abcdef0123456789abcdef") << false;
        QTest::newRow("basic") << QByteArray("Basic 0123456789abcdef") << false;
        // Bearer with no token, and a missing header, are both refused.
        QTest::newRow("no token") << QByteArray("Bearer ") << false;
        QTest::newRow("missing") << QByteArray() << false;
    }
    void bearerHeaders()
    {
        QFETCH(QByteArray, header);
        QFETCH(bool, accepted);
        QCOMPARE(BearerMatches(header, "0123456789abcdef"), accepted);
    }
};

QTEST_GUILESS_MAIN(TestSharingFormats)
#include "tst_sharingformats.moc"
