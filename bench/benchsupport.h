// What the benchmarks that run the virtual meter beside the program share: measuring CPU
// time, and starting the meter as a separate process on the benchmark's private port map.
#pragma once

#include "platform/delay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <sys/resource.h>

#include <cstdio>

// CPU seconds (user and system) this process has used.
inline double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU seconds another running process has used, -1 once it is gone: /proc/<pid>/schedstat
// counts them in nanoseconds (the clock ticks of /proc/<pid>/stat are too coarse for a process
// that wakes briefly).
inline double CpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    return stat.readAll().split(' ').value(0).toDouble() / 1e9;
}

// Starts radozodi-vmeter (built beside the benchmarks) as COM`com` with the extra arguments,
// and waits up to 5 s for its link in the port map under `runtime` (the XDG_RUNTIME_DIR the
// benchmark set). False, with the reason on stderr, when it does not come up.
inline bool StartVirtualMeter(QProcess& meter, const QString& runtime, int com, const QStringList& args = {})
{
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/../radozodi-vmeter");
    if (!QFileInfo::exists(path)) {
        std::fprintf(stderr, "virtual meter not found at %s\n", qPrintable(path));
        return false;
    }
    meter.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    meter.start(path, QStringList{QStringLiteral("--com"), QString::number(com)} + args);
    const QString link = runtime + QStringLiteral("/radozodi/ports/com%1").arg(com);
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(link) && waited.elapsed() < 5000)
        Delay(0.05);
    if (!QFileInfo::exists(link)) {
        std::fprintf(stderr, "the virtual meter did not register COM%d\n", com);
        return false;
    }
    return true;
}
