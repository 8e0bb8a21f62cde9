// What the sharing hands out: the latest reading with its time and the state of the link and
// of the poll, copied once per poll and passed by value between threads (the texts are
// implicitly shared, so a copy costs a few reference counts).
#pragma once

#include "meter/reading.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>

struct SharedReading {
    Reading reading;        // the last decoded reading (kept while the link is down)
    QDateTime time;         // when it was decoded, in the PC's zone; invalid before the first
    bool linkUp = false;    // the meter answers the poll
    qint64 readings = 0;    // readings decoded so far: a new one when this grows
    qint64 polls = 0;       // polls sent to the meter
    qint64 failedPolls = 0; // polls that brought no live frame
    bool recording = false; // a recording runs
    qint64 records = 0;     // records the running recording has written
};

Q_DECLARE_METATYPE(SharedReading)
