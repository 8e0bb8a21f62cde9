// Publishes the shared reading to an MQTT broker through libmosquitto, in the sharing's own
// thread: the library's socket is watched by QSocketNotifiers, so nothing here ever waits
// on the broker in the poll's thread.
//   PREFIX/<meter>/state         the reading's JSON, one compact line, at each new reading
//   PREFIX/<meter>/availability  "online" / "offline", retained; "offline" is the last will,
//                                so a killed process shows as offline
//   homeassistant/...            retained discovery messages: the main and second values and
//                                the link, sent on each connection and when the units change
// A broker that goes away is tried again after 1, 2, 4 ... up to 60 seconds. A reading that
// finds the connection down or its last message still unsent is dropped, never queued.
#pragma once

#include "sharing/sharedreading.h"

#include <QByteArray>
#include <QObject>
#include <QString>

struct mosquitto;
class QSocketNotifier;
class QTimer;

struct MqttSettings {
    QString host;
    quint16 port = 1883;
    QString topicPrefix = QStringLiteral("radozodi");
    QString meter; // MeterName(): host name and COM number
    QString user;
    QByteArray password;
};

class MqttPublisher : public QObject {
    Q_OBJECT
public:
    static constexpr int FirstRetryMs = 1000;
    static constexpr int LastRetryMs = 60000;
    static constexpr int KeepAliveSeconds = 30;
    static constexpr int ConnectTimeoutMs = 10000;

    explicit MqttPublisher(MqttSettings settings, QObject* parent = nullptr);
    // Says "offline" and disconnects, waiting at most a second for the broker to take it.
    ~MqttPublisher() override;

    // Starts connecting; false only when the library cannot be set up.
    bool start(QString* error);

    void update(const SharedReading& reading);

    QString stateTopic() const;
    QString availabilityTopic() const;

signals:
    void connectedChanged(bool connected);

private:
    static void onConnect(mosquitto*, void* self, int rc);
    static void onDisconnect(mosquitto*, void* self, int rc);

    void connectNow();
    void connectionLost();
    void scheduleRetry();
    void watchSocket();
    void unwatchSocket();
    void afterIo(int rc);
    void announce();
    void publishDiscovery();
    void publishState();
    bool publish(const QString& topic, const QByteArray& payload, bool retain, int qos = 0);

    MqttSettings settings_;
    mosquitto* mosq_ = nullptr;
    QSocketNotifier* reader_ = nullptr;
    QSocketNotifier* writer_ = nullptr;
    QTimer* misc_ = nullptr;
    QTimer* retry_ = nullptr;
    QTimer* connectDeadline_ = nullptr;
    int retryMs_ = FirstRetryMs;
    bool connected_ = false;
    bool stopping_ = false;
    SharedReading latest_;
    QString discoveredUnits_; // the units the last discovery messages announced
    qint64 dropped_ = 0;
};
