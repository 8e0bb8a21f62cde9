// The toolbar's dispatch and the buttons of the main window. The real-time list and graph
// commands set their shared state here; the windows themselves and the recording, file,
// clock and logger commands are handed over through the hooks.
#include "panel/panel.h"

#include "core/appstate.h"

#include <QFrame>
#include <QRadioButton>

// Every key but "Sampling" hides the sampling panel first, so "Sampling" toggles it and any other
// button closes it. Keys that match no branch do nothing.
void Panel::Toolbar1_ButtonClick(const QString& key)
{
    if (key != QLatin1String("Sampling"))
        PicSampling->hide();

    if (key == QLatin1String("Save")) {
        // true marks the toolbar as the source; CmdOpen_Click and CmdSaveStop_Click pass false to
        // the same hooks.
        if (saveCommand)
            saveCommand(true);
    } else if (key == QLatin1String("Open")) {
        if (openCommand)
            openCommand(true);
    } else if (key == QLatin1String("List")) {
        CmdList_Click();
    } else if (key == QLatin1String("Graph")) {
        CmdGraph_Click();
    } else if (key == QLatin1String("Sampling")) {
        PicSampling->setVisible(!PicSampling->isVisible());
    } else if (key == QLatin1String("ID")) {
        IdCode();
    } else if (key == QLatin1String("RTC")) {
        if (rtcCommand)
            rtcCommand();
    } else if (key == QLatin1String("Logger")) {
        CmdMemory_Click();
    }
    // "Erase": the meter has no erase command; the button does nothing.
}

void Panel::CmdOpen_Click()
{
    if (openCommand)
        openCommand(false);
}

void Panel::CmdSaveStop_Click()
{
    if (saveCommand)
        saveCommand(false);
}

void Panel::CmdSampling_Click() {}

void Panel::CmdMemory_Click()
{
    if (memoryCommand)
        memoryCommand();
}

void Panel::CmdTimeSet_Click()
{
    if (timeSetCommand)
        timeSetCommand();
}

void Panel::CmdList_Click()
{
    // A second click while the list is open changes nothing, not even the count.
    if (state_.ListOpen)
        return;
    // The units are copied before the hook runs, so the window it opens can read them; the count
    // is reset and the open flag set only after the hook returns.
    state_.ListUnit1 = state_.CurrentReading.Unit1;
    state_.ListUnit2 = state_.CurrentReading.Unit2;
    if (openRealTimeList)
        openRealTimeList();
    state_.ListCount = 0;
    state_.ListOpen = true;
}

void Panel::CmdGraph_Click()
{
    // Unlike the list, GraphOpen is set before the hook runs.
    if (state_.GraphOpen)
        return;
    const QString unit = state_.CurrentReading.Unit1;
    if (unit == QLatin1String("KW") || unit == QLatin1String("KVA"))
        return; // no graph of power readings

    struct Limits {
        const char* unit;
        double upper, lower, max, min;
    };
    static const Limits limits[] = {{"A", 1000, -1000, 1000, 0},
                                    {"V", 1000, -1000, 1000, 0},
                                    {"KOhm", 1000, 0, 1000, 0},
                                    {"Diode(V)", 2, 0, 2, 0}};
    state_.GraphUnit1 = unit;
    state_.GraphUnit2 = state_.CurrentReading.Unit2;
    // A unit found in the table sets all four limits; for "KOhm" that is upper 1000, lower 0, max
    // 1000, min 0. A unit not in the table keeps whatever limits the state already held.
    for (const Limits& l : limits) {
        if (unit == QLatin1String(l.unit)) {
            state_.GraphUpper = l.upper;
            state_.GraphLower = l.lower;
            state_.GraphMax = l.max;
            state_.GraphMin = l.min;
        }
    }
    state_.GraphOpen = true;
    if (openRealTimeGraph)
        openRealTimeGraph();
}

void Panel::CmdSamplingOK_Click()
{
    // The meter option goes to the meter through MeterSamplingTime; otherwise the PC interval is
    // left to the hook.
    if (OptMeter->isChecked()) {
        MeterSamplingTime();
    } else if (pcSamplingCommand) {
        pcSamplingCommand();
    }
}
