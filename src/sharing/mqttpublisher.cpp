/*
 * Drives a libmosquitto client entirely from the Qt event loop of its thread. connectNow starts an
 * asynchronous connection, watchSocket puts QSocketNotifiers on the library's socket, and each
 * notifier runs one library read or write step whose result afterIo checks. Any failure goes
 * through connectionLost to scheduleRetry, whose single-shot timer calls connectNow again after a
 * doubling delay. The library's connect callback marks the link up and announces availability,
 * discovery and the latest state, after which update publishes each new reading while connected.
 * The destructor sets stopping_ first, which silences retries and I/O handling while it says
 * goodbye.
 */
#include "sharing/mqttpublisher.h"

#include "sharing/wireformat.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <mosquitto.h>

#include <mutex>

namespace {

void InitLibrary()
{
    static std::once_flag once;
    // call_once runs the library's global setup once per process, even with several publishers in
    // several threads.
    std::call_once(once, [] { mosquitto_lib_init(); });
}

// Home Assistant's spelling of the meter's units.
QString HaUnit(const QString& unit)
{
    // Units that the meter spells its own way are mapped; PF gives no unit, since a power factor
    // has none, and any other unit passes unchanged.
    if (unit == QLatin1String("KW"))
        return QStringLiteral("kW");
    if (unit == QLatin1String("KVA"))
        return QStringLiteral("kVA");
    if (unit == QLatin1String("KOhm"))
        return QStringLiteral("k\u03a9");
    if (unit == QLatin1String("Diode(V)"))
        return QStringLiteral("V");
    if (unit == QLatin1String("PF"))
        return QString();
    return unit;
}

// An empty result means no device class is sent; diode readings count as voltage.
QString HaDeviceClass(const QString& unit)
{
    if (unit == QLatin1String("A"))
        return QStringLiteral("current");
    if (unit == QLatin1String("V") || unit == QLatin1String("Diode(V)"))
        return QStringLiteral("voltage");
    if (unit == QLatin1String("Hz"))
        return QStringLiteral("frequency");
    if (unit == QLatin1String("KW"))
        return QStringLiteral("power");
    if (unit == QLatin1String("KVA"))
        return QStringLiteral("apparent_power");
    if (unit == QLatin1String("PF"))
        return QStringLiteral("power_factor");
    return QString();
}

} // namespace

MqttPublisher::MqttPublisher(MqttSettings settings, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), misc_(new QTimer(this)), retry_(new QTimer(this))
{
    misc_->setInterval(1000); // keep-alive pings and the library's time-outs
    misc_->callOnTimeout(this, [this] {
        // loop_misc runs only while connected; before that, the connect deadline covers a broker
        // that stays silent.
        if (mosq_ && connected_)
            afterIo(mosquitto_loop_misc(mosq_));
    });
    retry_->setSingleShot(true);
    retry_->callOnTimeout(this, &MqttPublisher::connectNow);
    // A broker that takes the TCP connection (or a firewall that swallows it) but never
    // answers is given up on after this long, then tried again as after any other failure.
    connectDeadline_ = new QTimer(this);
    connectDeadline_->setSingleShot(true);
    connectDeadline_->callOnTimeout(this, [this] {
        if (!connected_)
            connectionLost();
    });
}

MqttPublisher::~MqttPublisher()
{
    // Set first so that the disconnect callback, afterIo and scheduleRetry all do nothing during
    // teardown.
    stopping_ = true;
    if (!mosq_)
        return;
    if (connected_) {
        // The retained "offline" replaces the retained "online" on the broker, as the will would
        // after a crash.
        publish(availabilityTopic(), "offline", true, 1);
        mosquitto_disconnect(mosq_);
        // The goodbye goes out on the socket; a broker that does not take it within a second
        // gets the will instead.
        QElapsedTimer waited;
        waited.start();
        // loop_write with a timeout of 1 is called until the library has nothing left to send or a
        // second has passed.
        while (mosquitto_want_write(mosq_) && waited.elapsed() < 1000)
            if (mosquitto_loop_write(mosq_, 1) != MOSQ_ERR_SUCCESS)
                break;
    }
    // The notifiers are removed before the library frees the socket they watch.
    unwatchSocket();
    mosquitto_destroy(mosq_);
}

QString MqttPublisher::stateTopic() const
{
    return settings_.topicPrefix + QLatin1Char('/') + settings_.meter + QStringLiteral("/state");
}

QString MqttPublisher::availabilityTopic() const
{
    return settings_.topicPrefix + QLatin1Char('/') + settings_.meter + QStringLiteral("/availability");
}

bool MqttPublisher::start(QString* error)
{
    InitLibrary();
    const QByteArray clientId = ("radozodi-" + settings_.meter).toUtf8().left(200);
    // The publisher passes itself as the library's user data, which the static callbacks cast back
    // to it.
    mosq_ = mosquitto_new(clientId.constData(), true, this);
    if (!mosq_) {
        *error = QStringLiteral("the MQTT library cannot be set up");
        return false;
    }
    mosquitto_connect_callback_set(mosq_, &MqttPublisher::onConnect);
    mosquitto_disconnect_callback_set(mosq_, &MqttPublisher::onDisconnect);
    const QByteArray will = availabilityTopic().toUtf8();
    // The will is set before connecting because it travels in the CONNECT packet; 7 is the length
    // of "offline", which is sent with QoS 1 and retained.
    if (mosquitto_will_set(mosq_, will.constData(), 7, "offline", 1, true) != MOSQ_ERR_SUCCESS) {
        *error = QStringLiteral("the MQTT topic %1 is not valid").arg(availabilityTopic());
        return false;
    }
    if (!settings_.user.isEmpty()) {
        const QByteArray user = settings_.user.toUtf8();
        // Without a password the library gets a null pointer, so only the user name is sent.
        if (mosquitto_username_pw_set(mosq_, user.constData(),
                                      settings_.password.isEmpty() ? nullptr : settings_.password.constData())
            != MOSQ_ERR_SUCCESS) {
            *error = QStringLiteral("the MQTT user name is not valid");
            return false;
        }
    }
    connectNow();
    return true;
}

void MqttPublisher::connectNow()
{
    if (stopping_)
        return;
    // Notifiers left from an earlier attempt watch the old socket, so they are removed before a
    // new socket is made.
    unwatchSocket();
    const QByteArray host = settings_.host.toUtf8();
    // The name lookup and the start of the TCP connection happen here, in this thread; the
    // connection completes when the socket becomes writable.
    const int rc = mosquitto_connect_async(mosq_, host.constData(), settings_.port, KeepAliveSeconds);
    // A failure to start, such as a host name that does not resolve, takes the same retry path as
    // a lost connection.
    if (rc != MOSQ_ERR_SUCCESS || mosquitto_socket(mosq_) < 0) {
        scheduleRetry();
        return;
    }
    watchSocket();
    connectDeadline_->start(ConnectTimeoutMs);
}

void MqttPublisher::watchSocket()
{
    const int fd = mosquitto_socket(mosq_);
    // Both notifiers watch the same descriptor; reading stays enabled, and writing is enabled only
    // while the library has output.
    reader_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    writer_ = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    connect(reader_, &QSocketNotifier::activated, this, [this] { afterIo(mosquitto_loop_read(mosq_, 1)); });
    connect(writer_, &QSocketNotifier::activated, this, [this] { afterIo(mosquitto_loop_write(mosq_, 1)); });
    writer_->setEnabled(true); // the CONNECT packet waits for the connection to complete
    misc_->start();
}

void MqttPublisher::unwatchSocket()
{
    misc_->stop();
    delete reader_;
    delete writer_;
    reader_ = writer_ = nullptr;
}

void MqttPublisher::afterIo(int rc)
{
    if (!mosq_ || stopping_)
        return;
    // A failing step, or a socket the library has already closed, counts as a lost connection.
    if (rc != MOSQ_ERR_SUCCESS || mosquitto_socket(mosq_) < 0) {
        connectionLost();
        return;
    }
    if (writer_)
        writer_->setEnabled(mosquitto_want_write(mosq_));
}

void MqttPublisher::connectionLost()
{
    connectDeadline_->stop();
    // connectedChanged is emitted only on a real change, so a connection that never came up
    // reports nothing.
    const bool was = connected_;
    connected_ = false;
    unwatchSocket();
    if (was)
        emit connectedChanged(false);
    scheduleRetry();
}

void MqttPublisher::scheduleRetry()
{
    // When one attempt fails in several ways, say an I/O error and the disconnect callback, the
    // timer starts once and the delay doubles once.
    if (stopping_ || retry_->isActive())
        return;
    retry_->start(retryMs_);
    // The current delay is used now, and the next one doubles up to LastRetryMs: 1, 2, 4, 8, 16,
    // 32, then 60 seconds.
    retryMs_ = std::min(retryMs_ * 2, LastRetryMs);
}

void MqttPublisher::onConnect(mosquitto*, void* self, int rc)
{
    auto* p = static_cast<MqttPublisher*>(self);
    if (rc != 0) // refused (bad login, ...): the library drops the socket; try again later
        return;
    p->connected_ = true;
    p->connectDeadline_->stop();
    // A good connection resets the back-off, so the next outage starts again at one second.
    p->retryMs_ = FirstRetryMs;
    // Announcing before the signal means a listener only hears of the connection after the broker
    // has been told the state.
    p->announce();
    emit p->connectedChanged(true);
}

void MqttPublisher::onDisconnect(mosquitto*, void* self, int)
{
    auto* p = static_cast<MqttPublisher*>(self);
    // The call is queued, so connectionLost, which deletes the notifiers, runs only after the
    // library call that reported the loss has returned.
    if (!p->stopping_)
        QMetaObject::invokeMethod(p, &MqttPublisher::connectionLost, Qt::QueuedConnection);
}

void MqttPublisher::announce()
{
    publish(availabilityTopic(), "online", true, 1);
    // Clearing the units makes the next publishState resend discovery, so each connection gets it.
    discoveredUnits_.clear();
    // Only a reading that has actually been received, shown by a valid time, is published.
    if (latest_.time.isValid())
        publishState();
}

void MqttPublisher::update(const SharedReading& reading)
{
    // While the connection is down the reading is only stored; announce publishes the latest one
    // after reconnecting.
    const bool news = reading.readings != latest_.readings || reading.linkUp != latest_.linkUp;
    latest_ = reading;
    if (news && connected_)
        publishState();
}

void MqttPublisher::publishState()
{
    const Reading& r = latest_.reading;
    // Units are kept as "Unit1|Unit2", for example "V|Hz", so a change in either resends the
    // discovery messages.
    if (discoveredUnits_ != r.Unit1 + QLatin1Char('|') + r.Unit2)
        publishDiscovery();
    // The last message still waits for the socket: this one is dropped rather than queued.
    if (mosquitto_want_write(mosq_)) {
        ++dropped_;
        return;
    }
    // State messages use QoS 0 and are not retained.
    publish(stateTopic(), ReadingJson(latest_), false);
}

void MqttPublisher::publishDiscovery()
{
    const Reading& r = latest_.reading;
    discoveredUnits_ = r.Unit1 + QLatin1Char('|') + r.Unit2;
    // A meter named "host-COM3" gives the id "radozodi_host_COM3", which prefixes every unique_id,
    // object_id and discovery topic.
    const QString id = QStringLiteral("radozodi_") + QString(settings_.meter).replace(QLatin1Char('-'), QLatin1Char('_'));
    const QJsonObject device{{"identifiers", QJsonArray{id}},
                             {"name", QStringLiteral("Radozodi meter ") + settings_.meter},
                             {"manufacturer", "Radozodi"},
                             {"model", "Clamp-on power meter"}};
    struct Sensor {
        const char* key;
        const char* name;
        QString unit;
        const char* component;
        const char* valueTemplate;
    };
    // Each sensor reads its own field from the one state message through its value template; the
    // link sensor turns "up" into ON.
    const Sensor sensors[] = {
        {"main", "Reading", r.Unit1, "sensor", "{{ value_json.value }}"},
        {"second", "Second reading", r.Unit2, "sensor", "{{ value_json.value2 }}"},
        {"link", "Link", QString(), "binary_sensor", "{{ 'ON' if value_json.link == 'up' else 'OFF' }}"},
    };
    for (const Sensor& s : sensors) {
        QJsonObject config{{"name", QLatin1String(s.name)},
                           {"unique_id", id + QLatin1Char('_') + QLatin1String(s.key)},
                           {"object_id", id + QLatin1Char('_') + QLatin1String(s.key)},
                           {"state_topic", stateTopic()},
                           {"availability_topic", availabilityTopic()},
                           {"value_template", QLatin1String(s.valueTemplate)},
                           {"device", device}};
        // The link is a connectivity binary sensor; the two readings are measurements carrying the
        // unit and device class their unit maps to, each left out when empty.
        if (QLatin1String(s.component) == QLatin1String("binary_sensor")) {
            config.insert("device_class", "connectivity");
        } else {
            config.insert("state_class", "measurement");
            if (!HaUnit(s.unit).isEmpty())
                config.insert("unit_of_measurement", HaUnit(s.unit));
            if (!HaDeviceClass(s.unit).isEmpty())
                config.insert("device_class", HaDeviceClass(s.unit));
        }
        // For the main reading this is homeassistant/sensor/<id>_main/config; it is sent with QoS
        // 1 and retained, so Home Assistant finds it after its own restart.
        const QString topic = QStringLiteral("homeassistant/%1/%2_%3/config")
                                  .arg(QLatin1String(s.component), id, QLatin1String(s.key));
        publish(topic, QJsonDocument(config).toJson(QJsonDocument::Compact), true, 1);
    }
}

bool MqttPublisher::publish(const QString& topic, const QByteArray& payload, bool retain, int qos)
{
    const QByteArray t = topic.toUtf8();
    // A null message-id pointer means the library's id for this message is not kept; the library
    // only queues the packet here.
    const int rc = mosquitto_publish(mosq_, nullptr, t.constData(), int(payload.size()), payload.constData(), qos, retain);
    // Enabling the writer is what gets a newly queued packet onto the socket.
    if (writer_)
        writer_->setEnabled(mosquitto_want_write(mosq_));
    return rc == MOSQ_ERR_SUCCESS;
}
