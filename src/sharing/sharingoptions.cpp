/*
 * Parses the sharing options out of a command line. Each argument is matched against a fixed table
 * of option names, in either the --opt VALUE or the --opt=VALUE form, and its value is checked and
 * stored; anything unmatched is kept, in order, for the caller. After the loop, cross-checks tie
 * the token file to a listener and the MQTT login to a broker. SharingHelpText fills the default
 * ports into the help lines.
 */
#include "sharing/sharingoptions.h"

namespace {

enum class Opt { Listen, Token, Mqtt, Topic, User, Password };
struct Named {
    const char* name;
    Opt opt;
};
// Matched by exact name, so --mqtt and --mqtt-topic never clash, and an unknown --option passes
// through to the rest.
constexpr Named Options[] = {
    {"--listen", Opt::Listen},     {"--token-file", Opt::Token}, {"--mqtt", Opt::Mqtt},
    {"--mqtt-topic", Opt::Topic}, {"--mqtt-user", Opt::User},   {"--mqtt-password-file", Opt::Password},
};

// An MQTT topic level or prefix: no wildcards, no empty levels, no NUL.
bool ValidTopicPrefix(const QString& topic)
{
    // A leading or trailing slash would make an empty first or last level; the size cap counts
    // UTF-16 units.
    if (topic.isEmpty() || topic.size() > 200 || topic.startsWith(QLatin1Char('/')) || topic.endsWith(QLatin1Char('/')))
        return false;
    for (const QString& level : topic.split(QLatin1Char('/')))
        if (level.isEmpty())
            return false;
    // Control characters below 0x20, NUL among them, are refused along with the two wildcards.
    for (const QChar c : topic)
        if (c == u'+' || c == u'#' || c.unicode() < 0x20)
            return false;
    return true;
}

} // namespace

QString TakeSharingOptions(QStringList& args, SharingOptions& options)
{
    QStringList rest;
    bool listenGiven = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        QString name = a;
        QString value;
        bool inlineValue = false;
        // Only a -- argument with = after its first character is split: "--mqtt=broker:1884" gives
        // the name --mqtt and the value broker:1884, while "-x=1" stays whole.
        if (const qsizetype eq = a.indexOf(QLatin1Char('=')); a.startsWith(QLatin1String("--")) && eq > 0) {
            name = a.left(eq);
            value = a.mid(eq + 1);
            inlineValue = true;
        }
        const Named* found = nullptr;
        for (const Named& o : Options)
            if (name == QLatin1String(o.name))
                found = &o;
        if (!found) {
            rest << a;
            continue;
        }
        if (!inlineValue) {
            // A following argument that starts with -- counts as a missing value and is not
            // consumed, so "--listen --mqtt h" fails instead of trying to listen on "--mqtt".
            if (i + 1 >= args.size() || args.at(i + 1).startsWith(QLatin1String("--")))
                return QStringLiteral("%1 needs a value").arg(name);
            value = args.at(++i);
        }
        switch (found->opt) {
        case Opt::Listen: {
            QString error;
            options.listen = ParseListenAddress(value, &error);
            if (!options.listen)
                return error;
            listenGiven = true;
            break;
        }
        case Opt::Token:
            options.tokenFile = value;
            break;
        case Opt::Mqtt: {
            QString host = value;
            quint16 port = DefaultMqttPort;
            const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
            const bool bracketed = value.startsWith(QLatin1Char('['));
            // A port is split off only after a bracketed host or a host with a single colon, so a
            // bare IPv6 address such as ::1 keeps the default port, and "[::1]:1884" gives host
            // [::1] and port 1884.
            if (colon > 0 && (bracketed || value.indexOf(QLatin1Char(':')) == colon)) {
                bool ok = false;
                const uint n = value.mid(colon + 1).toUInt(&ok);
                if (!ok || n == 0 || n > 65535)
                    return QStringLiteral("--mqtt takes HOST or HOST:PORT, not \"%1\"").arg(value);
                port = static_cast<quint16>(n);
                host = value.left(colon);
            }
            // Brackets are stripped once the port is gone: "[::1]" becomes ::1.
            if (bracketed)
                host = host.mid(1, host.size() - 2);
            if (host.isEmpty())
                return QStringLiteral("--mqtt takes HOST or HOST:PORT, not \"%1\"").arg(value);
            options.mqttHost = host;
            options.mqttPort = port;
            break;
        }
        case Opt::Topic:
            if (!ValidTopicPrefix(value))
                return QStringLiteral("--mqtt-topic takes a topic prefix without +, # or empty levels, not \"%1\"").arg(value);
            options.mqttTopic = value;
            break;
        case Opt::User:
            options.mqttUser = value;
            break;
        case Opt::Password:
            options.mqttPasswordFile = value;
            break;
        }
    }
    // From here on args holds only what was not taken, even when one of the checks below fails.
    args = rest;
    // The loopback rule is checked after all the arguments, so --token-file may come before or
    // after --listen.
    if (listenGiven && !IsLoopback(options.listen->host) && options.tokenFile.isEmpty())
        return QStringLiteral("--listen %1 is reachable from the network: give --token-file FILE with a token "
                              "of %2 or more characters, or listen on 127.0.0.1")
            .arg(options.listen->host.toString())
            .arg(MinTokenLength);
    if (!options.tokenFile.isEmpty() && !options.listen)
        return QStringLiteral("--token-file goes with --listen");
    if ((!options.mqttUser.isEmpty() || !options.mqttPasswordFile.isEmpty()) && options.mqttHost.isEmpty())
        return QStringLiteral("--mqtt-user and --mqtt-password-file go with --mqtt");
    if (!options.mqttPasswordFile.isEmpty() && options.mqttUser.isEmpty())
        return QStringLiteral("--mqtt-password-file needs --mqtt-user");
    return QString();
}

QString SharingHelpText()
{
    return QStringLiteral(
        "Sharing the live reading (serve and record; the windows take them too):\n"
        "  --listen HOST:PORT   the HTTP server: the live page at /, /api/reading (JSON),\n"
        "                       /api/events (push) and /metrics (Prometheus). serve listens on\n"
        "                       127.0.0.1:%1 unless told otherwise. An address other than\n"
        "                       loopback needs --token-file.\n"
        "  --token-file FILE    a bearer token (16 characters or more, alone in FILE) that every\n"
        "                       request for the reading must carry\n"
        "  --mqtt HOST[:PORT]   publish each reading to this MQTT broker (port %2 by default)\n"
        "  --mqtt-topic PREFIX  the topics' prefix (default radozodi): PREFIX/<host>-com<N>/state\n"
        "  --mqtt-user USER     the broker's user name\n"
        "  --mqtt-password-file FILE  the broker's password, alone in FILE\n")
        .arg(DefaultHttpPort)
        .arg(DefaultMqttPort);
}
