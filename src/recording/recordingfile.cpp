#include "recording/recordingfile.h"

#include "recording/datafile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr qint64 SyncSpacingMs = 1000;
}

RecordingFile::~RecordingFile() {
    close();
}

bool RecordingFile::create(const QString& path, const QString& unit1, const QString& unit2) {
    close();
    first_ = path;
    heading_ = HeadingLine(unit1, unit2);
    continuation_ = 0;
    error_.clear();
    return openFile(path);
}

bool RecordingFile::startContinuation() {
    if (fd_ < 0)
        return false;
    if (!close())
        return false;
    ++continuation_;
    return openFile(ContinuationFileName(first_, continuation_));
}

bool RecordingFile::openFile(const QString& path) {
    current_ = path;
    size_ = 0;
    unsynced_ = false;
    const QByteArray native = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return fail(errno);
    fd_ = fd;
    if (!writeLine(heading_)) {
        const QString reason = error_;
        close();
        error_ = reason;
        return false;
    }
    return true;
}

bool RecordingFile::writeRecord(qint64 n, const QString& recordText) {
    if (fd_ < 0) {
        error_ = QStringLiteral("The file is not open");
        return false;
    }
    return writeLine(RecordLine(n, recordText));
}

// One write call for the whole line as a rule; a short write (a disk just filling up) is
// continued, and a line that cannot be finished is cut off again so that the file ends after
// the last complete line.
bool RecordingFile::writeLine(const QByteArray& line) {
    const char* data = line.constData();
    qint64 left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, data, size_t(left));
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            const int err = n < 0 ? errno : ENOSPC; // a device that takes nothing is full
            if (::ftruncate(fd_, size_) == 0)       // fails on devices, which keep nothing anyway
                ::lseek(fd_, size_, SEEK_SET);
            return fail(err);
        }
        data += n;
        left -= n;
    }
    size_ += line.size();
    unsynced_ = true;
    if (!sinceSync_.isValid() || sinceSync_.elapsed() >= SyncSpacingMs)
        return sync();
    return true;
}

bool RecordingFile::syncIfDue() {
    if (fd_ < 0 || !unsynced_)
        return true;
    if (sinceSync_.isValid() && sinceSync_.elapsed() < SyncSpacingMs)
        return true;
    return sync();
}

bool RecordingFile::sync() {
    sinceSync_.start();
    unsynced_ = false;
    int r;
    do {
        r = ::fdatasync(fd_);
    } while (r < 0 && errno == EINTR);
    // A device or pipe that cannot be synced keeps nothing to lose: not a failure.
    if (r < 0 && errno != EINVAL && errno != EROFS)
        return fail(errno);
    return true;
}

bool RecordingFile::close() {
    if (fd_ < 0)
        return true;
    bool ok = !unsynced_ || sync(); // sync() notes its own reason
    if (::close(fd_) < 0 && errno != EINTR && ok)
        ok = fail(errno);
    fd_ = -1;
    return ok;
}

bool RecordingFile::fail(int err) {
    error_ = QString::fromLocal8Bit(std::strerror(err));
    return false;
}
