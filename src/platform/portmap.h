// How COM numbers map to serial devices.
//   1. An entry comN in the port-map folder (a symlink to the device) wins. The folder is
//      $XDG_RUNTIME_DIR/radozodi/ports/, or /tmp/radozodi-<uid>/ports/ without that variable.
//   2. Otherwise COM n is the n-th serial port the system reports: USB adapters (ttyUSB*,
//      ttyACM*) first, then the others, each group sorted by name.
#pragma once

#include <QString>
#include <QStringList>

// COM numbers run from 1 to this.
constexpr int MaxComPort = 16;

QString PortMapDir();

struct PortTarget {
    QString device;      // path to open; empty when COM n resolves to nothing
    QString description; // for the port window, such as "/dev/ttyUSB0 (FTDI USB-Serial)" or "no device"
};

PortTarget ResolveComPort(int comPort);

// Orders system port names as the mapping does (USB adapters first, then by name).
QStringList OrderSystemPorts(QStringList names);
