// Who may read the shared reading: the listen address (loopback unless a token is given), the
// bearer token read from its file, and the check of a request's Authorization header.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <optional>

// The HTTP server's default: loopback only.
constexpr quint16 DefaultHttpPort = 8419;
// A token shorter than this is refused: it could be guessed.
constexpr int MinTokenLength = 16;

struct ListenAddress {
    QHostAddress host;
    quint16 port = 0; // 0: a free port the system picks
};

// "HOST:PORT", "[v6]:PORT" or "PORT" (loopback). Host names other than "localhost" are not
// looked up: the address is given as numbers. nullopt with the reason in *error.
std::optional<ListenAddress> ParseListenAddress(const QString& text, QString* error);

bool IsLoopback(const QHostAddress& address);

// The token file's contents: the token alone, surrounding whitespace ignored. nullopt with
// the reason in *error when it is too short or holds whitespace inside.
std::optional<QByteArray> TokenFromFileContents(const QByteArray& contents, QString* error);

// Reads a secret (token or password) file of at most 4 KiB; nullopt with the reason.
std::optional<QByteArray> ReadSecretFile(const QString& path, QString* error);

// Equality whose time depends on the lengths only, never on where the bytes differ.
bool ConstantTimeEquals(const QByteArray& a, const QByteArray& b);

// Whether an Authorization header value is "Bearer <token>" with this token.
bool BearerMatches(const QByteArray& authorization, const QByteArray& token);
