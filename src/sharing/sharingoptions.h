// What the user asked to share, from the command line: the HTTP listener, its token, and the
// MQTT broker with its topic prefix and login. Parsed and checked without any socket.
#pragma once

#include "sharing/access.h"

#include <QString>
#include <QStringList>

#include <optional>

constexpr quint16 DefaultMqttPort = 1883;

struct SharingOptions {
    std::optional<ListenAddress> listen; // the HTTP server; unset: none
    QString tokenFile;                   // bearer token for the HTTP server
    QString mqttHost;                    // empty: no MQTT
    quint16 mqttPort = DefaultMqttPort;
    QString mqttTopic = QStringLiteral("radozodi");
    QString mqttUser;
    QString mqttPasswordFile;

    bool any() const { return listen.has_value() || !mqttHost.isEmpty(); }
};

// Takes the sharing options (--listen, --token-file, --mqtt, --mqtt-topic, --mqtt-user,
// --mqtt-password-file, each as "--opt VALUE" or "--opt=VALUE") out of args, leaving the rest.
// Returns an error text, empty when all is well. A listener on an address other than loopback
// without a token file is an error, and so is a token file or MQTT login without what it is for.
QString TakeSharingOptions(QStringList& args, SharingOptions& options);

// The options' help lines.
QString SharingHelpText();
