// The data file of a running recording: created with its heading line, then one record line
// per sample. Every line goes to the file in one write call as soon as it is made, and the
// file is synced to the disk at most once a second and when it is closed, so that a crash or
// a power loss costs at most the line being written. A write that fails is cut back to the
// end of the last complete line, so the file never ends in half a record.
//
// A recording is split into files of RecordsPerFile records: after the last record of a file
// the caller starts the next continuation file (rec.pwq, rec-1.pwq, rec-2.pwq, ...), each with
// the same heading.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

class RecordingFile {
public:
    RecordingFile() = default;
    ~RecordingFile();
    RecordingFile(const RecordingFile&) = delete;
    RecordingFile& operator=(const RecordingFile&) = delete;

    // Creates (or replaces) the first file of a recording and writes its heading.
    bool create(const QString& path, const QString& unit1, const QString& unit2);

    // Writes "<n><TAB><recordText><CR><LF>".
    bool writeRecord(qint64 n, const QString& recordText);

    // Closes the current file and creates the next continuation file with the same heading.
    bool startContinuation();

    // Syncs a line that was written less than a second after the previous sync.
    bool syncIfDue();

    // Syncs and closes; false when the last sync or the close failed. Closing a closed file
    // does nothing and succeeds.
    bool close();

    bool isOpen() const { return fd_ >= 0; }
    QString fileName() const { return current_; } // the file being written (or last tried)
    int continuation() const { return continuation_; }

    // The system's reason for the last failure, e.g. "No space left on device".
    QString error() const { return error_; }

private:
    bool openFile(const QString& path);
    bool writeLine(const QByteArray& line);
    bool sync();
    bool fail(int err);

    int fd_ = -1;
    QString first_;   // the recording's own file name
    QString current_; // the file now open
    QByteArray heading_;
    int continuation_ = 0;
    qint64 size_ = 0; // bytes of complete lines in the current file
    bool unsynced_ = false;
    QElapsedTimer sinceSync_;
    QString error_;
};
