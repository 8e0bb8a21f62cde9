// COM numbers to devices: the order of system ports, and the port-map folder's links.
#include "platform/portmap.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "support/privateportmap.h"

// Every slot shares the one PrivatePortMap member, using its ports folder and runtime directory.
class TestPortMap : public QObject {
    Q_OBJECT

    PrivatePortMap map_;

private slots:
    void initTestCase()
    {
        QVERIFY(map_.isValid());
    }

    void folder()
    {
        // With the fixture in place, PortMapDir returns the fixture's folder; without
        // XDG_RUNTIME_DIR it falls back to a folder under /tmp.
        QCOMPARE(PortMapDir(), map_.ports);
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("XDG_RUNTIME_DIR");
        QVERIFY(PortMapDir().startsWith("/tmp/radozodi-"));
        QVERIFY(PortMapDir().endsWith("/ports"));
        // The variable is put back so later slots see the fixture's folder again.
        qputenv("XDG_RUNTIME_DIR", saved);
    }

    void systemOrder_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("ordered");
        QTest::newRow("usb first") << QStringList{"/dev/ttyS0", "/dev/ttyUSB0"}
                                   << QStringList{"/dev/ttyUSB0", "/dev/ttyS0"};
        QTest::newRow("acm with usb") << QStringList{"/dev/ttyS1", "/dev/ttyACM0", "/dev/ttyUSB1", "/dev/ttyUSB0"}
                                      << QStringList{"/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyS1"};
        // Numbers compare as numbers, so ttyS2 comes before ttyS10, and a number too long for any
        // integer type still sorts after ttyS3.
        QTest::newRow("numbers, not letters") << QStringList{"ttyS10", "ttyS2", "ttyS1"}
                                              << QStringList{"ttyS1", "ttyS2", "ttyS10"};
        QTest::newRow("huge number") << QStringList{"ttyS99999999999999999999999", "ttyS3"}
                                     << QStringList{"ttyS3", "ttyS99999999999999999999999"};
        QTest::newRow("empty") << QStringList{} << QStringList{};
    }
    void systemOrder()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, ordered);
        QCOMPARE(OrderSystemPorts(names), ordered);
    }

    void mapEntries()
    {
        QFile device(map_.runtime.path() + "/tty-real");
        QVERIFY(device.open(QIODevice::WriteOnly));
        device.close();
        // com2 links to an existing file, and com9 links to one that was never created.
        QVERIFY(QFile::link(device.fileName(), map_.ports + "/com2"));
        QVERIFY(QFile::link(map_.runtime.path() + "/tty-gone", map_.ports + "/com9"));

        const PortTarget mapped = ResolveComPort(2);
        QCOMPARE(mapped.device, device.fileName());
        QVERIFY(mapped.description.contains(device.fileName()));

        const PortTarget dangling = ResolveComPort(9); // the map wins even when its link is dead
        QVERIFY(dangling.device.isEmpty());
        QVERIFY(dangling.description.startsWith("no device"));

        // 0, negative numbers and 17 all resolve to no device.
        for (int outside : {0, -1, 17})
            QVERIFY(ResolveComPort(outside).device.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPortMap)
#include "tst_portmap.moc"
