// The whole program (main window, recording, list windows, open command) on a virtual meter
// over a real pty: the meter runs in-process as COM3 in a private port-map folder, the
// dialogs are scripted and the clock stands still. The sample timer is set so far apart that
// only the test's own calls of Timer2_Timer take samples.
#pragma once

#include "core/appstate.h"
#include "app/program.h"
#include "panel/panel.h"
#include "platform/clock.h"
#include "platform/delay.h"
#include "support/privateportmap.h"
#include "support/scripteddialogs.h"
#include "vmeter/ptymeter.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

struct ProgramRig {
    static constexpr int Com = 3;

    PrivatePortMap portMap;
    QTemporaryDir files; // data files, list files and printouts
    vmeter::PtyMeter meter;
    AppState state;
    ScriptedDialogs dialogs;
    FixedClock clock; // 2011/01/10 14:30:05
    std::unique_ptr<Program> program;

    ProgramRig()
    {
        ResetShutdown();
        program = std::make_unique<Program>(state, dialogs, clock);
        panel().setQuitOnClose(false);
        panel().rs232.setAnswerBound(1.0);
        panel().Timer2->setInterval(24 * 3600 * 1000);
    }

    ~ProgramRig()
    {
        program.reset();
        ResetShutdown();
    }

    Panel& panel() { return program->panel(); }

    // Starts the meter with the given reading (paced at 9600 baud if asked) and the program on
    // it, and waits for the first reading on the panel; says why when it fails.
    bool start(const vmeter::LiveReading& reading = {}, bool pace9600 = false)
    {
        if (!meter.start(Com, pace9600)) {
            qWarning("virtual meter: %s", qPrintable(meter.error()));
            return false;
        }
        meter.engine().setReading(reading);
        state.ComPort = Com;
        QSignalSpy shown(&panel(), &Panel::readingShown);
        panel().show();
        if (!panel().Form_Load()) {
            if (!dialogs.asked.isEmpty())
                qWarning("start-up: %s", qPrintable(dialogs.asked.last().detail));
            return false;
        }
        return shown.wait(3000);
    }

    // Opens the real-time list, then starts a recording into `file` from the toolbar.
    QPointer<RealTimeList> recordWithList(const QString& file)
    {
        panel().CmdList_Click();
        QPointer<RealTimeList> list = program->realTimeList();
        dialogs.fileAnswers.enqueue(file);
        panel().Toolbar1_ButtonClick("Save");
        return list;
    }

    // Sample ticks one second apart.
    void tick(int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            panel().Timer2_Timer();
            clock.advance(1);
        }
    }

    QString path(const QString& name) const { return files.filePath(name); }

    static QByteArray contents(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};
