/*
 * Turns the program's arguments into a CommandLine for the tasks without windows. ParseCommandLine
 * takes the sharing options out of the list first, lets --help and --version win over everything,
 * then walks the rest once, sorting each argument into a plain flag, an option with a value
 * (inline after "=" or as the next argument), the task word, or a positional argument. After the
 * walk it refuses options that do not go with the chosen task and checks how many positionals the
 * task needs. Every error comes back as a ParsedCommandLine holding no command line and a message.
 * WantsCommandLine tells beforehand whether the arguments ask for this path at all.
 */
#include "headless/commandline.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

// The highest COM number and the longest sampling interval in seconds, as the error messages and
// help text state them.
constexpr int MaxCom = 16;
constexpr int MaxInterval = 86400;

std::optional<qint64> WholeNumber(const QString& text, qint64 low, qint64 high) {
    // Digits only, with no sign or spaces, 1 to 12 of them, so toLongLong cannot overflow and
    // every value stays below 10^12. "007" gives 7, while "+3", "-1" and "" fail. The large upper
    // bounds passed for --records and --duration therefore lie beyond anything the pattern lets
    // through.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,12}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    const qint64 n = text.toLongLong();
    // Both bounds are inclusive: with low 1, "0" is refused.
    if (n < low || n > high)
        return std::nullopt;
    return n;
}

struct Command {
    const char* name;
    Task task;
};
// The words accepted as a task after --headless. Any other word there is an unknown-task error.
constexpr Command Commands[] = {
    {"record", Task::Record},         {"logger", Task::Logger}, {"id", Task::IdCode},
    {"sampling", Task::SamplingTime}, {"clock", Task::Clock},   {"serve", Task::Serve},
    {"stats", Task::Stats},           {"export", Task::Export},
};

// A limit for the spells: a decimal number with "." whatever the locale.
std::optional<double> Limit(const QString& text) {
    // An optional sign, then digits with an optional point and fraction, or a point followed by
    // digits, then an optional exponent. "1.", ".5" and "-2e3" pass; "1,5", "e5" and "." fail.
    static const QRegularExpression number(QStringLiteral("^[-+]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][-+]?[0-9]+)?$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = text.toDouble(&ok);
    // A text such as "1e999" matches the pattern but does not fit a double; the ok flag and the
    // finiteness check together refuse it.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

ParsedCommandLine Error(const QString& text) {
    // No command line, and the message for the user.
    return {std::nullopt, text};
}

} // namespace

std::optional<int> ParseComPort(const QString& text) {
    QString digits = text;
    // The "com" prefix is matched in any case, so "COM3", "com3" and "3" all give 3. "COM" alone
    // leaves "" and fails, and "COM0" and "COM17" fall outside 1 to 16.
    if (digits.startsWith(QLatin1String("com"), Qt::CaseInsensitive))
        digits = digits.mid(3);
    const auto n = WholeNumber(digits, 1, MaxCom);
    if (!n)
        return std::nullopt;
    return static_cast<int>(*n);
}

bool WantsCommandLine(const QStringList& args) {
    // Any one of the four flags, anywhere on the line, sends the program down the command-line
    // path.
    for (const QString& a : args)
        if (a == QLatin1String("--headless") || a == QLatin1String("--help") || a == QLatin1String("-h") ||
            a == QLatin1String("--version"))
            return true;
    return false;
}

QString ParseWindowSharing(const QStringList& args, SharingOptions& options) {
    // TakeSharingOptions works on a copy, so whatever it does to the list stays here; only its
    // error text is returned.
    QStringList rest = args;
    return TakeSharingOptions(rest, options);
}

ParsedCommandLine ParseCommandLine(const QStringList& allArgs) {
    CommandLine line;
    QStringList args = allArgs;
    // The sharing options are taken out before the walk below. Their error is held until help and
    // version have had their chance.
    const QString sharingError = TakeSharingOptions(args, line.sharing);
    bool headless = false;
    bool taskGiven = false;
    QStringList positional;

    // The options that take a value, and the tasks they belong to.
    enum class Opt { Com, Interval, Records, Duration, Set, Above, Below };
    struct ValueOption {
        const char* name;
        Opt opt;
    };
    static constexpr ValueOption valueOptions[] = {
        {"--com", Opt::Com},           {"--interval", Opt::Interval}, {"--records", Opt::Records},
        {"--duration", Opt::Duration}, {"--set", Opt::Set},           {"--above", Opt::Above},
        {"--below", Opt::Below},
    };
    // Every option given is recorded here for the task checks after the loop. A repeated option is
    // recorded again, and its last value wins.
    QList<Opt> seen;
    bool setFlag = false;

    // Help and version win over anything else on the line, mistakes included.
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h")))
        return {CommandLine{}, QString()};
    if (args.contains(QLatin1String("--version"))) {
        CommandLine v;
        v.task = Task::Version;
        return {v, QString()};
    }

    if (!sharingError.isEmpty())
        return Error(sharingError);

    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--headless")) {
            headless = true;
            continue;
        }
        if (a == QLatin1String("--overwrite")) {
            line.overwrite = true;
            continue;
        }
        if (a == QLatin1String("--json")) {
            line.json = true;
            continue;
        }
        if (a.startsWith(QLatin1String("--"))) {
            QString name = a;
            QString value;
            bool inlineValue = false;
            // "--com=3" splits at the first "=" into "--com" and "3". "--com=" gives an empty
            // value, which the option's own check then refuses.
            if (const qsizetype eq = a.indexOf(QLatin1Char('=')); eq > 0) {
                name = a.left(eq);
                value = a.mid(eq + 1);
                inlineValue = true;
            }
            const ValueOption* found = nullptr;
            // Names match exactly: "--comx" is an unknown option.
            for (const ValueOption& o : valueOptions)
                if (name == QLatin1String(o.name))
                    found = &o;
            if (!found)
                return Error(QStringLiteral("unknown option \"%1\"").arg(a));
            if (!inlineValue) {
                // --set alone is the clock's "set it to the PC's time". A limit may be negative.
                const bool nextIsValue =
                    i + 1 < args.size() && !args.at(i + 1).startsWith(QLatin1String("--"));
                // For "--headless clock --set 5" the task is already Clock, so --set is a flag and
                // "5" becomes a positional, refused as an unexpected argument. For "--headless
                // --set 5 clock" the 5 is taken as the value, and the Clock case refuses it.
                if (found->opt == Opt::Set && (!nextIsValue || line.task == Task::Clock)) {
                    setFlag = true;
                    seen << Opt::Set;
                    continue;
                }
                if (!nextIsValue)
                    return Error(QStringLiteral("%1 needs a value").arg(name));
                // The value argument is consumed, so the walk skips it.
                value = args.at(++i);
            }
            seen << found->opt;
            switch (found->opt) {
            case Opt::Com: {
                const auto com = ParseComPort(value);
                if (!com)
                    return Error(
                        QStringLiteral("--com takes a COM number from 1 to 16 (3 or COM3), not \"%1\"")
                            .arg(value));
                line.comPort = *com;
                break;
            }
            case Opt::Interval: {
                const auto s = WholeNumber(value, 1, MaxInterval);
                if (!s)
                    return Error(QStringLiteral("--interval takes whole seconds from 1 to 86400, not \"%1\"")
                                     .arg(value));
                line.interval = static_cast<int>(*s);
                break;
            }
            case Opt::Records: {
                const auto n = WholeNumber(value, 1, std::numeric_limits<qint64>::max() / 2);
                if (!n)
                    return Error(QStringLiteral("--records takes a number of records from 1 up, not \"%1\"")
                                     .arg(value));
                line.records = *n;
                break;
            }
            case Opt::Duration: {
                const auto n = WholeNumber(value, 1, std::numeric_limits<qint64>::max() / 2000);
                if (!n)
                    return Error(
                        QStringLiteral("--duration takes whole seconds from 1 up, not \"%1\"").arg(value));
                line.duration = *n;
                break;
            }
            case Opt::Set: {
                const auto n = WholeNumber(value, 0, 255);
                if (!n)
                    return Error(QStringLiteral("--set takes a number from 0 to 255, not \"%1\"").arg(value));
                line.value = static_cast<int>(*n);
                break;
            }
            case Opt::Above:
            case Opt::Below: {
                const auto v = Limit(value);
                if (!v)
                    return Error(QStringLiteral("%1 takes a number with \".\" as the decimal point, not \"%2\"")
                                     .arg(name, value));
                (found->opt == Opt::Above ? line.above : line.below) = *v;
                break;
            }
            }
            continue;
        }
        // A single-dash word is an unknown option; a lone "-" is kept as an argument.
        if (a.startsWith(QLatin1Char('-')) && a.size() > 1)
            return Error(QStringLiteral("unknown option \"%1\"").arg(a));
        // The task word is the first plain word after --headless. In "stats --headless f.pwq",
        // "stats" becomes a positional and "f.pwq" an unknown task.
        if (!taskGiven && headless) {
            bool known = false;
            for (const Command& c : Commands)
                if (a == QLatin1String(c.name)) {
                    line.task = c.task;
                    known = true;
                }
            if (!known)
                return Error(QStringLiteral("unknown task \"%1\"; the tasks are record, logger, id, sampling, "
                                            "clock, serve, stats and export")
                                 .arg(a));
            taskGiven = true;
            continue;
        }
        positional << a;
    }

    if (!headless)
        return Error(QStringLiteral("the tasks without windows need --headless first"));
    if (!taskGiven)
        return Error(
            QStringLiteral("--headless needs a task: record, logger, id, sampling, clock, serve, stats or export"));
    // The sharing options go only with serve and record; a token file on its own counts as given.
    const bool shares = line.task == Task::Serve || line.task == Task::Record;
    if (!shares && (line.sharing.any() || !line.sharing.tokenFile.isEmpty()))
        return Error(QStringLiteral("the sharing options go with serve and record only"));
    // serve without a listen address listens on the local host at DefaultHttpPort.
    if (line.task == Task::Serve && !line.sharing.listen)
        line.sharing.listen = ListenAddress{QHostAddress(QHostAddress::LocalHost), DefaultHttpPort};

    // Options that do not belong to the task are mistakes, not something to ignore.
    auto refuse = [&](Opt o, const char* name) -> std::optional<ParsedCommandLine> {
        if (seen.contains(o))
            return Error(QStringLiteral("%1 does not go with this task").arg(QLatin1String(name)));
        return std::nullopt;
    };
    const bool record = line.task == Task::Record;
    // --interval, --records and --duration go with record only.
    if (!record) {
        for (auto [o, n] : {std::pair{Opt::Interval, "--interval"}, std::pair{Opt::Records, "--records"},
                            std::pair{Opt::Duration, "--duration"}})
            if (auto e = refuse(o, n))
                return *e;
    }
    const bool analysis = line.task == Task::Stats || line.task == Task::Export;
    // --overwrite goes only with the tasks that write files: record, logger and export.
    if ((record || line.task == Task::Logger || line.task == Task::Export) == false && line.overwrite)
        return Error(QStringLiteral("--overwrite does not go with this task"));
    // --set is refused here for record, logger, stats and export, and for serve in the switch
    // below; id, sampling and clock keep it.
    if (record || line.task == Task::Logger || analysis)
        if (auto e = refuse(Opt::Set, "--set"))
            return *e;
    if (analysis)
        if (auto e = refuse(Opt::Com, "--com"))
            return *e;
    // --above, --below and --json go with stats only.
    if (line.task != Task::Stats) {
        for (auto [o, n] : {std::pair{Opt::Above, "--above"}, std::pair{Opt::Below, "--below"}})
            if (auto e = refuse(o, n))
                return *e;
        if (line.json)
            return Error(QStringLiteral("--json does not go with this task"));
    }

    switch (line.task) {
    case Task::Record:
    case Task::Logger:
        // record takes exactly one data file and logger exactly one folder.
        if (positional.size() != 1)
            return Error(record ? QStringLiteral("record needs exactly one data file name")
                                : QStringLiteral("logger needs exactly one folder"));
        line.path = positional.first();
        break;
    case Task::IdCode:
    case Task::SamplingTime:
        if (!positional.isEmpty())
            return Error(QStringLiteral("unexpected argument \"%1\"").arg(positional.first()));
        // id and sampling need a number after --set; a bare --set is refused.
        if (setFlag && !line.value)
            return Error(QStringLiteral("--set needs a value"));
        // WholeNumber allowed 0 to 255, but a sampling time must be at least 3: "sampling --set 2"
        // is refused here.
        if (line.task == Task::SamplingTime && line.value && (*line.value < 3 || *line.value > 255))
            return Error(QStringLiteral("the sampling time takes 3 to 255 seconds, not %1").arg(*line.value));
        break;
    case Task::Serve:
        if (!positional.isEmpty())
            return Error(QStringLiteral("unexpected argument \"%1\"").arg(positional.first()));
        // serve escaped the --set check above, so it is refused here.
        if (seen.contains(Opt::Set))
            return Error(QStringLiteral("--set does not go with this task"));
        break;
    case Task::Clock:
        if (!positional.isEmpty())
            return Error(QStringLiteral("unexpected argument \"%1\"").arg(positional.first()));
        if (line.value)
            return Error(QStringLiteral("clock --set takes no value: it sets the meter to the PC's clock"));
        // For clock, --set is only ever a flag: it asks to set the meter's clock to the PC's.
        line.setClock = setFlag;
        break;
    case Task::Stats:
        if (positional.isEmpty())
            return Error(QStringLiteral("stats needs one or more data files"));
        line.files = positional;
        break;
    case Task::Export:
        // The last positional is the output and the rest are inputs: "export a.pwq b.pwq out.csv"
        // reads a.pwq and b.pwq and writes out.csv.
        if (positional.size() < 2)
            return Error(QStringLiteral("export needs one or more data files and then the CSV file to write"));
        line.output = positional.takeLast();
        line.files = positional;
        break;
    case Task::Help:
    case Task::Version:
        break;
    }
    return {line, QString()};
}

QString HelpText() {
    // The usage text is joined around SharingHelpText(), whose section sits between the tasks and
    // the options for every task.
    return QStringLiteral(
        "Usage:\n"
        "  radozodi-panel                 open the windows\n"
        "  radozodi-panel --headless TASK [options]\n"
        "                                 run one task without any window or display\n"
        "\n"
        "Tasks:\n"
        "  record FILE    record the meter's reading into the data file FILE (.pwq): a heading,\n"
        "                 then one line per sample, each on the disk as soon as it is taken.\n"
        "                 Every 86400 records it goes on in FILE-1, FILE-2, ... (the \"-n\"\n"
        "                 before the name's first \".\"). It ends with Ctrl+C or SIGTERM, when\n"
        "                 the meter's function changes, or after --records or --duration.\n"
        "                 A meter that stops answering is waited for; recording goes on when\n"
        "                 it answers again.\n"
        "      --interval S   seconds between samples, 1 to 86400 (default 2)\n"
        "      --records N    stop after N records\n"
        "      --duration S   stop after S seconds\n"
        "      --overwrite    replace FILE if it exists (otherwise an existing FILE is an error)\n"
        "  logger FOLDER  read the meter's whole logger memory and write each data set to\n"
        "                 FOLDER/set-N.pwq as the memory window's list saves it\n"
        "      --overwrite    replace set files that exist\n"
        "  id             print the meter's ID code\n"
        "      --set N        write the ID code N (0 to 255), then read it back\n"
        "  sampling       print the sampling time of the meter's logger, in seconds\n"
        "      --set S        write the sampling time S (3 to 255)\n"
        "  clock          print the meter's clock (yy/mm/dd hh:mm:ss)\n"
        "      --set          set the meter's clock to the PC's clock\n"
        "  serve          poll the meter as the main window does and share every reading over\n"
        "                 HTTP (and MQTT with --mqtt) until Ctrl+C or SIGTERM; a meter that\n"
        "                 stops answering shows as link down and is waited for\n"
        "  stats FILE...  print the figures of a data file, or of a recording and its\n"
        "                 continuation files given in order: records, start and end, per value\n"
        "                 count, minimum, maximum and mean, the energy of a kW or kVA file, and\n"
        "                 the gaps (spacings over 3 x the median). Times are the PC's local time\n"
        "                 with its offset; records after a step back at the end of summer time\n"
        "                 take the later offset.\n"
        "      --above X      also list the spells above X (\"OL\" counts as above)\n"
        "      --below Y      also list the spells below Y (\"-OL\" counts as below)\n"
        "      --json         print one JSON object\n"
        "  export FILE... OUT.csv\n"
        "                 write the records as CSV: number, local time with offset, the two\n"
        "                 values (\".\" decimal point), and texts such as OL in a last column\n"
        "      --overwrite    replace OUT.csv if it exists\n"
        "\n")
        + SharingHelpText() + QStringLiteral(
        "\n"
        "Options for every task:\n"
        "  --com N        the meter's COM number, 1 to 16, as 3 or COM3 (default 1);\n"
        "                 not for stats and export, which read files only\n"
        "  -h, --help     show this text\n"
        "  --version      show the program's version\n"
        "\n"
        "Options may stand before or after the file names.\n"
        "Values go to standard output, messages to standard error.\n"
        "Exit status: 0 done; 1 the meter broke off an exchange; 2 a bad argument, or a\n"
        "file to analyse that cannot be read or is not a data file;\n"
        "3 the COM port cannot be opened; 4 no meter answers; 5 a file cannot be written;\n"
        "6 the meter is logging (RECORD), so its logger and clock are left alone; 7 the sharing\n"
        "cannot start (the listen address is taken, a token or password file cannot be read).\n"
        "\n"
        "COM numbers: an entry comN in $XDG_RUNTIME_DIR/radozodi/ports/ (a link to the device)\n"
        "wins; otherwise COM n is the n-th serial port, USB adapters first.\n");
}
