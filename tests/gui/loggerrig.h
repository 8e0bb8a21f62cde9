// The whole program on the virtual meter, with the logger's waits made short: no pause after a
// transfer, and a transfer that hears nothing for half a second gives up.
#pragma once

#include "support/programrig.h"

#include "logger/logger.h"
#include "logger/memory.h"
#include "logger/setup.h"
#include "vmeter/demodata.h"

#include <QStandardItemModel>
#include <QTableView>

struct LoggerRig : ProgramRig {
    LoggerRig()
    {
        logger().setSettleSeconds(0);
        logger().setIdleBound(0.5);
    }

    Logger& logger() { return program->logger(); }
    Memory* memory() { return logger().memory(); }
    vmeter::Engine& engine() { return meter.engine(); }

    // The Memory window's set rows as TAB-separated text.
    QStringList setRows()
    {
        QStringList rows;
        for (int r = 0; memory() && r < memory()->setRowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < 5; ++c)
                cells << memory()->gridText(r, c);
            rows << cells.join('\t');
        }
        return rows;
    }

    // The rows of the open DataList, heading first, as TAB-separated text.
    QStringList dataListRows()
    {
        QStringList rows;
        if (DataList* list = logger().dataList())
            for (int r = 0; r < list->model().rowCountWithHeading(); ++r)
                rows << list->model().cells(r).join('\t');
        return rows;
    }
};

// A logger record from plain numbers (see vmeter::MakeReading).
inline vmeter::LiveReading Record(std::uint8_t function, int value1, int decimals1, int value2 = 500,
                                  int decimals2 = 1, std::uint8_t status = 0)
{
    return vmeter::MakeReading(function, value1, decimals1, value2, decimals2, status);
}

inline QDateTime At(int y, int mo, int d, int h, int mi, int s) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s)); }
