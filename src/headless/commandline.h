// The command line of radozodi-panel: without arguments the program opens its windows;
// with --headless it runs one task against the meter without any window or display:
// recording to a data file, reading out the logger, printing and setting the meter's
// parameters, sharing the live reading, and the figures and CSV export of recorded files.
// Parsing is pure, so every argument error is tested without a meter.
#pragma once

#include "sharing/sharingoptions.h"

#include <QString>
#include <QStringList>

#include <optional>

// Exit status of a headless run.
enum class ExitCode {
    Ok = 0,
    Failure = 1,   // the meter refused or broke off an exchange
    Usage = 2,     // a bad argument, or a file to analyse that cannot be read or is no data file
    Port = 3,      // the COM port cannot be opened
    NoMeter = 4,   // nothing answers on the port
    File = 5,      // a file or folder cannot be written (full disk, no permission, ...)
    MeterBusy = 6, // the meter is logging (RECORD): its logger and clock are left alone
    Sharing = 7,   // the sharing cannot start: the listen address is taken, a secret file unreadable
};

enum class Task { Help, Version, Record, Logger, IdCode, SamplingTime, Clock, Stats, Export, Serve };

struct CommandLine {
    Task task = Task::Help;
    int comPort = 1;
    QString path;             // record: the data file; logger: the folder for the data sets
    int interval = 2;         // record: seconds between samples, 1..86400
    qint64 records = 0;       // record: stop after this many records; 0: until stopped
    qint64 duration = 0;      // record: stop after this many seconds; 0: until stopped
    bool overwrite = false;   // record, logger: replace existing files
    std::optional<int> value; // id, sampling: the value to write
    bool setClock = false;    // clock: set the meter's clock to the PC's
    QStringList files;            // stats, export: the data files of one recording, in order
    QString output;               // export: the CSV file
    std::optional<double> above;  // stats: the spells above this value
    std::optional<double> below;  // stats: the spells below this value
    bool json = false;            // stats: one JSON object instead of text
    SharingOptions sharing;   // serve, record: the HTTP listener and the MQTT broker
};

struct ParsedCommandLine {
    std::optional<CommandLine> line; // unset on an error
    QString error;                   // what is wrong, for stderr
};

// Whether these arguments (argv without the program's name) ask for the command line rather
// than the windows: --headless, --help, -h or --version anywhere.
bool WantsCommandLine(const QStringList& args);

// Parses the arguments after the program's name.
ParsedCommandLine ParseCommandLine(const QStringList& args);

// The sharing options of the windowed program (--listen and the rest, as for serve); every
// other argument is left to the windows. An error text, empty when all is well.
QString ParseWindowSharing(const QStringList& args, SharingOptions& options);

// A COM number as "3" or "COM3" (any case), 1..16.
std::optional<int> ParseComPort(const QString& text);

QString HelpText();
