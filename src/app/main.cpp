// Radozodi Panel: the port window first; once a port is chosen, the main window opens it
// and takes over. A port that cannot be opened ends the program with exit code 1.
// With --headless (or --help) it runs a task from the command line instead, without windows.
#include "core/appstate.h"
#include "app/program.h"
#include "headless/headless.h"
#include "panel/panel.h"
#include "platform/accessiblewindows.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "serial/port.h"

#include <QApplication>
#include <QPointer>

#include <memory>

int main(int argc, char* argv[])
{
    if (WantsCommandLine(argc, argv))
        return RunCommandLine(argc, argv);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Radozodi Panel"));
    PresentWidgetWindowsAsWindows();
    QtDialogs dialogs;
    Clock clock;
    AppState state;

    QPointer<Port> port = new Port(state);
    std::unique_ptr<Program> program;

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
    });
    port->show();

    const int code = app.exec();
    // Every handler has returned by now: the windows can go.
    program.reset();
    delete port.data();
    return code;
}
