// Radozodi Panel: the port window first; once a port is chosen, the main window opens it
// and takes over. A port that cannot be opened ends the program with exit code 1.
// With --headless (or --help) it runs a task from the command line instead, without windows.
// With --listen (or --mqtt) the windows share the panel's reading as the headless serve does.
#include "core/appstate.h"
#include "app/program.h"
#include "app/windowsharing.h"
#include "headless/commandline.h"
#include "headless/headless.h"
#include "panel/panel.h"
#include "platform/accessiblewindows.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "serial/port.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <memory>

int main(int argc, char* argv[])
{
    if (WantsCommandLine(argc, argv))
        return RunCommandLine(argc, argv);

    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    SharingOptions sharingOptions;
    if (const QString error = ParseWindowSharing(args, sharingOptions); !error.isEmpty()) {
        std::fprintf(stderr, "radozodi-panel: %s\n", qPrintable(error));
        return static_cast<int>(ExitCode::Usage);
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Radozodi Panel"));
    PresentWidgetWindowsAsWindows();
    QtDialogs dialogs;
    Clock clock;
    AppState state;

    QPointer<Port> port = new Port(state);
    std::unique_ptr<Program> program;
    std::unique_ptr<Sharing> sharing;

    QObject::connect(port, &Port::portChosen, &app, [&] {
        if (program)
            return;
        program = std::make_unique<Program>(state, dialogs, clock);
        program->panel().show();
        if (!program->panel().Form_Load()) {
            program->panel().hide();
            QCoreApplication::exit(1);
            return;
        }
        port->close();
        port->deleteLater();
        if (sharingOptions.any()) {
            QString error;
            sharing = ShareThePanel(sharingOptions, program->panel(), state, clock, &error);
            if (!sharing) {
                std::fprintf(stderr, "radozodi-panel: the live reading cannot be shared: %s\n", qPrintable(error));
                // Shown once this handler has returned, on the main window, which outlives it.
                QTimer::singleShot(0, &program->panel(), [&, error] {
                    static_cast<Dialogs&>(dialogs).message(&program->panel(),
                                                           QStringLiteral("The live reading cannot be shared: ") + error);
                });
                return;
            }
            if (!sharing->url().isEmpty())
                std::fprintf(stderr, "radozodi-panel: the live reading is at %s\n", qPrintable(sharing->url()));
        }
    });
    port->show();

    const int code = app.exec();
    // Every handler has returned by now: the windows can go.
    sharing.reset();
    program.reset();
    delete port.data();
    return code;
}
