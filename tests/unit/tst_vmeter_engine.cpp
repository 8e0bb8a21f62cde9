// The virtual meter's engine answers byte for byte as the meter does: the poll frame,
// acknowledged parameter reads and writes, logger status and upload, the clock, its faults.
#include "vmeter/demodata.h"
#include "vmeter/engine.h"
#include "vmeter/options.h"

#include <QtTest>

using vmeter::Engine;
using vmeter::Fault;
using vmeter::LiveReading;

namespace {

// Turns a hex literal into raw bytes, so expected answers can be written as the meter's bytes.
QByteArray hex(const char* h)
{
    return QByteArray::fromHex(h);
}

// Dereferences the parsed reading without a check, so only 14-digit strings that ParseReading
// accepts may be passed here.
LiveReading reading(const char* h14)
{
    return *vmeter::ParseReading(QString::fromLatin1(h14));
}

// 2011-01-10 14:05:23, which the engine writes as the BCD bytes 11 01 10 14 05 23 in set headers
// and clock answers.
const QDateTime kStart(QDate(2011, 1, 10), QTime(14, 5, 23));

} // namespace

class TestVmeterEngine : public QObject {
    Q_OBJECT

private slots:
    // A poll frame is 0x02, the 7-byte record, then 0x03. In the logging row, the status byte 00
    // becomes 20 because currentReading ORs the record bit in while logging is on.
    void pollAnswersTheReadingFrame_data()
    {
        QTest::addColumn<QString>("reading");
        QTest::addColumn<bool>("logging");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("current") << "20123405000006" << false << hex("022012340500000603");
        QTest::newRow("overload, negative") << "40e0de0000c001" << false << hex("0240e0de0000c00103");
        QTest::newRow("logging sets record bit") << "20123405000006" << true
                                                 << hex("022012340500200603");
    }
    void pollAnswersTheReadingFrame()
    {
        QFETCH(QString, reading);
        QFETCH(bool, logging);
        QFETCH(QByteArray, frame);
        Engine e;
        e.setReading(*vmeter::ParseReading(reading));
        e.setLogging(logging, 0);
        QCOMPARE(e.feed(" ", 0), frame);
        // Both spaces are answered at the same time, so send merges the two frames into one
        // waiting piece and takeDue returns them together.
        QCOMPARE(e.feed("  ", 0), frame + frame); // two polls, two frames
    }

    // The script step is nowMs / holdMs taken modulo the script length. At 499 ms that is 0, the
    // first reading. At 500 ms it is 1, the second. At 1000 ms it is 2 % 2 = 0, the first again.
    void scriptAdvancesWithTime()
    {
        Engine e;
        e.setScript({reading("20000100000000"), reading("20000200000000")}, 500);
        QCOMPARE(e.feed(" ", 499).mid(1, 7), hex("20000100000000"));
        QCOMPARE(e.feed(" ", 500).mid(1, 7), hex("20000200000000"));
        QCOMPARE(e.feed(" ", 1000).mid(1, 7), hex("20000100000000")); // round and round
        e.setReading(reading("40230400000005"));                      // cancels the script
        QCOMPARE(e.feed(" ", 500).mid(1, 7), hex("40230400000005"));
    }

    // Checks the demo lap itself: function is current (0x20) or voltage (0x40), and bits 2..3 of
    // scale hold the second value's decimals code 1. Some readings carry the HOLD bit 0x04. At 0
    // ms the engine plays step 0 without the record bit.
    void demoScriptReadsLikeAClamp()
    {
        Engine e;
        e.setDemoScript();
        const std::vector<LiveReading> lap = vmeter::DemoReadings();
        bool voltage = false, hold = false;
        for (const LiveReading& r : lap) {
            QVERIFY(r.function == 0x20 || r.function == 0x40);
            QCOMPARE(r.scale >> 2 & 3, 1); // frequency with one decimal
            voltage |= r.function == 0x40;
            hold |= (r.status & 0x04) != 0;
        }
        QVERIFY(voltage);
        QVERIFY(hold);
        QCOMPARE(e.feed(" ", 0), lap.front().frame());
    }

    // "R" addr -> Ack, value; "W" addr value -> Ack only; split across feeds as the
    // program sends them, 0.02 s apart.
    void parameterReadAndWrite_data()
    {
        // The R rows answer ack then the parameter byte; the constructor sets 243 to 5 and 245 to
        // 1. In the fourth row the first "R" after "W" f3 is the value 0x52, and only the second
        // "R" is a command.
        QTest::addColumn<QByteArrayList>("sent");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("default sampling time") << QByteArrayList{"R", hex("f3")} << hex("bb05");
        QTest::newRow("default ID code") << QByteArrayList{"R", hex("f5")} << hex("bb01");
        QTest::newRow("write then read ID")
            << QByteArrayList{"W", hex("f5"), hex("2a"), "R", hex("f5")} << hex("bbbb2a");
        QTest::newRow("write value that looks like a command")
            << QByteArrayList{"W", hex("f3"), "R", "R", hex("f3")} << hex("bbbb52");
        QTest::newRow("all in one feed") << QByteArrayList{"W\xf3\x0aR\xf3"} << hex("bbbb0a");
    }
    // All feeds happen at 0 ms, so each answer is due at once and the answers simply concatenate.
    void parameterReadAndWrite()
    {
        QFETCH(QByteArrayList, sent);
        QFETCH(QByteArray, answer);
        Engine e;
        QByteArray got;
        for (const QByteArray& b : sent)
            got += e.feed(b, 0);
        QCOMPARE(got, answer);
    }

    // The status is: data flag, end address high and low byte, sampling time, 0. One record ends
    // at 256 + 11 + 7 = 274 = 0x0112. The demo has 4 headers and 46 records, 44 + 322 = 366, so it
    // ends at 622 = 0x026E. Full ends at 32768 = 0x8000.
    void statusAndUpload_data()
    {
        QTest::addColumn<int>("sets"); // 0 empty, 1 one set of one record, 3 demo, 4 full
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<int>("uploadLength");
        QTest::newRow("empty") << 0 << hex("0001000500") << 0;
        QTest::newRow("one record") << 1 << hex("0101120500") << 18;
        QTest::newRow("demo") << 3 << hex("01026E0500") << 366;
        QTest::newRow("full") << 4 << hex("0180000500") << 32512;
    }
    void statusAndUpload()
    {
        QFETCH(int, sets);
        QFETCH(QByteArray, status);
        QFETCH(int, uploadLength);
        Engine e;
        if (sets == 1)
            e.setDataSets({{kStart, 3, {reading("20123405000006")}}});
        else if (sets == 3)
            e.setDataSets(vmeter::DemoDataSets(kStart));
        else if (sets == 4)
            e.setDataSets(vmeter::FullDataSets(kStart));
        // Without a fault, "U" returns the logger memory as it stands, and the end address counts
        // from data start 256.
        QCOMPARE(e.feed("Y", 0), status);
        const QByteArray up = e.feed("U", 0);
        QCOMPARE(up.size(), uploadLength);
        QCOMPARE(up, e.loggerData());
        QCOMPARE(e.endAddress(), 256 + uploadLength);
    }

    // Each set is the marker 00 55 aa 00, six BCD clock bytes, and one interval byte (3 = 03, 200
    // = c8), then its 7-byte records. The second set starts an hour later, at 15:05:23.
    void loggerLayoutOfDataSets()
    {
        Engine e;
        e.setDataSets({{kStart, 3, {reading("20123405000006"), reading("20123505010006")}},
                       {kStart.addSecs(3600), 200, {reading("30271008700003")}}});
        const QByteArray expected = hex("0055aa00" "110110140523" "03"
                                        "20123405000006" "20123505010006"
                                        "0055aa00" "110110150523" "c8"
                                        "30271008700003");
        QCOMPARE(e.loggerData(), expected);
    }

    // FullDataSets fills exactly 11 + 4643 * 7 = 32512 bytes. The extra record fails the
    // record-fits check, and the extra set fails the header-plus-one-record check. Turning logging
    // on then finds no room and only marks the logger full, so tick adds nothing.
    void loggerNeverGrowsPastTheMemory()
    {
        Engine e;
        std::vector<vmeter::DataSet> sets = vmeter::FullDataSets(kStart);
        sets.front().records.push_back(reading("20000100000000")); // one record too many
        sets.push_back({kStart, 3, {reading("20000100000000")}});  // a set without room
        e.setDataSets(sets);
        QCOMPARE(e.endAddress(), 32768);
        e.setLogging(true, 0); // full: no new set
        e.tick(60000);
        QCOMPARE(e.endAddress(), 32768);
    }

    // Trace: logging starts at 1000 ms with interval 4, so the header time is 14:05:24 and the
    // first record is at 1000. tick(9000) adds records at 5000 and 9000, and tick(13500) adds
    // 13000. setLogging(false) ticks first and adds 17000, for 5 records. The "W" at 9500 changes
    // parameter 243 to 10 but not the running set's interval. The end address is 256 + 11 + 35 =
    // 302 = 0x012E.
    void loggingAppendsASetWithRecords()
    {
        Engine e;
        e.setClock(kStart, 0);
        e.feed(QByteArray("W\xf3") + char(4), 0); // sampling time 4 s
        e.setReading(reading("20123405000006"));
        e.setLogging(true, 1000);
        e.tick(1000 + 8000); // two more records due
        e.feed("W\xf3\x0a", 9500); // a new sampling time waits for the next set
        e.tick(1000 + 12500);
        e.setLogging(false, 20000); // takes the record due at 17 s first
        e.tick(60000);
        const QByteArray rec = hex("20123405002006"); // record bit in the status
        QCOMPARE(e.loggerData(), hex("0055aa00" "110110140524" "04") + rec.repeated(5));
        QCOMPARE(e.feed("Y", 60000), hex("01012e0a00"));
    }

    // "runs on": 14:05:23 plus 61.5 s is 14:06:24.5; clockBytes drops the milliseconds. Nibble 0xa
    // makes fromBcd return -1, and Feb 30 is an invalid QDate; both leave the clock at 1999-01-01
    // 00:00:00, read as year 99.
    void clockRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("set");
        QTest::addColumn<qint64>("laterMs");
        QTest::addColumn<QByteArray>("read");
        QTest::newRow("as set") << hex("110110140523") << qint64(0) << hex("110110140523");
        QTest::newRow("runs on") << hex("110110140523") << qint64(61500) << hex("110110140624");
        QTest::newRow("year carry") << hex("091231235959") << qint64(1000) << hex("100101000000");
        // Not BCD / no such date: the meter keeps its time.
        QTest::newRow("hex digit") << hex("1a0110140523") << qint64(0) << hex("990101000000");
        QTest::newRow("Feb 30") << hex("110230140523") << qint64(0) << hex("990101000000");
    }
    void clockRoundTrip()
    {
        QFETCH(QByteArray, set);
        QFETCH(qint64, laterMs);
        QFETCH(QByteArray, read);
        Engine e;
        // The clock base is tied to 100 ms, so reading at 100 + laterMs gives the set time plus
        // laterMs.
        e.setClock(QDateTime(QDate(1999, 1, 1), QTime(0, 0)), 100);
        // "D" is acknowledged and switches the engine to collecting six clock bytes.
        QCOMPARE(e.feed("D", 100), hex("bb"));
        // Clock bytes gather in pendingClock_ until six have arrived, and nothing is answered for
        // them.
        QCOMPARE(e.feed(set.left(2), 100), QByteArray()); // clock bytes may come in pieces
        QCOMPARE(e.feed(set.mid(2), 100), QByteArray());
        QCOMPARE(e.feed("C", 100 + laterMs), read);
    }

    // Each fault bends the answers it concerns for its count, then the meter is well again.
    void faults_data()
    {
        // The "no ack" and "double ack" rows leave the engine expecting a command, so the
        // following f5 is no known command and is ignored. A poll never concerns an upload fault,
        // so faultApplies leaves that fault's count untouched.
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QByteArray>("faulty");
        QTest::addColumn<QByteArray>("healthy");
        const QByteArray frame = hex("022012340500000603");
        QTest::newRow("silent") << Fault::Silent << QByteArray(" ") << QByteArray() << frame;
        QTest::newRow("short") << Fault::ShortFrame << QByteArray(" ") << frame.left(8) << frame;
        QTest::newRow("long") << Fault::LongFrame << QByteArray(" ") << frame + '\x03' << frame;
        QTest::newRow("marks") << Fault::BadMarks << QByteArray(" ")
                               << hex("032012340500000602") << frame;
        QTest::newRow("stale") << Fault::StaleByte << QByteArray("Y") << hex("e50001000500")
                               << hex("0001000500");
        QTest::newRow("no ack, data not taken")
            << Fault::NoAck << QByteArray("R\xf5") << hex("00") << hex("bb01");
        QTest::newRow("double ack") << Fault::DoubleAck << QByteArray("R\xf5") << hex("bbbb")
                                    << hex("bb01");
        QTest::newRow("status length") << Fault::WrongStatusLen << QByteArray("Y")
                                       << hex("00010005") << hex("0001000500");
        QTest::newRow("poll untouched by upload fault")
            << Fault::TruncatedUpload << QByteArray(" ") << frame << frame;
    }
    void faults()
    {
        QFETCH(Fault, fault);
        QFETCH(QByteArray, sent);
        QFETCH(QByteArray, faulty);
        QFETCH(QByteArray, healthy);
        Engine e;
        e.setReading(reading("20123405000006"));
        // With count 2, each concerned answer spends one; when the count reaches 0 the fault
        // returns to None.
        e.setFault(fault, 2);
        QCOMPARE(e.feed(sent, 0), faulty);
        // The second of the two faulty answers. In rows where the fault never applies, it equals
        // the healthy one.
        QCOMPARE(e.feed(sent, 0), faulty == healthy ? healthy : faulty);
        QCOMPARE(e.feed(sent, 0), healthy);
        QCOMPARE(e.feed(sent, 0), healthy);
    }

    // Answers that come late wait in the engine until their time, and later answers queue
    // behind them. A late meter takes the bytes after its command as parameters at once.
    void lateAnswers_data()
    {
        // With LateAck the expected state is set at once, so in "WW f5" the second "W" (0x57) is
        // the address and f5 the value. A read value sent at 0 ms is moved to 900 ms behind the
        // pending ack and merged with it. SplitClock sends the first three clock bytes now and the
        // rest after the delay, leaving parameter 245 at its default 1.
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QByteArray>("atOnce");
        QTest::addColumn<QByteArray>("afterDelay");
        QTest::addColumn<int>("address"); // a parameter the bytes changed, and its value
        QTest::addColumn<int>("value");
        QTest::newRow("late ack, write taken") << Fault::LateAck << QByteArray("W\xf5\x2b") << QByteArray()
                                               << hex("bb") << 0xF5 << 0x2B;
        QTest::newRow("late ack, a second W is the address")
            << Fault::LateAck << QByteArray("WW\xf5") << QByteArray() << hex("bb") << 0x57 << 0xF5;
        QTest::newRow("late ack, the value queues behind it")
            << Fault::LateAck << QByteArray("R\xf5") << QByteArray() << hex("bb01") << 0xF5 << 1;
        QTest::newRow("split clock") << Fault::SplitClock << QByteArray("C") << hex("110110") << hex("140523")
                                     << 0xF5 << 1;
    }
    void lateAnswers()
    {
        QFETCH(Fault, fault);
        QFETCH(QByteArray, sent);
        QFETCH(QByteArray, atOnce);
        QFETCH(QByteArray, afterDelay);
        QFETCH(int, address);
        QFETCH(int, value);
        Engine e;
        e.setClock(kStart, 0);
        e.setFault(fault);
        e.setFaultDelay(900);
        // feed only returns what takeDue finds due at 0 ms; delayed pieces stay queued.
        QCOMPARE(e.feed(sent, 0), atOnce);
        QCOMPARE(e.nextDueMs(), 900);
        QCOMPARE(e.takeDue(899), QByteArray());
        QCOMPARE(e.takeDue(900), afterDelay);
        QCOMPARE(e.nextDueMs(), -1);
        QCOMPARE(e.parameter(address), value);
    }

    // "No data", yet a "U" streams the whole memory at 960 bytes a second.
    void emptyStatusStream()
    {
        // The faulty status claims no data with end address 0x8000. The "U" then schedules 16-byte
        // chunks, each due at (end offset) * 10000 / 9600 ms. By 1000 ms that is 60 chunks = 960
        // bytes. The last chunk is due at 32512 * 10000 / 9600, which is 33866 in integer
        // division, so 33867 takes the rest.
        Engine e;
        e.setDataSets(vmeter::FullDataSets(kStart));
        e.setFault(Fault::EmptyStatusStream);
        QCOMPARE(e.feed("Y", 0), hex("0080000500"));
        QCOMPARE(e.feed("U", 0), QByteArray());
        QCOMPARE(e.takeDue(1000).size(), 960);
        const QByteArray rest = e.takeDue(33867);
        QCOMPARE(rest.size(), 32512 - 960);
        QCOMPARE(e.nextDueMs(), -1);
        QCOMPARE(rest.right(64), e.loggerData().right(64));
        // Streaming clears its flag, so a later "U" gets the plain memory in one answer.
        QCOMPARE(e.feed("U", 40000), e.loggerData()); // only a "U" after that status streams
    }

    void uploadFaults()
    {
        Engine e;
        e.setDataSets(vmeter::DemoDataSets(kStart));
        const QByteArray memory = e.loggerData();
        // With count 1, only one upload is cut to half, 366 / 2 = 183 bytes. OversizedUpload is
        // set without a count, and both later uploads get 16 extra 0xFF bytes.
        e.setFault(Fault::TruncatedUpload, 1);
        QCOMPARE(e.feed("U", 0), memory.left(memory.size() / 2));
        e.setFault(Fault::OversizedUpload); // for good
        for (int i = 0; i < 2; ++i)
            QCOMPARE(e.feed("U", 0), memory + QByteArray(16, char(0xFF)));
        QCOMPARE(e.feed("Y", 0), hex("01026E0500")); // the status reply is not concerned
    }

    void otherBytesAreIgnoredButCounted()
    {
        Engine e;
        // None of these bytes is a command, so nothing is answered or counted, but all of them are
        // kept in received().
        QCOMPARE(e.feed(hex("000aff0d") + "xyz", 0), QByteArray());
        e.feed("  Y", 0);
        // After "W" and the address, the space is taken as the value byte, so it sets parameter
        // 245 to 0x20 and is not counted as a poll.
        e.feed("W\xf5 ", 0); // an ID code of 0x20 is no poll
        QCOMPARE(e.count(' '), 2);
        QCOMPARE(e.count('Y'), 1);
        QCOMPARE(e.count('W'), 1);
        QCOMPARE(e.received(), hex("000aff0d") + "xyz  YW\xf5 ");
        QCOMPARE(e.parameter(245), 0x20);
    }

    void commandLineValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("count");
        // These rows expect -1 as the count when the text gives none. A count of 0, a non-number,
        // an unknown name or a second colon are all rejected.
        QTest::newRow("name") << "no-ack" << true << Fault::NoAck << -1;
        QTest::newRow("name:count") << "short-frame:3" << true << Fault::ShortFrame << 3;
        QTest::newRow("count 0") << "silent:0" << false << Fault::None << 0;
        QTest::newRow("bad count") << "silent:x" << false << Fault::None << 0;
        QTest::newRow("unknown") << "hiccup" << false << Fault::None << 0;
        QTest::newRow("two colons") << "silent:1:2" << false << Fault::None << 0;
        QTest::newRow("late ack") << "late-ack" << true << Fault::LateAck << -1;
        QTest::newRow("split clock") << "split-clock:2" << true << Fault::SplitClock << 2;
        QTest::newRow("empty status stream") << "empty-status-stream" << true << Fault::EmptyStatusStream << -1;
    }
    void commandLineValues()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(Fault, fault);
        QFETCH(int, count);
        const auto f = vmeter::ParseFault(text);
        QCOMPARE(f.has_value(), valid);
        if (valid) {
            QCOMPARE(f->fault, fault);
            QCOMPARE(f->count, count);
        }
        QVERIFY(vmeter::ParseReading("20123405000006"));
        // Rejects 13 and 15 digits, a non-hex digit, and a leading sign.
        for (const char* bad : {"2012340500000", "201234050000060", "2012340500000g", "+0123405000006"})
            QVERIFY2(!vmeter::ParseReading(QString::fromLatin1(bad)), bad);
    }
};

// Runs the tests on a core application without a GUI.
QTEST_GUILESS_MAIN(TestVmeterEngine)
#include "tst_vmeter_engine.moc"
