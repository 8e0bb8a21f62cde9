/*
 * Shares the live reading without recording. The sharing starts before the port is opened, so a
 * taken address or unreadable secret ends the run with the sharing status before the meter is
 * touched. Each frame polled from the meter then goes to the hub; a silent meter is reported to
 * the hub as lost and waited for, and sharing goes on when it answers.
 */
#include "headless/headlessserve.h"

#include "headless/meterlink.h"
#include "headless/servicenotify.h"
#include "meter/reading.h"
#include "sharing/sharing.h"

#include <utility>

HeadlessServe::HeadlessServe(const CommandLine& line, Clock& clock, Console console)
    : line_(line), clock_(clock), console_(std::move(console))
{
}

// Each line is printed only when its url or MQTT host is set; both go to standard error, which
// leaves standard output untouched.
void AnnounceSharing(const Console& console, int comPort, const QString& url, const SharingOptions& options,
                     const QString& meter)
{
    if (!url.isEmpty())
        console.err(QStringLiteral("COM%1: the live reading is at %2 (metrics at %2metrics)").arg(comPort).arg(url));
    if (!options.mqttHost.isEmpty())
        console.err(QStringLiteral("COM%1: publishing to the MQTT broker %2:%3 as %4/%5/state")
                        .arg(comPort)
                        .arg(options.mqttHost)
                        .arg(options.mqttPort)
                        .arg(options.mqttTopic, meter));
}

ExitCode HeadlessServe::run()
{
    Sharing sharing(clock_, line_.comPort);
    QString error;
    if (!sharing.start(line_.sharing, &error)) {
        console_.err(error);
        return ExitCode::Sharing;
    }
    MeterLink link(line_.comPort);
    if (!link.open(&error)) {
        console_.err(error);
        return ExitCode::Port;
    }
    AnnounceSharing(console_, line_.comPort, sharing.url(), line_.sharing, sharing.meterName());
    // ready() is sent only after both the sharing and the port have opened.
    ServiceNotifier service;
    service.ready();

    ReadingHub& hub = sharing.hub();
    Reading reading;
    for (;;) {
        const MeterLink::Poll p = link.poll(reading);
        if (p == MeterLink::Poll::Closing)
            break;
        // After a frame the loop goes straight to the next poll, with no delay of its own.
        if (p == MeterLink::Poll::Frame) {
            hub.readingTaken(reading, link.polls(), link.failedPolls());
            continue;
        }
        hub.linkLost(link.polls(), link.failedPolls());
        console_.err(QStringLiteral("COM%1: the meter does not answer; waiting for it").arg(line_.comPort));
        // A false result from waitForMeter ends the loop like a stop request.
        if (!link.waitForMeter())
            break;
        console_.err(QStringLiteral("COM%1: the meter answers again").arg(line_.comPort));
    }
    console_.err(QStringLiteral("COM%1: sharing has ended").arg(line_.comPort));
    // Every way out of the loop ends with Ok; only the two start steps return an error.
    return ExitCode::Ok;
}
