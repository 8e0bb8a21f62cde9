/*
 * Parses the --listen argument into an address and port, reads the bearer token from a secret file
 * of limited size, and checks a request's Authorization header against that token. ReadSecretFile
 * returns the raw bytes, TokenFromFileContents trims and validates them, and BearerMatches
 * compares each header through ConstantTimeEquals. A failing parser or reader returns nullopt and
 * writes a message into *error, so the pointer must not be null.
 */
#include "sharing/access.h"

#include <QFile>

namespace {
constexpr qint64 MaxSecretFileBytes = 4096;
}

std::optional<ListenAddress> ParseListenAddress(const QString& text, QString* error)
{
    QString host = QStringLiteral("127.0.0.1");
    QString port = text;
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1String("]:"));
        if (close < 0) {
            *error = QStringLiteral("--listen takes [IPv6 address]:PORT, not \"%1\"").arg(text);
            return std::nullopt;
        }
        // For "[::1]:80", close is 4, so the host is the text between the brackets, "::1", and the
        // port starts two characters after close.
        host = text.mid(1, close - 1);
        port = text.mid(close + 2);
    } else if (const qsizetype colon = text.lastIndexOf(QLatin1Char(':')); colon >= 0) {
        // A second colon without brackets means a bare IPv6 address, and its last colon cannot be
        // told apart from the port's.
        if (text.indexOf(QLatin1Char(':')) != colon) {
            *error = QStringLiteral("--listen: write an IPv6 address in brackets, [::1]:PORT, not \"%1\"").arg(text);
            return std::nullopt;
        }
        host = text.left(colon);
        port = text.mid(colon + 1);
    }
    ListenAddress a;
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        host = QStringLiteral("127.0.0.1");
    if (!a.host.setAddress(host)) {
        *error = QStringLiteral("--listen takes an IP address and a port (127.0.0.1:%1), not \"%2\"")
                     .arg(DefaultHttpPort)
                     .arg(text);
        return std::nullopt;
    }
    bool ok = false;
    const uint number = port.toUInt(&ok);
    // toUInt alone would accept a leading sign or space, so the first character must be a digit;
    // an empty port, as in "[::1]:", fails here too.
    if (!ok || number > 65535 || port.isEmpty() || !port.front().isDigit()) {
        *error = QStringLiteral("--listen takes a port from 0 to 65535, not \"%1\"").arg(port);
        return std::nullopt;
    }
    a.port = static_cast<quint16>(number);
    return a;
}

bool IsLoopback(const QHostAddress& address)
{
    return address.isLoopback();
}

std::optional<QByteArray> TokenFromFileContents(const QByteArray& contents, QString* error)
{
    const QByteArray token = contents.trimmed();
    for (const char c : token)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) {
            *error = QStringLiteral("the token file must hold the token alone, on one line without spaces");
            return std::nullopt;
        }
    if (token.size() < MinTokenLength) {
        *error = QStringLiteral("the token must be at least %1 characters long").arg(MinTokenLength);
        return std::nullopt;
    }
    return token;
}

std::optional<QByteArray> ReadSecretFile(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1 cannot be read: %2").arg(path, f.errorString());
        return std::nullopt;
    }
    // Reading one byte past the limit tells a file of exactly 4096 bytes from a longer one without
    // reading all of it.
    const QByteArray bytes = f.read(MaxSecretFileBytes + 1);
    if (bytes.size() > MaxSecretFileBytes) {
        *error = QStringLiteral("%1 is too large for a secret (more than %2 bytes)").arg(path).arg(MaxSecretFileBytes);
        return std::nullopt;
    }
    if (f.error() != QFileDevice::NoError) {
        *error = QStringLiteral("%1 cannot be read: %2").arg(path, f.errorString());
        return std::nullopt;
    }
    return bytes;
}

bool ConstantTimeEquals(const QByteArray& a, const QByteArray& b)
{
    // Every byte of b is compared, against a wrapped round when a is shorter, so the time
    // depends on b's length only.
    unsigned difference = static_cast<unsigned>(a.size() ^ b.size());
    // An empty a cannot be indexed with the modulo, so it matches only an empty b.
    if (a.isEmpty())
        return b.isEmpty();
    for (qsizetype i = 0; i < b.size(); ++i)
        difference |= static_cast<unsigned char>(a[i % a.size()]) ^ static_cast<unsigned char>(b[i]);
    return difference == 0;
}

bool BearerMatches(const QByteArray& authorization, const QByteArray& token)
{
    const QByteArray value = authorization.trimmed();
    constexpr char scheme[] = "bearer ";
    // The scheme is matched without regard to case, and a value no longer than "bearer " is
    // refused, so "Bearer" with no token never matches.
    if (value.size() <= qsizetype(sizeof scheme - 1) || value.left(sizeof scheme - 1).toLower() != scheme)
        return false;
    // The configured token is passed as a, so the loop runs over the client's bytes.
    return ConstantTimeEquals(token, value.mid(sizeof scheme - 1).trimmed());
}
