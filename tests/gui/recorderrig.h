// A recorder wired to real labels and buttons (offscreen) and to hooks that note every call,
// with a clock that the test moves one second per tick.
#pragma once

#include "core/appstate.h"
#include "platform/clock.h"
#include "recording/recorder.h"
#include "support/scripteddialogs.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

// Builds a Recorder on an AppState, a FixedClock and ScriptedDialogs, with real offscreen widgets
// for its controls and with hooks that log each call into the fields below, so that a test can
// drive ticks and read back what the recorder asked for.
struct RecorderRig {
    AppState state;
    FixedClock clock; // 2011/01/10 14:30:05
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    QWidget window;
    QLabel* LblValue = new QLabel(QStringLiteral("12.34"), &window);
    QLabel* LblVal = new QLabel(QStringLiteral("50.0"), &window);
    QLabel* LblTime = new QLabel(&window);
    QLabel* LblCount = new QLabel(&window);
    QLabel* LblRecording = new QLabel(QStringLiteral("Rec"), &window);
    QLabel* LblFileName = new QLabel(&window);
    QLabel* LblSample = new QLabel(QStringLiteral("2 sec"), &window);
    QPushButton* CmdSaveStop = new QPushButton(QStringLiteral("Save As"), &window);
    QWidget* PicSampling = new QWidget(&window);

    // What the hooks were asked.
    QList<bool> toolbar;
    // listRows and listScrolls grow together, one entry per appendListRow call, so index i of each
    // belongs to the same row.
    QStringList listRows;
    QList<bool> listScrolls;
    QStringList dumps;
    // Set to false to make dumpList fail with a disk-full message; the path is logged either way.
    bool dumpSucceeds = true;
    int listCloses = 0;
    int timersOnCalls = 0;

    std::unique_ptr<Recorder> recorder;

    RecorderRig() {
        state.CurrentReading.Unit1 = QStringLiteral("A");
        state.CurrentReading.Unit2 = QStringLiteral("Hz");
        LblRecording->hide();
        window.show();
        PicSampling->show();

        RecorderControls c;
        c.LblValue = LblValue;
        c.LblVal = LblVal;
        c.LblTime = LblTime;
        c.LblCount = LblCount;
        c.LblRecording = LblRecording;
        c.LblFileName = LblFileName;
        c.LblSample = LblSample;
        c.CmdSaveStop = CmdSaveStop;
        c.PicSampling = PicSampling;
        c.parent = &window;
        c.setToolbarSave = [this](bool on) { toolbar << on; };
        c.appendListRow = [this](const QString& row, bool scroll) {
            listRows << row;
            listScrolls << scroll;
        };
        c.dumpList = [this](const QString& path, QString* error) {
            dumps << path;
            if (!dumpSucceeds && error)
                *error = QStringLiteral("No space left on device");
            return dumpSucceeds;
        };
        // Does to AppState what closing the list does, so the recorder sees the list closed after
        // calling this hook.
        c.closeList = [this] {
            ++listCloses;
            state.ListOpen = false;
            state.ListCount = 0;
        };
        c.timersOn = [this] { ++timersOnCalls; };
        recorder = std::make_unique<Recorder>(state, clock, dialogs, c);
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    void startRecording(const QString& file) {
        // The queued file name answers the next file dialog the recorder opens.
        dialogs.fileAnswers.enqueue(file);
        recorder->startFromButton();
    }

    void openList() {
        // Opens the list in AppState only, with no window, using the current reading's units: A
        // and Hz as set in the constructor.
        state.ListUnit1 = state.CurrentReading.Unit1;
        state.ListUnit2 = state.CurrentReading.Unit2;
        state.ListCount = 0;
        state.ListOpen = true;
    }

    // One timer tick; the clock then moves on by a second.
    void tick(int times = 1) {
        for (int i = 0; i < times; ++i) {
            recorder->Timer2_Timer();
            // The tick runs at the current time and only then moves the clock, so the first tick
            // sees the starting time.
            clock.advance(1);
        }
    }

    static QByteArray contents(const QString& file) {
        QFile f(file);
        // A file that cannot be opened reads as "<missing>", so that a compare shows the
        // difference instead of an empty byte array.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};
