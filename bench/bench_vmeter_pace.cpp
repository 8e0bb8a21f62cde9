// How fast the virtual meter answers over its pty: a poll frame and the demo logger upload,
// unpaced and paced like a 9600-baud line (about 1.04 ms a byte), against that target.
#include "vmeter/demodata.h"
#include "vmeter/ptymeter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Sends one command and returns the milliseconds until `expected` bytes arrived (-1: time-out).
double roundTrip(const QString& device, char command, int expected)
{
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);

    QEventLoop loop;
    int got = 0;
    QSocketNotifier reader(fd, QSocketNotifier::Read);
    QObject::connect(&reader, &QSocketNotifier::activated, [&] {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0)
            got += int(n);
        if (got >= expected)
            loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    QElapsedTimer t;
    t.start();
    if (::write(fd, &command, 1) != 1) {
        ::close(fd);
        return -1;
    }
    loop.exec();
    const double ms = t.nsecsElapsed() / 1e6;
    ::close(fd);
    return got >= expected ? ms : -1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    for (bool pace : {false, true}) {
        vmeter::PtyMeter m;
        m.engine().setDataSets(vmeter::DemoDataSets(QDateTime(QDate(2011, 1, 10), QTime(9, 0))));
        if (!m.start(0, pace)) {
            std::fprintf(stderr, "cannot start the meter: %s\n", qPrintable(m.error()));
            return 1;
        }
        const int upload = int(m.engine().loggerData().size());
        const double poll = roundTrip(m.devicePath(), ' ', 9);
        const double up = roundTrip(m.devicePath(), 'U', upload);
        std::printf("%-8s poll frame (9 bytes): %7.2f ms   upload (%d bytes): %8.2f ms", pace ? "paced" : "at once",
                    poll, upload, up);
        if (pace)
            std::printf("   target %.2f / %.2f ms", 9 * 1.0417, upload * 1.0417);
        std::printf("\n");
        if (poll < 0 || up < 0)
            return 1;
    }
    return 0;
}
