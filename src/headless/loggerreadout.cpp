// The logger's read-out: "Y" and "U" through the same exchanges as the Memory window's
// download (loggertransfer.h). A transfer that ends early writes nothing and says how far it
// got.
//
// Every data set goes to FOLDER/set-N.pwq through the list windows' own writer, as "Save"
// of the list of that set writes it.
#include "core/appstate.h"
#include "headless/meterlink.h"
#include "headless/metertasks.h"
#include "logger/loggerimage.h"
#include "logger/loggertransfer.h"
#include "recording/filetransfer.h"
#include "recording/readingsmodel.h"
#include "serial/rs232.h"

#include <QDir>

namespace {

QString SetFileName(int number) {
    return QStringLiteral("set-%1.pwq").arg(number);
}

} // namespace

ExitCode ReadOutLogger(MeterSession& s) {
    const QDir folder(s.line.path);
    if (!QDir().mkpath(folder.absolutePath())) {
        s.console.err(QStringLiteral("the folder \"%1\" cannot be made").arg(s.line.path));
        return ExitCode::File;
    }

    // Set files of an earlier read-out are not replaced unasked; this is known before a
    // transfer that can take half a minute.
    const QStringList earlier = folder.entryList({QStringLiteral("set-*.pwq")}, QDir::Files);
    if (!s.line.overwrite && !earlier.isEmpty()) {
        s.console.err(QStringLiteral("\"%1\" holds set files already (%2); give --overwrite to replace them")
                          .arg(s.line.path, earlier.first()));
        return ExitCode::File;
    }

    LoggerStatus status;
    const Rs232::Result r = QueryLoggerStatus(s.rs232, status);
    if (r != Rs232::Result::Ok) {
        s.console.err(r == Rs232::Result::Closing ? QStringLiteral("stopped before the meter had answered")
                                                  : s.rs232.message());
        return ExitCode::Failure;
    }
    if (LoggerStatusRefused(status)) {
        s.console.err(QStringLiteral("the meter reports the end address %1, outside its memory")
                          .arg(status.endAddress));
        return ExitCode::Failure;
    }
    const int length = LoggerUploadLength(status);
    if (length == 0) {
        s.console.err(QStringLiteral("No Data in Memory"));
        return ExitCode::Ok;
    }

    s.console.err(QStringLiteral("reading %1 bytes of logger memory from COM%2 (%3 free)")
                      .arg(length)
                      .arg(s.line.comPort)
                      .arg(LoggerFreeText(status.endAddress)));
    LoggerTransferHooks hooks;
    hooks.idleBoundSeconds = s.bound;
    hooks.progressEveryMs = 200;
    if (s.console.progress)
        hooks.progress = [&s](qint64 received, qint64 total) {
            // The last line of progress ends the line, so that what follows starts on its own.
            s.console.progress(LoggerProgressText(received, total) +
                               (received >= total ? QStringLiteral("\n") : QString()));
        };
    const LoggerTransfer t = TransferLogger(s.link.port(), length, hooks);
    const QByteArray& data = t.data;
    switch (t.end) {
    case LoggerTransfer::End::Complete:
        break;
    case LoggerTransfer::End::Closing:
    case LoggerTransfer::End::Cancelled:
        s.console.err(
            QStringLiteral("stopped after %1 of %2 bytes; nothing was written").arg(data.size()).arg(length));
        return ExitCode::Failure;
    case LoggerTransfer::End::Unsent:
    case LoggerTransfer::End::Stalled:
    case LoggerTransfer::End::LineDown:
        s.console.err(QStringLiteral("the meter stopped sending after %1 of %2 bytes; nothing was written")
                          .arg(data.size())
                          .arg(length));
        return ExitCode::Failure;
    }

    const QByteArray image = MakeLoggerImage(data);
    Reading reading = s.state.CurrentReading;
    const QList<LoggerSetRow> sets = SplitLoggerImage(image, reading);
    if (sets.isEmpty()) {
        s.console.err(QStringLiteral("the logger memory holds no data set"));
        return ExitCode::Ok;
    }
    for (const LoggerSetRow& set : sets) {
        const LoggerSetList list = ReadLoggerSet(image, set.number, reading);
        if (!list.ok) {
            s.console.err(QStringLiteral("data set %1 is skipped: %2").arg(set.number).arg(list.error));
            continue;
        }
        ReadingsModel grid;
        grid.setHeading({QStringLiteral("No.s"), QStringLiteral("Date Time"), list.unit1, list.unit2});
        grid.appendRows(list.rows);
        const QString path = folder.filePath(SetFileName(set.number));
        QString error;
        if (!SaveGrid(grid, path, &error)) {
            s.console.err(QStringLiteral("\"%1\" cannot be written: %2").arg(path, error));
            return ExitCode::File;
        }
        s.console.out(QStringLiteral("%1\t%2\t%3").arg(path, set.start, list.summary));
    }
    return ExitCode::Ok;
}
