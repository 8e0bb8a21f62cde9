/*
 * Builds and tears down the sharing. start reads the token file and the broker password file in
 * the caller's thread. It then starts a thread in which HttpSharing and MqttPublisher are created
 * through a context object, and connects the hub's updated signal to each one that was made. The
 * destructor deletes them in that same thread before it stops the thread.
 */
#include "sharing/sharing.h"

#include "sharing/httpsharing.h"
#include "sharing/mqttpublisher.h"
#include "sharing/wireformat.h"

#include <QHostInfo>
#include <QThread>

Sharing::Sharing(Clock& clock, int comPort)
    : hub_(clock), comPort_(comPort), meter_(MeterName(QHostInfo::localHostName(), comPort))
{
}

Sharing::~Sharing()
{
    // A null thread_ means start was never called or failed before it created the thread, so
    // nothing lives in another thread.
    if (!thread_)
        return;
    // The publisher says "offline" on its way out (a second at most); both go in their thread.
    QMetaObject::invokeMethod(
        context_,
        [this] {
            delete mqtt_;
            delete http_;
            delete context_;
        },
        Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
    delete thread_;
}

bool Sharing::start(const SharingOptions& options, QString* error)
{
    QByteArray token;
    if (!options.tokenFile.isEmpty()) {
        const std::optional<QByteArray> contents = ReadSecretFile(options.tokenFile, error);
        if (!contents)
            return false;
        const std::optional<QByteArray> t = TokenFromFileContents(*contents, error);
        if (!t) {
            *error = options.tokenFile + QStringLiteral(": ") + *error;
            return false;
        }
        token = *t;
    }
    MqttSettings mqtt;
    if (!options.mqttHost.isEmpty()) {
        mqtt.host = options.mqttHost;
        mqtt.port = options.mqttPort;
        mqtt.topicPrefix = options.mqttTopic;
        mqtt.meter = meter_;
        mqtt.user = options.mqttUser;
        if (!options.mqttPasswordFile.isEmpty()) {
            const std::optional<QByteArray> password = ReadSecretFile(options.mqttPasswordFile, error);
            if (!password)
                return false;
            mqtt.password = password->trimmed();
        }
    }

    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("sharing"));
    thread_->start();
    // The thread object itself lives in this thread, so the work is handed to a context
    // object that lives in the new one.
    context_ = new QObject;
    context_->moveToThread(thread_);
    bool ok = true;
    QMetaObject::invokeMethod(
        context_,
        [&] {
            if (options.listen) {
                http_ = new HttpSharing(token);
                if (!http_->listen(*options.listen, error)) {
                    delete http_;
                    http_ = nullptr;
                    ok = false;
                    return;
                }
                QString host = options.listen->host.toString();
                if (options.listen->host.protocol() == QAbstractSocket::IPv6Protocol)
                    host = QLatin1Char('[') + host + QLatin1Char(']');
                url_ = QStringLiteral("http://%1:%2/").arg(host).arg(http_->port());
            }
            if (!mqtt.host.isEmpty()) {
                mqtt_ = new MqttPublisher(mqtt);
                if (!mqtt_->start(error)) {
                    ok = false;
                    return;
                }
            }
        },
        Qt::BlockingQueuedConnection);
    // Connected only after the blocking call, when http_ and mqtt_ are set; the receivers live in
    // the sharing thread, so each update reaches them queued.
    if (http_)
        QObject::connect(&hub_, &ReadingHub::updated, http_, &HttpSharing::update);
    if (mqtt_)
        QObject::connect(&hub_, &ReadingHub::updated, mqtt_, &MqttPublisher::update);
    return ok;
}
