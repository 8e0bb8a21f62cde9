// The acknowledged exchanges and the serial port against the virtual meter on a real pty:
// round trips, a misbehaving meter, a hang-up, shutdown in the middle, a port held elsewhere.
#include "core/appstate.h"
#include "platform/delay.h"
#include "platform/portmap.h"
#include "platform/serialport.h"
#include "serial/commands.h"
#include "serial/rs232.h"
#include "vmeter/ptymeter.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include "support/privateportmap.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

using vmeter::Fault;

namespace {
// The COM number the virtual meter registers in the port map and SerialPort opens.
constexpr int Com = 3;

// One meter on COM3, the program's port opened on it, and an exchange object with a toolbar.
struct Link {
    // Member order matters: rs is constructed after the port and state it is bound to, and
    // destroyed before them.
    vmeter::PtyMeter meter;
    AppState state;
    SerialPort port;
    Rs232 rs{port, state};
    QWidget toolbar;

    // Starts the meter, attaches the toolbar, sets a 1 s answer bound, then opens the program's
    // port; it returns false if the meter or the port fails.
    bool up()
    {
        if (!meter.start(Com)) {
            qWarning("virtual meter: %s", qPrintable(meter.error()));
            return false;
        }
        rs.setToolbar(&toolbar);
        // The 1 s bound is the one the "within 1 second" messages in meterThatNeverAnswers expect;
        // some tests raise it.
        rs.setAnswerBound(1.0);
        return port.open(Com);
    }
};

// Resolves symlinks, so the port's device, reached through the comN link, compares equal to the
// meter's pty.
QString Canonical(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

// A peer on its own pty that answers every "R" with the ack and nothing else.
class AckOnlyPeer {
public:
    // The notifier is deleted before the descriptor it watches is closed.
    ~AckOnlyPeer()
    {
        delete notifier_;
        if (master_ >= 0)
            ::close(master_);
    }
    // Opens a pty master and unlocks its slave, then points the comN link in the port-map folder
    // at the slave; it returns false at the first step that fails.
    bool start(int comPort)
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            return false;
        const QString dir = PortMapDir();
        QDir().mkpath(dir);
        const QString link = dir + QStringLiteral("/com%1").arg(comPort);
        // A link left over from an earlier run would make QFile::link fail, so it is removed
        // first.
        QFile::remove(link);
        if (!QFile::link(QString::fromLocal8Bit(::ptsname(master_)), link))
            return false;
        notifier_ = new QSocketNotifier(master_, QSocketNotifier::Read);
        QObject::connect(notifier_, &QSocketNotifier::activated, [this] {
            char buf[64];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            // Every Read command in the chunk gets one Ack; every other byte is ignored, and a
            // read that returns nothing or fails skips the loop.
            for (ssize_t i = 0; i < n; ++i)
                if (buf[i] == Command::Read) {
                    const char ack = char(Ack);
                    if (::write(master_, &ack, 1) != 1)
                        qWarning("ack-only peer: write failed");
                }
        });
        return true;
    }

private:
    int master_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};
} // namespace

class TestRs232 : public QObject {
    Q_OBJECT

    PrivatePortMap map_;

private slots:
    void initTestCase()
    {
        QVERIFY(map_.isValid());
    }
    // Shutdown is cleared before and after every test, because shutdownEndsExchangeAtOnce begins
    // one and any later exchange would otherwise end as Closing.
    void init() { ResetShutdown(); }
    void cleanup() { ResetShutdown(); }

    void opensThroughPortMapAndRoundTrips()
    {
        Link l;
        QVERIFY(l.up());
        QCOMPARE(Canonical(l.port.device()), Canonical(l.meter.devicePath()));

        bool disabledDuring = false;
        // The timer fires 100 ms into the exchange, which keeps the event loop running while it
        // waits, and records whether the toolbar was disabled at that moment.
        QTimer::singleShot(100, [&] { disabledDuring = !l.toolbar.isEnabled(); });
        QCOMPARE(l.rs.WriteExchange(AddrIdCode, 245), Rs232::Result::Ok);
        QVERIFY(disabledDuring);
        QVERIFY(l.toolbar.isEnabled());
        QCOMPARE(l.meter.engine().parameter(AddrIdCode), 245);

        l.meter.engine().setParameter(AddrSamplingTime, 60);
        QCOMPARE(l.rs.ReadExchange(AddrIdCode), Rs232::Result::Ok);
        QCOMPARE(l.state.MeterReply, 245);
        QCOMPARE(l.rs.ReadExchange(AddrSamplingTime), Rs232::Result::Ok);
        QCOMPARE(l.state.MeterReply, 60);
        QVERIFY(l.toolbar.isEnabled());
        // Two reads and one write, each sent only once: no command was repeated.
        QCOMPARE(l.meter.engine().count('R'), 2);
        QCOMPARE(l.meter.engine().count('W'), 1);
    }

    void staleByteIsNotTheAck()
    {
        Link l;
        QVERIFY(l.up());
        // Leave a lone 0xBB in the receive buffer: the answer to a read of a parameter that holds 0xBB.
        l.meter.engine().setParameter(AddrIdCode, Ack);
        l.meter.engine().setParameter(AddrSamplingTime, 30);
        // Reads AddrIdCode by hand: the command byte, then discarding its one-byte ack, then the
        // address, whose answer is left unread.
        QVERIFY(l.port.write(QByteArray(1, Command::Read)));
        QTRY_COMPARE(l.port.bytesWaiting(), 1);
        l.port.readAll();
        QVERIFY(l.port.write(QByteArray(1, char(AddrIdCode))));
        QTRY_COMPARE(l.port.bytesWaiting(), 1);

        // The meter ignores the next "R": taken for the ack, the stale byte would send the
        // address to a meter that expects a command, and the read would fail. A silent line is
        // waited on for a while before "R" goes again, so the exchange gets its full bound.
        l.meter.engine().setFault(Fault::Silent, 1);
        l.rs.setAnswerBound(5.0);
        QCOMPARE(l.rs.ReadExchange(AddrSamplingTime), Rs232::Result::Ok);
        QCOMPARE(l.state.MeterReply, 30);
        // Three R commands: the one sent by hand, the one the meter ignored, and the one sent
        // again.
        QCOMPARE(l.meter.engine().count('R'), 3);
    }

    void doubleAckIsNotAnAck()
    {
        Link l;
        QVERIFY(l.up());
        l.meter.engine().setFault(Fault::DoubleAck, 1);
        // The first W is answered with two acks, which does not count as an ack, so W is sent
        // again and the value still lands.
        QCOMPARE(l.rs.WriteExchange(AddrIdCode, 77), Rs232::Result::Ok);
        QCOMPARE(l.meter.engine().count('W'), 2);
        QCOMPARE(l.meter.engine().parameter(AddrIdCode), 77);
    }

    void statusQueryRepeatsUntilFiveBytes()
    {
        Link l;
        QVERIFY(l.up());
        l.meter.engine().setFault(Fault::WrongStatusLen, 2);
        QByteArray reply;
        QCOMPARE(l.rs.StatusQuery(reply), Rs232::Result::Ok);
        QCOMPARE(reply.size(), StatusReplySize);
        // Two replies of the wrong length, then a good one, make three Y queries.
        QCOMPARE(l.meter.engine().count('Y'), 3);
        // The end address is big-endian in bytes 1 and 2: bytes 0x01 and 0x05 give 1 * 256 + 5 =
        // 261.
        const int end = std::uint8_t(reply.at(1)) * 256 + std::uint8_t(reply.at(2));
        QCOMPARE(end, l.meter.engine().endAddress());
        QVERIFY(l.toolbar.isEnabled());
    }

    void meterThatNeverAnswers_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("read, wrong ack") << "R" << int(Fault::NoAck)
                                         << "did not acknowledge the read command (R) within 1 second";
        QTest::newRow("write, double ack") << "W" << int(Fault::DoubleAck)
                                           << "did not acknowledge the write command (W) within 1 second";
        QTest::newRow("write, silent") << "W" << int(Fault::Silent)
                                       << "did not acknowledge the write command (W) within 1 second";
        QTest::newRow("status, 4 bytes") << "Y" << int(Fault::WrongStatusLen)
                                         << "did not answer the status query (Y) within 1 second";
    }
    void meterThatNeverAnswers()
    {
        QFETCH(QString, exchange);
        QFETCH(int, fault);
        QFETCH(QString, message);
        Link l;
        QVERIFY(l.up());
        l.meter.engine().setParameter(AddrIdCode, 9);
        // Unlike the faults set with a count elsewhere, this one is set without one.
        l.meter.engine().setFault(Fault(fault));
        QByteArray reply;
        const Rs232::Result r = exchange == "R"   ? l.rs.ReadExchange(AddrIdCode)
                                : exchange == "W" ? l.rs.WriteExchange(AddrIdCode, 1)
                                                  : l.rs.StatusQuery(reply);
        QCOMPARE(r, Rs232::Result::NoAnswer);
        QVERIFY2(l.rs.message().contains(message), qPrintable(l.rs.message()));
        QVERIFY(l.rs.message().contains("switched on"));
        QVERIFY(l.toolbar.isEnabled());
        // NoAnswer leaves the port open, unlike PortLost.
        QVERIFY(l.port.isOpen());
        QVERIFY(reply.isEmpty());
        // The failed command must not be followed by the address or value, so the parameter keeps
        // the 9 set above.
        QCOMPARE(l.meter.engine().parameter(AddrIdCode), 9); // no address or value went out
        QCOMPARE(l.state.MeterReply, 0);
    }

    void readWithoutValueIsNoAnswer()
    {
        // A peer that acknowledges "R" but never sends the value: no byte is invented.
        AckOnlyPeer peer;
        QVERIFY(peer.start(5));
        AppState state;
        // Preset to 42 to show that a failed read leaves the reply untouched.
        state.MeterReply = 42;
        SerialPort port;
        QVERIFY(port.open(5));
        QWidget toolbar;
        Rs232 rs(port, state);
        rs.setToolbar(&toolbar);
        QCOMPARE(rs.ReadExchange(AddrIdCode), Rs232::Result::NoAnswer);
        QVERIFY2(rs.message().contains("sent no value"), qPrintable(rs.message()));
        QCOMPARE(state.MeterReply, 42);
        QVERIFY(toolbar.isEnabled());
    }

    void hangUpMidExchange()
    {
        Link l;
        QVERIFY(l.up());
        QSignalSpy lost(&l.port, &SerialPort::lost);
        l.meter.engine().setFault(Fault::NoAck);
        // With a 30 s bound and a meter that never acks, only the hang-up at 300 ms can end the
        // read.
        l.rs.setAnswerBound(30);
        QTimer::singleShot(300, [&] { l.meter.stop(); });
        QCOMPARE(l.rs.ReadExchange(AddrIdCode), Rs232::Result::PortLost);
        QVERIFY(!l.port.isOpen());
        QVERIFY(!l.port.failureReason().isEmpty());
        QVERIFY(l.rs.message().contains(l.port.failureReason()));
        QVERIFY(l.toolbar.isEnabled());
        // Delay runs the event loop for 0.2 s; the lost count checked next must stay at 1.
        QCOMPARE(Delay(0.2), DelayResult::Done); // a closed port raises no further errors
        QCOMPARE(lost.count(), 1);

        // The meter comes back on the same COM number: the next open finds it.
        QVERIFY(l.meter.start(Com));
        l.meter.engine().setFault(Fault::None);
        l.meter.engine().setParameter(AddrIdCode, 5);
        QVERIFY(l.port.open(Com));
        QCOMPARE(l.rs.ReadExchange(AddrIdCode), Rs232::Result::Ok);
        QCOMPARE(l.state.MeterReply, 5);
        QCOMPARE(lost.count(), 1);
    }

    void closedPortIsPortLost()
    {
        Link l;
        QVERIFY(l.up());
        l.port.close();
        QByteArray reply;
        // With the port closed, each of the three exchanges is PortLost, and none of them sends a
        // byte, as the empty received() below shows.
        QCOMPARE(l.rs.ReadExchange(AddrIdCode), Rs232::Result::PortLost);
        QCOMPARE(l.rs.WriteExchange(AddrIdCode, 1), Rs232::Result::PortLost);
        QCOMPARE(l.rs.StatusQuery(reply), Rs232::Result::PortLost);
        QVERIFY(!l.rs.message().isEmpty());
        QVERIFY(l.toolbar.isEnabled());
        QCOMPARE(l.meter.engine().received(), QByteArray());
    }

    void shutdownEndsExchangeAtOnce_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<int>("afterMs");
        QTest::newRow("read, waiting for the ack") << "R" << 300;
        QTest::newRow("read, after the value") << "R" << 550;
        QTest::newRow("write, waiting for the ack") << "W" << 300;
        QTest::newRow("status") << "Y" << 300;
    }
    void shutdownEndsExchangeAtOnce()
    {
        QFETCH(QString, exchange);
        QFETCH(int, afterMs);
        Link l;
        QVERIFY(l.up());
        // A 600 s bound: only the shutdown can end these exchanges.
        l.rs.setAnswerBound(600); // only the shutdown can end these
        // At 300 ms a fault keeps the exchange waiting; in the 550 ms row there is no fault, and
        // the read is still running after the meter's value has arrived.
        if (afterMs == 300)
            l.meter.engine().setFault(exchange == "Y" ? Fault::WrongStatusLen : Fault::NoAck);
        QTimer::singleShot(afterMs, [] { BeginShutdown(); });
        QByteArray reply;
        const Rs232::Result r = exchange == "R"   ? l.rs.ReadExchange(AddrIdCode)
                                : exchange == "W" ? l.rs.WriteExchange(AddrIdCode, 1)
                                                  : l.rs.StatusQuery(reply);
        QCOMPARE(r, Rs232::Result::Closing);
        QVERIFY(!l.toolbar.isEnabled()); // untouched: its window may be on its way out
        // Nothing more goes to the meter.
        const QByteArray sent = l.meter.engine().received();
        // Cleared so that Delay(0.3) runs its full time and returns Done, giving any late byte
        // time to reach the meter.
        ResetShutdown();
        QCOMPARE(Delay(0.3), DelayResult::Done);
        QCOMPARE(l.meter.engine().received(), sent);
    }

    void openFailures()
    {
        // A COM number whose map entry points nowhere.
        const QString dir = PortMapDir();
        QVERIFY(QDir().mkpath(dir));
        // The map entry points into the test's own runtime folder at a file that does not exist.
        QVERIFY(QFile::link(map_.runtime.path() + "/unplugged", dir + "/com7"));
        SerialPort port;
        QVERIFY(!port.open(7));
        QCOMPARE(port.failureReason(), QString("COM 7 is not connected to a device"));
        QVERIFY(port.failureHint().contains(dir));
        QVERIFY(!port.isOpen());
    }

    void portHeldByAnotherProgram()
    {
        vmeter::PtyMeter meter;
        QVERIFY(meter.start(Com));
        QProcess holder;
        // The holder is this same test binary started in --hold mode; the test waits until it
        // prints "held", meaning it has the device open.
        holder.start(QCoreApplication::applicationFilePath(), {"--hold", meter.devicePath()});
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += holder.readAllStandardOutput()).contains("held"), 10000);

        SerialPort port;
        QVERIFY(!port.open(Com));
        QVERIFY2(port.failureReason().contains("locking"), qPrintable(port.failureReason()));
        QVERIFY(port.failureHint().contains("Close"));

        holder.closeWriteChannel(); // the holder lets go when its input ends
        QTRY_COMPARE_WITH_TIMEOUT(holder.state(), QProcess::NotRunning, 10000);
        // Once the holder has exited, the same open succeeds.
        QVERIFY(port.open(Com));
    }
};

// Run as "--hold <device>", the binary is the other program that holds the port until its
// standard input closes.
int main(int argc, char* argv[])
{
    // The --hold mode: it opens the device, prints "held", then reads standard input until it
    // ends, and exits with 2 if the open fails.
    if (argc == 3 && std::strcmp(argv[1], "--hold") == 0) {
        QCoreApplication app(argc, argv);
        QSerialPort held(QString::fromLocal8Bit(argv[2]));
        if (!held.open(QIODevice::ReadWrite)) {
            std::fprintf(stderr, "%s\n", qPrintable(held.errorString()));
            return 2;
        }
        std::puts("held");
        std::fflush(stdout);
        std::string line;
        while (std::getline(std::cin, line)) {
        }
        return 0;
    }
    // A QApplication rather than a QCoreApplication, because Link and readWithoutValueIsNoAnswer
    // create a QWidget.
    QApplication app(argc, argv);
    TestRs232 test;
    // With a hand-written main in place of QTEST_MAIN, this macro records the source path that
    // QTest otherwise gets from QTEST_MAIN.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_rs232.moc"
