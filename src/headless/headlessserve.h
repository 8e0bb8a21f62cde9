// Sharing without windows: polls the meter back to back as the main window does and hands
// each reading to the sharing (HTTP and MQTT). A meter that stops answering shows as link
// down and is waited for; the run ends with Ctrl+C or SIGTERM only.
#pragma once

#include "headless/commandline.h"
#include "headless/console.h"

class Clock;

class HeadlessServe {
public:
    HeadlessServe(const CommandLine& line, Clock& clock, Console console);

    ExitCode run();

private:
    CommandLine line_;
    Clock& clock_;
    Console console_;
};

// Says on the console what is shared and where.
void AnnounceSharing(const Console& console, int comPort, const QString& url, const SharingOptions& options,
                     const QString& meter);
