// The program-wide state, one instance made at start-up and handed by reference to every
// window that reads or changes it. Tests make a fresh one each.
#pragma once

#include "meter/reading.h"

#include <QByteArray>
#include <QString>

struct AppState {
    // Serial link
    int ComPort = 0;   // COM number in use, 1..16 (0 until the user has chosen one)
    int MeterReply = 0; // byte obtained by the last read exchange

    Reading CurrentReading;

    // PC recording
    bool Recording = false;
    QString RecFileName; // full path of the recording's data file, as the save dialog returned it
    bool FileChosen = false;
    qint64 RecCount = 0;
    QString RecUnit1, RecUnit2;
    int SampleInterval = 2; // seconds, 1..86400
    int SampleTicks = 0;    // ticks since the last sample; 0 means sample at the next tick

    // Real-time list
    bool ListOpen = false;
    qint64 ListCount = 0;
    QString ListUnit1, ListUnit2;

    // Real-time graph
    bool GraphOpen = false;
    QString GraphUnit1, GraphUnit2;
    double GraphUpper = 0, GraphLower = 0, GraphMax = 0, GraphMin = 0;

    // Data plot
    bool PlotOpen = false;
    QString PlotUnit;
    double PlotUpper = 0, PlotLower = 0, PlotMax = 0, PlotMin = 0;
    qint64 PlotCount = 0, PlotFrom = 0, PlotTo = 0, PlotSpan = 0;

    // Logger memory as downloaded from the meter
    QByteArray LoggerImage;
};
