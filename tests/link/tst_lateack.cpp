// The exchanges that carry parameters ("W" of the ID code and the sampling time, "D" of the
// clock) against a meter that acknowledges late: the meter must end up with exactly the bytes
// meant for it. Such a meter takes every byte after its command as a parameter, so a command
// sent again before the late acknowledgement would be written into it.
#include "core/appstate.h"
#include "logger/clockbytes.h"
#include "logger/clockexchange.h"
#include "platform/clock.h"
#include "platform/delay.h"
#include "platform/serialport.h"
#include "serial/commands.h"
#include "serial/confirmedwrite.h"
#include "serial/rs232.h"
#include "support/privateportmap.h"
#include "vmeter/ptymeter.h"

#include <QtTest>

using vmeter::Fault;

namespace {
constexpr int Com = 3;
constexpr int IdCode = 43;      // the ID code written
constexpr int SamplingTime = 10; // the sampling time written

// The meter's whole parameter table: a byte meant for one address must not land in another.
QList<int> Parameters(const vmeter::Engine& e)
{
    QList<int> table;
    for (int a = 0; a < 256; ++a)
        table << e.parameter(a);
    return table;
}
} // namespace

class TestLateAck : public QObject {
    Q_OBJECT

    PrivatePortMap map_;

private slots:
    void initTestCase() { QVERIFY(map_.isValid()); }
    void init() { ResetShutdown(); }

    // The ID code is written and read back (toolbar "ID", id --set); the sampling time is
    // written alone (sampling panel, Memory window, sampling --set); the clock is set by "D"
    // and six bytes (Time Set, the clock dialog and clock --set share this exchange).
    void exactBytes_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<int>("lateMs"); // 0: a prompt meter
        for (const char* exchange : {"ID code", "sampling time", "clock"})
            for (int late : {0, 300, 900})
                QTest::addRow("%s, ack %d ms late", exchange, late) << QString(exchange) << late;
    }
    void exactBytes()
    {
        QFETCH(QString, exchange);
        QFETCH(int, lateMs);
        vmeter::PtyMeter meter;
        QVERIFY2(meter.start(Com), qPrintable(meter.error()));
        vmeter::Engine& engine = meter.engine();
        if (lateMs > 0) {
            engine.setFault(Fault::LateAck);
            engine.setFaultDelay(lateMs);
        }
        AppState state;
        SerialPort port;
        QVERIFY(port.open(Com));
        Rs232 rs232(port, state); // the program's own bound of 5 s
        FixedClock pc(QDateTime(QDate(2011, 1, 10), QTime(14, 5, 23)));
        engine.setClock(QDateTime(QDate(2009, 12, 31), QTime(23, 59, 59)), meter.nowMs());

        QList<int> expected = Parameters(engine);
        QByteArray sent;
        if (exchange == "ID code") {
            bool kept = false;
            QCOMPARE(WriteConfirmed(rs232, state, AddrIdCode, IdCode, 5000, &kept), Rs232::Result::Ok);
            QVERIFY(kept);
            expected[AddrIdCode] = IdCode;
            sent = QByteArray("W\xF5") + char(IdCode) + "R\xF5";
        } else if (exchange == "sampling time") {
            QCOMPARE(rs232.WriteExchange(AddrSamplingTime, SamplingTime), Rs232::Result::Ok);
            expected[AddrSamplingTime] = SamplingTime;
            sent = QByteArray("W\xF3") + char(SamplingTime);
        } else {
            const ClockExchange set = SetMeterClock(port, pc);
            QCOMPARE(set.result, Rs232::Result::Ok);
            QCOMPARE(set.bytes, QByteArray::fromHex("110110140523"));
            sent = "D" + set.bytes;
            QVERIFY(qAbs(engine.clock(meter.nowMs()).secsTo(pc.now())) <= 1);
        }
        QCOMPARE(engine.received(), sent);
        QCOMPARE(Parameters(engine), expected);
    }
};

QTEST_MAIN(TestLateAck)
#include "tst_lateack.moc"
