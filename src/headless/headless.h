// Entry of the command line: runs on a QCoreApplication only, so no widget is ever created
// and no display is needed. SIGINT and SIGTERM ask the running task to stop; a recording
// then closes its file with every complete line in it.
#pragma once

// Whether these arguments ask for the command line (--headless, --help, --version).
bool WantsCommandLine(int argc, char** argv);

// Runs the command line; returns the process's exit status.
int RunCommandLine(int argc, char** argv);
