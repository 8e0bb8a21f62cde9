// The windows share the panel's reading: the JSON follows what the panel shows, a recording
// shows in the metrics, and a meter that falls silent shows as the link going down.
#include "app/windowsharing.h"
#include "panel/segmentdisplay.h"
#include "support/loopbackhttp.h"
#include "support/programrig.h"
#include "vmeter/options.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QtTest>

namespace {

vmeter::LiveReading Hex(const char* hex)
{
    return *vmeter::ParseReading(QString::fromLatin1(hex));
}

quint16 Port(const Sharing& s)
{
    return QUrl(s.url()).port();
}

QJsonObject SharedJson(const Sharing& s)
{
    return QJsonDocument::fromJson(Exchange(Port(s), Get("/api/reading")).body).object();
}

} // namespace

class TestPanelSharing : public QObject {
    Q_OBJECT

private slots:
    void sharesWhatThePanelShows()
    {
        ProgramRig rig;
        QVERIFY(rig.start(Hex("20123405000006")));
        SharingOptions options;
        options.listen = ListenAddress{QHostAddress(QHostAddress::LocalHost), 0};
        QString error;
        std::unique_ptr<Sharing> sharing = ShareThePanel(options, rig.panel(), rig.state, rig.clock, &error);
        QVERIFY2(sharing, qPrintable(error));

        QTRY_COMPARE_WITH_TIMEOUT(SharedJson(*sharing).value("text").toString(), QStringLiteral("12.34"), 10000);
        QCOMPARE(SharedJson(*sharing).value("link").toString(), QStringLiteral("up"));
        QCOMPARE(SharedJson(*sharing).value("time").toString().left(19), QStringLiteral("2011-01-10T14:30:05"));

        rig.meter.engine().setReading(Hex("20567805001406")); // 56.78 A with HOLD and MAX
        QTRY_COMPARE_WITH_TIMEOUT(SharedJson(*sharing).value("text").toString(), QStringLiteral("56.78"), 10000);
        QCOMPARE(rig.panel().LblValue->text(), QStringLiteral("56.78"));
        QCOMPARE(SharedJson(*sharing).value("flags").toVariant().toStringList(), (QStringList{"HOLD", "MAX"}));

        rig.dialogs.fileAnswers.enqueue(rig.files.filePath("shared.pwq"));
        rig.panel().CmdSaveStop_Click();
        rig.panel().Timer2_Timer();
        QTRY_VERIFY_WITH_TIMEOUT(Exchange(Port(*sharing), Get("/metrics")).body.contains("\nradozodi_recording 1\n"), 10000);

        // The panel waits for a silent meter inside its poll: the JSON is looked at from a
        // timer, which runs within that wait, and the meter answers again once it says "down".
        QJsonObject whileSilent;
        QTimer look;
        look.setInterval(250);
        look.callOnTimeout([&] {
            const QJsonObject o = SharedJson(*sharing);
            if (o.value("link").toString() == QLatin1String("down") && whileSilent.isEmpty()) {
                whileSilent = o;
                rig.meter.engine().setFault(vmeter::Fault::None);
            }
        });
        look.start();
        rig.meter.engine().setFault(vmeter::Fault::Silent);
        QTRY_VERIFY_WITH_TIMEOUT(!whileSilent.isEmpty(), 20000);
        QCOMPARE(whileSilent.value("text").toString(), QStringLiteral("56.78")); // the last reading stays
        look.stop();
        QTRY_COMPARE_WITH_TIMEOUT(SharedJson(*sharing).value("link").toString(), QStringLiteral("up"), 15000);

        // The counters are the panel's own: every poll byte and ping, and each that brought no
        // frame (at least the six polls and the seventh that gave the meter up).
        const QByteArray metrics = Exchange(Port(*sharing), Get("/metrics")).body;
        const auto counter = [&](const QByteArray& name) {
            const int at = metrics.indexOf("\n" + name + ' ');
            return at < 0 ? -1 : metrics.mid(at + name.size() + 2).split('\n').first().toLongLong();
        };
        QVERIFY2(counter("radozodi_polls_failed_total") >= 7, metrics.constData());
        QVERIFY2(counter("radozodi_polls_total") > counter("radozodi_polls_failed_total"), metrics.constData());
    }
};

QTEST_MAIN(TestPanelSharing)
#include "tst_panelsharing.moc"
