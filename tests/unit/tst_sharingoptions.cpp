// The sharing options on the command line: serve and record take them, the other tasks do not,
// a listener reachable from the network needs a token file, and MQTT's options hang together.
#include "headless/commandline.h"

#include <QtTest>

class TestSharingOptions : public QObject {
    Q_OBJECT

private slots:
    void accepted_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("listen"); // host:port, empty: no listener
        QTest::addColumn<QString>("mqtt");   // host:port, empty: none
        QTest::addColumn<QString>("topic");
        QTest::newRow("serve listens on loopback by default")
            << QStringList{"--headless", "serve", "--com", "3"} << "127.0.0.1:8419" << "" << "radozodi";
        QTest::newRow("serve on a network address with a token")
            << QStringList{"--headless", "serve", "--listen", "0.0.0.0:9000", "--token-file", "t"} << "0.0.0.0:9000"
            << "" << "radozodi";
        // --mqtt=HOST and --mqtt HOST both work, and a broker given without a port gets 1883.
        QTest::newRow("serve to a broker")
            << QStringList{"--headless", "serve", "--mqtt=broker.lan", "--mqtt-topic", "plant/hall2", "--mqtt-user",
                           "meter", "--mqtt-password-file", "pw"}
            << "127.0.0.1:8419" << "broker.lan:1883" << "plant/hall2";
        // QHostAddress::toString prints IPv6 without brackets, so [::1]:80 is expected as ::1:80.
        QTest::newRow("broker port, IPv6 listener")
            << QStringList{"--headless", "serve", "--mqtt", "10.0.0.2:8883", "--listen", "[::1]:80"} << "::1:80"
            << "10.0.0.2:8883" << "radozodi";
        // record has no listener unless --listen is given, and a bare port there also means
        // 127.0.0.1.
        QTest::newRow("record shares only when asked")
            << QStringList{"--headless", "record", "a.pwq"} << "" << "" << "radozodi";
        QTest::newRow("record and share")
            << QStringList{"--headless", "record", "a.pwq", "--listen", "8500", "--mqtt", "localhost"}
            << "127.0.0.1:8500" << "localhost:1883" << "radozodi";
    }
    void accepted()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, listen);
        QFETCH(QString, mqtt);
        QFETCH(QString, topic);
        const ParsedCommandLine parsed = ParseCommandLine(args);
        QVERIFY2(parsed.line, qPrintable(parsed.error));
        const SharingOptions& o = parsed.line->sharing;
        // Listener and broker are folded into host:port text, empty when absent, so each compares
        // against a single column.
        QCOMPARE(o.listen ? o.listen->host.toString() + ':' + QString::number(o.listen->port) : QString(), listen);
        QCOMPARE(o.mqttHost.isEmpty() ? QString() : o.mqttHost + ':' + QString::number(o.mqttPort), mqtt);
        QCOMPARE(o.mqttTopic, topic);
    }

    void refused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("says");
        QTest::newRow("network listener without a token")
            << QStringList{"--headless", "serve", "--listen", "0.0.0.0:8419"} << "--token-file";
        QTest::newRow("LAN address without a token")
            << QStringList{"--headless", "record", "a.pwq", "--listen=192.168.1.5:80"} << "reachable from the network";
        // On record, --token-file without --listen is refused.
        QTest::newRow("token without a listener on record")
            << QStringList{"--headless", "record", "a.pwq", "--token-file", "t"} << "--token-file goes with --listen";
        // Sharing options are refused on tasks other than serve and record.
        QTest::newRow("sharing on another task") << QStringList{"--headless", "clock", "--mqtt", "b"} << "serve and record";
        QTest::newRow("password without user")
            << QStringList{"--headless", "serve", "--mqtt", "b", "--mqtt-password-file", "pw"} << "--mqtt-user";
        QTest::newRow("user without broker") << QStringList{"--headless", "serve", "--mqtt-user", "u"} << "--mqtt";
        QTest::newRow("wildcard in the topic")
            << QStringList{"--headless", "serve", "--mqtt", "b", "--mqtt-topic", "plant/#"} << "--mqtt-topic";
        QTest::newRow("empty topic level")
            << QStringList{"--headless", "serve", "--mqtt", "b", "--mqtt-topic", "plant//x"} << "--mqtt-topic";
        // Port 0 is refused for the broker, while the window listener below accepts it.
        QTest::newRow("broker port 0") << QStringList{"--headless", "serve", "--mqtt", "b:0"} << "HOST:PORT";
        QTest::newRow("listen without value") << QStringList{"--headless", "serve", "--listen"} << "needs a value";
        QTest::newRow("host name to listen on") << QStringList{"--headless", "serve", "--listen", "pc:80"} << "IP address";
        // serve takes no positional file, unlike record.
        QTest::newRow("serve takes no file") << QStringList{"--headless", "serve", "x.pwq"} << "unexpected argument";
    }
    void refused()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, says);
        const ParsedCommandLine parsed = ParseCommandLine(args);
        QVERIFY(!parsed.line);
        // Only part of the message is checked: the row's text must appear somewhere in it.
        QVERIFY2(parsed.error.contains(says), qPrintable(parsed.error));
    }

    void windowsTakeTheSharingOptionsAlone()
    {
        SharingOptions o;
        // ParseWindowSharing skips the window system's own arguments, such as -platform xcb, and
        // returns an empty string on success; port 0 is kept as given.
        QCOMPARE(ParseWindowSharing({"--listen", "127.0.0.1:0", "-platform", "xcb"}, o), QString());
        QCOMPARE(o.listen->port, quint16(0));
        SharingOptions network;
        // An any-address listener without a token file is refused here, just as on the command
        // line.
        QVERIFY(ParseWindowSharing({"--listen", "[::]:8419"}, network).contains("--token-file"));
    }
};

QTEST_GUILESS_MAIN(TestSharingOptions)
#include "tst_sharingoptions.moc"
