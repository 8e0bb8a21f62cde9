// The virtual meter on a real pty, reached as the program reaches it: through the comN link
// in the port-map folder, with plain POSIX calls. Covers answers, the program's close and
// reopen, a pulled line (stop) and a re-plugged one (start again).
#include "vmeter/demodata.h"
#include "vmeter/ptymeter.h"

#include <QFileInfo>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using vmeter::PtyMeter;

namespace {

// One open of the COM port, raw and non-blocking; closes itself.
class Line {
public:
    explicit Line(const QString& path)
    {
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios tio{};
        if (fd_ >= 0 && ::tcgetattr(fd_, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(fd_, TCSANOW, &tio);
        }
    }
    ~Line()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool isOpen() const { return fd_ >= 0; }
    bool send(const QByteArray& b) { return ::write(fd_, b.constData(), b.size()) == b.size(); }

    // Everything waiting now; sets hungUp when the other end has gone.
    QByteArray take()
    {
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n > 0) {
                got_.append(buf, n);
                continue;
            }
            if (n == 0 || errno == EIO)
                hungUp_ = true;
            break;
        }
        return got_;
    }
    bool hungUp()
    {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP))
            hungUp_ = true;
        take();
        return hungUp_;
    }
    void clear() { got_.clear(); }

private:
    int fd_ = -1;
    QByteArray got_;
    bool hungUp_ = false;
};

const QByteArray kFrame = QByteArray::fromHex("022012340500000603");

// A meter on comPort showing 12.34 A at 50.0 Hz.
bool startMeter(PtyMeter& m, int comPort, bool pace = false)
{
    m.engine().setReading(vmeter::MakeReading(0x20, 1234, 2, 500, 1));
    return m.start(comPort, pace);
}

} // namespace

class TestPtyMeter : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        dir_.reset(new QTemporaryDir);
        QVERIFY(dir_->isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir_->path()));
    }

    void registersComLinkAndAnswersPoll_data()
    {
        QTest::addColumn<bool>("pace");
        QTest::newRow("at once") << false;
        QTest::newRow("9600 baud") << true;
    }
    void registersComLinkAndAnswersPoll()
    {
        QFETCH(bool, pace);
        PtyMeter m;
        QVERIFY2(startMeter(m, 3, pace), qPrintable(m.error()));
        const QString link = dir_->path() + "/radozodi/ports/com3";
        QCOMPARE(m.linkPath(), link);
        QCOMPARE(QFileInfo(link).symLinkTarget(), m.devicePath());

        Line line(link);
        QVERIFY(line.isOpen());
        QVERIFY(line.send(" "));
        QTRY_COMPARE_WITH_TIMEOUT(line.take(), kFrame, 3000);
        QCOMPARE(m.engine().count(' '), 1);
    }

    // 32512 bytes are far more than the pty buffers: the meter must wait for room, not drop.
    void fullUploadArrivesWhole()
    {
        PtyMeter m;
        QVERIFY(startMeter(m, 3));
        m.engine().setDataSets(vmeter::FullDataSets(QDateTime(QDate(2011, 1, 10), QTime(9, 0))));
        Line line(m.linkPath());
        QVERIFY(line.send("U"));
        QTRY_VERIFY_WITH_TIMEOUT(line.take().size() >= 32512, 10000);
        QCOMPARE(line.take(), m.engine().loggerData());
    }

    void programMayCloseAndReopen()
    {
        PtyMeter m;
        QVERIFY(startMeter(m, 3));
        {
            Line first(m.linkPath());
            QVERIFY(first.send(" "));
            QTRY_COMPARE(first.take(), kFrame);
        }
        Line again(m.linkPath());
        QVERIFY(!again.hungUp());
        QVERIFY(again.send(" "));
        QTRY_COMPARE(again.take(), kFrame);
    }

    void stopHangsUpAndRestartRelinks()
    {
        PtyMeter m;
        QVERIFY(startMeter(m, 3));
        const QString link = m.linkPath();
        Line line(link);
        QVERIFY(line.isOpen());

        m.stop();
        QVERIFY(!m.running());
        QVERIFY(line.hungUp());
        QVERIFY(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink());

        QVERIFY(startMeter(m, 3));
        QCOMPARE(QFileInfo(link).symLinkTarget(), m.devicePath());
        Line replugged(link);
        QVERIFY(replugged.send(" "));
        QTRY_COMPARE(replugged.take(), kFrame);
    }

    // A test may pull the line from a slot while the meter is still in its read handler.
    void stopFromBytesReceivedSlot()
    {
        PtyMeter m;
        QVERIFY(startMeter(m, 3));
        Line line(m.linkPath());
        connect(&m, &PtyMeter::bytesReceived, &m, [&m] { m.stop(); });
        QVERIFY(line.send(" "));
        QTRY_VERIFY(!m.running());
        QTRY_VERIFY(line.hungUp());
    }

    void staleLinkIsReplaced()
    {
        const QString ports = dir_->path() + "/radozodi/ports";
        QVERIFY(QDir().mkpath(ports));
        QVERIFY(QFile::link("/dev/pts/does-not-exist", ports + "/com5"));
        PtyMeter m;
        QVERIFY(startMeter(m, 5));
        QCOMPARE(QFileInfo(ports + "/com5").symLinkTarget(), m.devicePath());
        m.stop();
        QVERIFY(!QFileInfo(ports + "/com5").isSymLink());
    }

    void noLinkForComZero()
    {
        PtyMeter m;
        QVERIFY(startMeter(m, 0));
        QVERIFY(m.linkPath().isEmpty());
        QVERIFY(!QFileInfo::exists(dir_->path() + "/radozodi/ports/com0"));
        Line line(m.devicePath());
        QVERIFY(line.send(" "));
        QTRY_COMPARE(line.take(), kFrame);
    }

    // The program's way in: QSerialPort on the comN link at 9600,n,8,1. A pulled line shows
    // as an error of the open port; after re-plugging, a fresh open talks again.
    void serialPortThroughTheLink()
    {
        PtyMeter m;
        QVERIFY(startMeter(m, 3));
        QSerialPort port(m.linkPath());
        port.setBaudRate(9600);
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
        QVERIFY(port.write(" ") == 1);
        QTRY_VERIFY(port.bytesAvailable() >= 9);
        QCOMPARE(port.readAll(), kFrame);

        QSignalSpy errors(&port, &QSerialPort::errorOccurred);
        m.stop();
        QTRY_VERIFY(!errors.isEmpty());
        port.close(); // as the program does on the first error, before the storm

        QVERIFY(startMeter(m, 3));
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
        QVERIFY(port.write("Y") == 1);
        QTRY_VERIFY(port.bytesAvailable() >= 5);
        QCOMPARE(port.readAll(), QByteArray::fromHex("0001000500"));
    }

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

QTEST_GUILESS_MAIN(TestPtyMeter)
#include "tst_ptymeter.moc"
