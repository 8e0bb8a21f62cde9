// A port-map folder of the test's own: XDG_RUNTIME_DIR points into a temporary folder for as
// long as this lives, so that tests never touch the user's real COM links.
#pragma once

#include <QDir>
#include <QTemporaryDir>

struct PrivatePortMap {
    QTemporaryDir runtime;
    QString ports; // the folder of the comN links

    PrivatePortMap() : ports(runtime.path() + QStringLiteral("/radozodi/ports"))
    {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        QDir().mkpath(ports);
    }
    bool isValid() const { return runtime.isValid() && QDir(ports).exists(); }
    QString link(int comPort) const { return ports + QStringLiteral("/com%1").arg(comPort); }
};
