// The sharing against real parts, each started by the test on free loopback ports: the program
// as a process (headless serve and record) beside an in-process virtual meter, a mosquitto
// broker with mosquitto_sub, promtool on the metrics, and the live page in headless Chromium.
// The faults: the broker killed and started again, a silent meter, kill -9, and a flood of bad
// clients while the meter is polled.
#include "support/loopbackhttp.h"
#include "support/privateportmap.h"
#include "support/waitfor.h"
#include "vmeter/options.h"
#include "vmeter/ptymeter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int Com = 6;

vmeter::LiveReading Hex(const char* hex)
{
    return *vmeter::ParseReading(QString::fromLatin1(hex));
}

quint16 FreePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

bool Installed(const char* tool)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty();
}

// A process of the test's, killed with it.
struct Child {
    QProcess process;
    QByteArray out, err;
    explicit Child(const QString& program, const QStringList& args, const QString& dir = {})
    {
        if (!dir.isEmpty())
            process.setWorkingDirectory(dir);
        if (!program.isEmpty())
            process.start(program, args);
    }
    ~Child() { stop(SIGKILL); }
    void read()
    {
        out += process.readAllStandardOutput();
        err += process.readAllStandardError();
    }
    void stop(int signal)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(process.processId()), signal);
        WaitFor([this] { return process.state() == QProcess::NotRunning; }, 10000);
        read();
    }
    bool running() const { return process.state() != QProcess::NotRunning; }
};

// The program, headless, with a listener on a port the system picks; its URL from stderr.
struct Program : Child {
    quint16 port = 0;
    explicit Program(const QStringList& args)
        : Child(QCoreApplication::applicationDirPath() + QStringLiteral("/../radozodi-panel"),
                QStringList{QStringLiteral("--headless")} + args)
    {
    }
    bool waitForListener()
    {
        static const QRegularExpression url(QStringLiteral("http://127\\.0\\.0\\.1:(\\d+)/"));
        return WaitFor(
            [this] {
                read();
                const auto m = url.match(QString::fromLocal8Bit(err));
                port = m.hasMatch() ? m.captured(1).toUShort() : 0;
                return port != 0 || !running();
            },
            20000)
               && port != 0;
    }
    QByteArray get(const char* path, const QByteArray& extra = {}) const
    {
        const Reply r = Exchange(port, Get(path, extra));
        return r.status == 200 ? r.body : QByteArray();
    }
    QJsonObject reading() const { return QJsonDocument::fromJson(get("/api/reading")).object(); }
};

struct Broker : Child {
    quint16 port;
    QTemporaryDir dir;
    // passwords: a mosquitto password file, or empty for anonymous clients.
    explicit Broker(quint16 p, const QString& passwords = {}) : Child(QString(), {}), port(p)
    {
        QFile conf(dir.filePath(QStringLiteral("broker.conf")));
        if (conf.open(QIODevice::WriteOnly)) {
            conf.write("listener " + QByteArray::number(port) + " 127.0.0.1\npersistence false\n");
            conf.write(passwords.isEmpty() ? QByteArray("allow_anonymous true\n")
                                           : "allow_anonymous false\npassword_file " + QFile::encodeName(passwords) + '\n');
        }
        conf.close();
        process.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), conf.fileName()});
    }
    bool waitUntilListening()
    {
        return WaitFor(
            [this] {
                QTcpSocket s;
                s.connectToHost(QHostAddress::LocalHost, port);
                return s.waitForConnected(200);
            },
            10000);
    }
};

// mosquitto_sub printing "topic payload" lines.
struct Subscriber : Child {
    Subscriber(quint16 port, const QString& topic, const QStringList& login = {})
        : Child(QStringLiteral("mosquitto_sub"),
                QStringList{QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port),
                            QStringLiteral("-v"), QStringLiteral("-t"), topic}
                    + login)
    {
    }
    bool waitForLine(const QByteArray& part, int ms = 15000)
    {
        return WaitFor(
            [&] {
                read();
                return out.contains(part);
            },
            ms);
    }
};

QString MetricsValue(const QByteArray& metrics, const char* name)
{
    for (const QByteArray& line : metrics.split('\n'))
        if (line.startsWith(QByteArray(name) + ' '))
            return QString::fromLatin1(line.mid(int(qstrlen(name)) + 1));
    return QString();
}

// promtool's verdict on a metrics text: empty when it has no complaint.
QString Promtool(const QByteArray& metrics)
{
    QProcess p;
    p.start(QStringLiteral("promtool"), {QStringLiteral("check"), QStringLiteral("metrics")});
    p.write(metrics);
    p.closeWriteChannel();
    if (!p.waitForFinished(20000))
        return QStringLiteral("promtool did not finish");
    const QString said = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
    return p.exitCode() == 0 && said.isEmpty() ? QString() : QStringLiteral("exit %1: %2").arg(p.exitCode()).arg(said);
}

// A page in headless Chromium, read through the DevTools protocol on loopback: each question
// is a JavaScript expression whose value comes back as text.
struct Browser : Child {
    QTemporaryDir profile;
    QWebSocket devtools;
    int nextId = 1;

    explicit Browser(const QString& url) : Child(QString(), {})
    {
        process.start(QStandardPaths::findExecutable(QStringLiteral("chromium")),
                      {"--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run", "--remote-debugging-port=0",
                       "--remote-allow-origins=*", "--user-data-dir=" + profile.path(), url});
    }
    ~Browser() { stop(SIGKILL); } // before its profile folder goes

    bool attach()
    {
        static const QRegularExpression listening(QStringLiteral("DevTools listening on ws://127\\.0\\.0\\.1:(\\d+)/"));
        quint16 port = 0;
        if (!WaitFor(
                [&] {
                    read();
                    const auto m = listening.match(QString::fromLocal8Bit(err));
                    port = m.hasMatch() ? m.captured(1).toUShort() : 0;
                    return port != 0 || !running();
                },
                30000)
            || port == 0) {
            qWarning("chromium: state %d exit %d", int(process.state()), process.exitCode());
            return false;
        }
        QString page;
        WaitFor(
            [&] {
                const Reply r = Exchange(port, Get("/json/list"));
                for (const QJsonValue& t : QJsonDocument::fromJson(r.body).array())
                    if (t["type"].toString() == "page" && t["url"].toString().startsWith("http://127.0.0.1:"))
                        page = QStringLiteral("ws://127.0.0.1:%1").arg(port)
                               + QUrl(t["webSocketDebuggerUrl"].toString()).path();
                return !page.isEmpty();
            },
            20000);
        if (page.isEmpty()) {
            qWarning("the browser shows no page of ours");
            return false;
        }
        devtools.open(QUrl(page));
        if (!WaitFor([&] { return devtools.state() == QAbstractSocket::ConnectedState; }, 10000)) {
            qWarning("DevTools socket: %s", qPrintable(devtools.errorString()));
            return false;
        }
        return true;
    }

    // The expression's value as text; empty when no answer came.
    QString evaluate(const QString& expression)
    {
        const int id = nextId++;
        QString answer;
        bool answered = false;
        const auto c = QObject::connect(&devtools, &QWebSocket::textMessageReceived, [&](const QString& m) {
            const QJsonObject o = QJsonDocument::fromJson(m.toUtf8()).object();
            if (o["id"].toInt() == id) {
                answer = o["result"]["result"]["value"].toString();
                answered = true;
            }
        });
        devtools.sendTextMessage(QString::fromUtf8(QJsonDocument(QJsonObject{
            {"id", id}, {"method", "Runtime.evaluate"},
            {"params", QJsonObject{{"expression", expression}, {"returnByValue", true}}}}).toJson(QJsonDocument::Compact)));
        WaitFor([&] { return answered; }, 10000);
        QObject::disconnect(c);
        return answer;
    }
};

} // namespace

class TestSharingParts : public QObject {
    Q_OBJECT

    PrivatePortMap portMap_;
    std::unique_ptr<vmeter::PtyMeter> meter_;

private slots:
    void init()
    {
        meter_ = std::make_unique<vmeter::PtyMeter>();
        QVERIFY2(meter_->start(Com), qPrintable(meter_->error()));
        meter_->engine().setReading(Hex("20123405000006")); // 12.34 A, 50.0 Hz
    }
    void cleanup() { meter_.reset(); }

    // The metrics pass promtool with the link up, with the meter silent, and while recording.
    void metricsPassPromtool()
    {
        if (!Installed("promtool"))
            QSKIP("promtool (Debian package prometheus) is not installed; make test installs it");
        Program serve({"serve", "--com", QString::number(Com), "--listen", "127.0.0.1:0"});
        QVERIFY2(serve.waitForListener(), serve.err.constData());
        QVERIFY(WaitFor([&] { return serve.reading().value("text").toString() == "12.34"; }, 10000));
        QByteArray metrics = serve.get("/metrics");
        QVERIFY(metrics.contains("radozodi_reading{channel=\"main\",unit=\"A\"} 12.34\n"));
        QCOMPARE(MetricsValue(metrics, "radozodi_link_up"), QStringLiteral("1"));
        QCOMPARE(Promtool(metrics), QString());

        meter_->engine().setFault(vmeter::Fault::Silent);
        QVERIFY(WaitFor([&] { return MetricsValue(serve.get("/metrics"), "radozodi_link_up") == "0"; }, 10000));
        metrics = serve.get("/metrics");
        QVERIFY(!metrics.contains("radozodi_reading{"));
        QVERIFY(MetricsValue(metrics, "radozodi_polls_failed_total").toInt() >= 7);
        QCOMPARE(Promtool(metrics), QString());
        serve.stop(SIGTERM);

        meter_->engine().setFault(vmeter::Fault::None);
        QTemporaryDir dir;
        Program record({"record", "--com", QString::number(Com), "--interval", "1", "--listen", "127.0.0.1:0",
                        dir.filePath("rec.pwq")});
        QVERIFY2(record.waitForListener(), record.err.constData());
        QVERIFY(WaitFor([&] { return MetricsValue(record.get("/metrics"), "radozodi_recorded_records_total").toInt() >= 2; },
                        15000));
        metrics = record.get("/metrics");
        QCOMPARE(MetricsValue(metrics, "radozodi_recording"), QStringLiteral("1"));
        QCOMPARE(Promtool(metrics), QString());
        record.stop(SIGTERM);
        QCOMPARE(record.process.exitCode(), 0);
    }

    // State, availability and discovery on a real broker; the broker killed and started again;
    // a silent meter; and kill -9 leaving the last will.
    void mqttThroughItsFaults()
    {
        if (!Installed("mosquitto") || !Installed("mosquitto_sub"))
            QSKIP("mosquitto and mosquitto_sub are not installed; make test installs them");
        const quint16 port = FreePort();
        auto broker = std::make_unique<Broker>(port);
        QVERIFY(broker->waitUntilListening());
        auto sub = std::make_unique<Subscriber>(port, QStringLiteral("#"));
        QTest::qWait(300);

        Program serve({"serve", "--com", QString::number(Com), "--listen", "127.0.0.1:0", "--mqtt",
                       QStringLiteral("127.0.0.1:%1").arg(port), "--mqtt-topic", "plant/hall2"});
        QVERIFY2(serve.waitForListener(), serve.err.constData());
        QVERIFY2(sub->waitForLine("/state {\"flags\":[],\"link\":\"up\",\"text\":\"12.34\""), sub->out.constData());
        QVERIFY(sub->out.contains("plant/hall2/"));
        QVERIFY(sub->out.contains("/availability online"));
        QVERIFY(sub->out.contains("homeassistant/sensor/radozodi_"));
        QVERIFY(sub->out.contains("\"unit_of_measurement\":\"A\""));

        // The broker dies: the poll goes on (the page sees new readings); it comes back and the
        // readings flow again on their own.
        sub.reset();
        broker->stop(SIGKILL);
        meter_->engine().setReading(Hex("20567805000006"));
        QVERIFY(WaitFor([&] { return serve.reading().value("text").toString() == "56.78"; }, 10000));
        broker = std::make_unique<Broker>(port);
        QVERIFY(broker->waitUntilListening());
        sub = std::make_unique<Subscriber>(port, QStringLiteral("plant/#"));
        QVERIFY2(sub->waitForLine("\"text\":\"56.78\"", 20000), sub->out.constData());
        QVERIFY(sub->waitForLine("/availability online"));

        // A silent meter: link down in MQTT, the JSON and the metrics alike.
        meter_->engine().setFault(vmeter::Fault::Silent);
        QVERIFY2(sub->waitForLine("\"link\":\"down\""), sub->out.constData());
        QCOMPARE(serve.reading().value("link").toString(), QStringLiteral("down"));
        QCOMPARE(MetricsValue(serve.get("/metrics"), "radozodi_link_up"), QStringLiteral("0"));

        // Killed without a chance to say goodbye: the broker tells its will.
        serve.stop(SIGKILL);
        QVERIFY2(sub->waitForLine("/availability offline"), sub->out.constData());
        Subscriber late(port, QStringLiteral("plant/+/+/availability"));
        QVERIFY2(late.waitForLine("availability offline"), late.out.constData()); // retained
    }

    // A broker that wants a login: the password comes from its file; a wrong one is refused by
    // the broker and tried again later, while the poll goes on.
    void mqttLogin()
    {
        if (!Installed("mosquitto") || !Installed("mosquitto_passwd") || !Installed("mosquitto_sub"))
            QSKIP("mosquitto and its clients are not installed; make test installs them");
        QTemporaryDir dir;
        // A broker started as root reads its files as the user "mosquitto".
        QVERIFY(QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeOther | QFile::ExeGroup));
        const QString passwords = dir.filePath("passwords");
        QCOMPARE(QProcess::execute("mosquitto_passwd", {"-b", "-c", passwords, "meter", "right horse"}), 0);
        QCOMPARE(QProcess::execute("mosquitto_passwd", {"-b", passwords, "reader", "reader-pw"}), 0);
        QVERIFY(QFile::setPermissions(passwords, QFile::permissions(passwords) | QFile::ReadOther));
        QFile right(dir.filePath("right")), wrong(dir.filePath("wrong"));
        QVERIFY(right.open(QIODevice::WriteOnly) && wrong.open(QIODevice::WriteOnly));
        right.write("right horse\n");
        wrong.write("wrong horse\n");
        right.close();
        wrong.close();

        const quint16 port = FreePort();
        Broker broker(port, passwords);
        QVERIFY(broker.waitUntilListening());
        Subscriber sub(port, QStringLiteral("radozodi/#"), {"-u", "reader", "-P", "reader-pw"});
        QTest::qWait(300);
        const QString mqtt = QStringLiteral("127.0.0.1:%1").arg(port);

        Program refused({"serve", "--com", QString::number(Com), "--listen", "127.0.0.1:0", "--mqtt", mqtt,
                         "--mqtt-user", "meter", "--mqtt-password-file", wrong.fileName()});
        QVERIFY2(refused.waitForListener(), refused.err.constData());
        QVERIFY(WaitFor([&] { return refused.reading().value("text").toString() == "12.34"; }, 10000));
        QTest::qWait(1500);
        sub.read();
        QVERIFY2(!sub.out.contains("/state"), sub.out.constData());
        refused.stop(SIGTERM);

        Program serve({"serve", "--com", QString::number(Com), "--listen", "127.0.0.1:0", "--mqtt", mqtt,
                       "--mqtt-user", "meter", "--mqtt-password-file", right.fileName()});
        QVERIFY2(serve.waitForListener(), serve.err.constData());
        QVERIFY2(sub.waitForLine("/state {\"flags\":[],\"link\":\"up\",\"text\":\"12.34\""), sub.out.constData());
        serve.read();
        QVERIFY(!serve.err.contains("horse")); // the password is never said
    }

    // The page in a real browser follows the meter without a reload: it shows the new reading,
    // and its trend holds both the reading it loaded with and the new one.
    void pageFollowsTheMeter()
    {
        if (!Installed("chromium"))
            QSKIP("chromium is not installed; make test installs it");
        Program serve({"serve", "--com", QString::number(Com), "--listen", "127.0.0.1:0"});
        QVERIFY2(serve.waitForListener(), serve.err.constData());
        QVERIFY(WaitFor([&] { return serve.reading().value("text").toString() == "12.34"; }, 10000));

        Browser browser(QStringLiteral("http://127.0.0.1:%1/").arg(serve.port));
        QVERIFY2(browser.attach(), browser.err.right(3000).constData());
        const QString shown = QStringLiteral(
            "[value, unit, value2, unit2, link, range].map(e => e.textContent).join('|')");
        QVERIFY(WaitFor([&] { return browser.evaluate(shown).startsWith("12.34|A|50.0|Hz|link up"); }, 20000));
        // A mark on this page's window: a reload would take it away.
        QCOMPARE(browser.evaluate("String(window.loadedOnce = 'yes')"), QStringLiteral("yes"));

        meter_->engine().setReading(Hex("20567805000006")); // 56.78 A
        QVERIFY2(WaitFor([&] { return browser.evaluate(shown).startsWith("56.78|"); }, 10000),
                 qPrintable(browser.evaluate(shown)));
        QCOMPARE(browser.evaluate(shown), QStringLiteral("56.78|A|50.0|Hz|link up|12.34 to 56.78 A"));
        QCOMPARE(browser.evaluate("String(window.loadedOnce)"), QStringLiteral("yes"));
        QCOMPARE(MetricsValue(serve.get("/metrics"), "radozodi_http_streams"), QStringLiteral("1"));

        // The meter falls silent: the page says so.
        meter_->engine().setFault(vmeter::Fault::Silent);
        QVERIFY(WaitFor([&] { return browser.evaluate("link.textContent") == "link down"; }, 15000));
    }

    // Garbage, a 1 MB header and hundreds of idle connections: the meter is polled as often as
    // without them, and once they stop the next good request is answered.
    void floodLeavesThePollAlone()
    {
        Program serve({"serve", "--com", QString::number(Com), "--listen", "127.0.0.1:0"});
        QVERIFY2(serve.waitForListener(), serve.err.constData());
        QVERIFY(WaitFor([&] { return serve.reading().value("link").toString() == "up"; }, 10000));
        qint64 polls = 0;
        connect(meter_.get(), &vmeter::PtyMeter::bytesReceived, this,
                [&](const QByteArray& bytes) { polls += bytes.count(' '); });
        constexpr int SpanMs = 3000;
        QTest::qWait(SpanMs);
        const qint64 quiet = polls;

        polls = 0;
        std::vector<std::unique_ptr<QTcpSocket>> clients;
        auto open = [&](const QByteArray& bytes) {
            auto s = std::make_unique<QTcpSocket>();
            s->connectToHost(QHostAddress::LocalHost, serve.port);
            if (!bytes.isEmpty())
                connect(s.get(), &QTcpSocket::connected, s.get(), [s = s.get(), bytes] { s->write(bytes); });
            clients.push_back(std::move(s));
        };
        QElapsedTimer flood;
        flood.start();
        open("GET /api/reading HTTP/1.1\r\nX-Fill: " + QByteArray(1 << 20, 'x') + "\r\n\r\n");
        for (int i = 0; i < 300; ++i) {
            open(i % 3 == 0 ? QByteArray("\x01\x02garbage\xff\r\n\r\n") : QByteArray());
            if (i % 20 == 0)
                QTest::qWait(10); // the meter in this process goes on answering
        }
        QTest::qWait(int(qMax<qint64>(0, SpanMs - flood.elapsed())));
        const qint64 flooded = polls;
        QVERIFY2(flooded * 4 >= quiet * 3,
                 qPrintable(QStringLiteral("%1 polls in %2 ms during the flood, %3 without").arg(flooded).arg(SpanMs).arg(quiet)));
        clients.clear();
        const Reply r = Exchange(serve.port, Get("/api/reading"), 3000);
        QCOMPARE(r.status, 200);
        QVERIFY(serve.running());
    }

    // Run as a service: READY=1 once it serves, WATCHDOG=1 while it runs, STOPPING=1 at the end.
    // A listen address that is taken ends the run with its own exit status.
    void serviceManagerAndTakenAddress()
    {
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.filePath("notify"));
        const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        QByteArray said;
        auto receive = [&] {
            char buffer[256];
            for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
                said += QByteArray(buffer, n) + '\n';
            return said;
        };
        qputenv("NOTIFY_SOCKET", path);
        qputenv("WATCHDOG_USEC", "1000000");
        Program serve({"serve", "--com", QString::number(Com), "--listen", "127.0.0.1:0"});
        qunsetenv("NOTIFY_SOCKET");
        qunsetenv("WATCHDOG_USEC");
        QVERIFY2(serve.waitForListener(), serve.err.constData());
        QVERIFY(WaitFor([&] { return receive().contains("READY=1\n"); }, 10000));
        QVERIFY(WaitFor([&] { return receive().count("WATCHDOG=1\n") >= 2; }, 10000));

        Program second({"serve", "--com", QString::number(Com), "--listen", QStringLiteral("127.0.0.1:%1").arg(serve.port)});
        QVERIFY(WaitFor([&] { return !second.running(); }, 20000));
        second.read();
        QCOMPARE(second.process.exitCode(), 7);
        QVERIFY2(second.err.contains("cannot listen"), second.err.constData());

        serve.stop(SIGTERM);
        QCOMPARE(serve.process.exitCode(), 0);
        QVERIFY(WaitFor([&] { return receive().contains("STOPPING=1\n"); }, 5000));
        ::close(fd);
    }

    // A listener reachable from the network needs a token; with one, the reading needs it too.
    void networkListenerNeedsAToken()
    {
        Program refused({"serve", "--com", QString::number(Com), "--listen", "0.0.0.0:0"});
        QVERIFY(WaitFor([&] { return !refused.running(); }, 20000));
        refused.read();
        QCOMPARE(refused.process.exitCode(), 2);
        QVERIFY2(refused.err.contains("--token-file"), refused.err.constData());

        QTemporaryDir dir;
        QFile token(dir.filePath("token"));
        QVERIFY(token.open(QIODevice::WriteOnly));
        token.write("  s3cret-token-of-24-chars\n");
        token.close();
        Program serve({"serve", "--com", QString::number(Com), "--listen", "0.0.0.0:0", "--token-file", token.fileName()});
        static const QRegularExpression url(QStringLiteral("http://0\\.0\\.0\\.0:(\\d+)/"));
        QVERIFY(WaitFor([&] { serve.read(); return url.match(QString::fromLocal8Bit(serve.err)).hasMatch(); }, 20000));
        const quint16 port = url.match(QString::fromLocal8Bit(serve.err)).captured(1).toUShort();
        QCOMPARE(Exchange(port, Get("/api/reading")).status, 401);
        QCOMPARE(Exchange(port, Get("/metrics", "Authorization: Bearer s3cret-token-of-24-charz\r\n")).status, 401);
        QCOMPARE(Exchange(port, Get("/api/reading", "Authorization: Bearer s3cret-token-of-24-chars\r\n")).status, 200);
    }
};

QTEST_GUILESS_MAIN(TestSharingParts)
#include "tst_sharingparts.moc"
