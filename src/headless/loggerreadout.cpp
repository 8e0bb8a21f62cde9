// Bytes handled here: "Y" -> 5 status bytes (through Rs232::StatusQuery); "U" -> the logger
// memory from address 256 to the end address E, E - 256 bytes, collected as they come. A
// transfer that stalls for the answer bound ends with what it got named in the message;
// bytes beyond E - 256 are not part of the memory and are dropped.
//
// Every data set goes to FOLDER/set-N.pwq through the list windows' own writer, as "Save"
// of the list of that set writes it.
#include "app/appstate.h"
#include "headless/meterlink.h"
#include "headless/metertasks.h"
#include "logger/loggerimage.h"
#include "platform/delay.h"
#include "recording/filetransfer.h"
#include "recording/readingsmodel.h"
#include "serial/commands.h"
#include "serial/rs232.h"

#include <QDir>
#include <QElapsedTimer>

namespace {

constexpr double AfterCommand = 0.2;
constexpr double BetweenChecks = 0.05;

QString SetFileName(int number) {
    return QStringLiteral("set-%1.pwq").arg(number);
}

enum class Transfer { Complete, Stalled, Closing, LineDown };

Transfer Upload(MeterSession& s, int length, QByteArray& data) {
    SerialPort& port = s.link.port();
    port.readAll();
    if (!port.write(QByteArray(1, Command::Upload)))
        return Transfer::LineDown;
    if (Delay(AfterCommand) == DelayResult::Closing)
        return Transfer::Closing;
    QElapsedTimer sinceByte;
    sinceByte.start();
    QElapsedTimer sinceProgress;
    while (data.size() < length) {
        const QByteArray got = port.readAll();
        if (!port.isOpen())
            return Transfer::LineDown;
        if (!got.isEmpty()) {
            data += got;
            sinceByte.restart();
            if (s.console.progress && (!sinceProgress.isValid() || sinceProgress.elapsed() >= 200)) {
                s.console.progress(LoggerProgressText(std::min<qint64>(data.size(), length), length));
                sinceProgress.start();
            }
            continue;
        }
        if (sinceByte.elapsed() >= static_cast<qint64>(s.bound * 1000.0))
            return Transfer::Stalled;
        if (Delay(BetweenChecks) == DelayResult::Closing)
            return Transfer::Closing;
    }
    if (s.console.progress)
        s.console.progress(LoggerProgressText(length, length) + QLatin1Char('\n'));
    data.truncate(length);
    return Transfer::Complete;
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

    QByteArray reply;
    const Rs232::Result r = s.rs232.StatusQuery(reply);
    if (r != Rs232::Result::Ok) {
        s.console.err(r == Rs232::Result::Closing ? QStringLiteral("stopped before the meter had answered")
                                                  : s.rs232.message());
        return ExitCode::Failure;
    }
    const LoggerStatus status = *ParseLoggerStatus(reply);
    if (!LoggerEndAddressValid(status.endAddress)) {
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
    QByteArray data;
    switch (Upload(s, length, data)) {
    case Transfer::Complete:
        break;
    case Transfer::Closing:
        s.console.err(
            QStringLiteral("stopped after %1 of %2 bytes; nothing was written").arg(data.size()).arg(length));
        return ExitCode::Failure;
    case Transfer::Stalled:
    case Transfer::LineDown:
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
