// The viewer's command line: lumeno [--help | --version] [FILE | FOLDER].
// It is read before the application object exists, so that --help and
// --version answer on standard output without a display.
#pragma once

#include <QString>
#include <QStringList>

namespace lumeno {

struct TCommandLine {
  enum class TAction { Run, Help, Version };
  TAction Action = TAction::Run;
  // What remains once the options are taken out: the first names the
  // picture or folder to open.
  QStringList Paths;
};

// Reads the arguments (without the program's name). "--" ends the options,
// so that "lumeno -- --help" opens a file named "--help". Any other argument,
// also one starting with "-", is a path, as it always was.
TCommandLine ParseCommandLine(const QStringList& arguments);

// What --help and --version print.
QString ViewerUsage();
QString ViewerVersion();

}  // namespace lumeno
