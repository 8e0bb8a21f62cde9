// The tasks that read recorded files rather than the meter: the figures of a recording
// (stats) and its CSV export (export).
#pragma once

#include "headless/commandline.h"

struct Console;
class RecordReader;

// Reads the files in order through the reader, a piece at a time, so that a large file is
// never held whole. False with the reason in *error when a file cannot be read or is no data
// file (or its units differ from the files before it).
bool ReadDataFiles(const QStringList& paths, RecordReader& reader, QString* error);

// stats: prints the figures (text or JSON) to standard output; warnings to standard error.
ExitCode RunStats(const CommandLine& line, const Console& console);
// export: writes the CSV file; an existing one only with --overwrite, and only once the whole
// file has been written.
ExitCode RunExport(const CommandLine& line, const Console& console);
