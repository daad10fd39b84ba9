/*
 * Sorts the arguments into one action and a list of paths in a single pass, and holds the texts
 * that answer the two informational actions.
 */
#include "app/CommandLine.h"

namespace lumeno {

TCommandLine ParseCommandLine(const QStringList& arguments) {
  TCommandLine line;
  // Stays true until the first "--". That one is dropped, and whatever follows, a second "--"
  // included, falls through to Paths: "-- --help a.png" leaves the action at Run with two paths.
  bool options = true;
  for (const QString& argument : arguments) {
    if (options && argument == "--") {
      options = false;
    } else if (options && (argument == "--help" || argument == "-h")) {
      // The first of --help and --version wins.
      if (line.Action == TCommandLine::TAction::Run) line.Action = TCommandLine::TAction::Help;
    } else if (options && argument == "--version") {
      if (line.Action == TCommandLine::TAction::Run) line.Action = TCommandLine::TAction::Version;
    } else {
      line.Paths << argument;
    }
  }
  return line;
}

QString ViewerUsage() {
  return QStringLiteral(
      "Usage: lumeno [FILE | FOLDER]\n"
      "The Lumeno Desktop picture viewer.\n"
      "\n"
      "  FILE       show the picture; the keys step through its folder\n"
      "  FOLDER     show the folder's first picture beside its thumbnails\n"
      "  --help     print this help and exit\n"
      "  --version  print the version and exit\n"
      "\n"
      "Keys: Space, Right or Page Down next picture; Backspace, Left or Page Up\n"
      "previous; Home first; End last; + and - zoom; F11 full screen; Escape\n"
      "leaves it. The menu's \"Keyboard shortcuts\" lists the rest.\n"
      "\n"
      "Settings: $XDG_CONFIG_HOME/lumeno/LumenoD.ini (~/.config/lumeno/ by\n"
      "default), or LumenoD.ini beside the program when one is there.\n");
}

QString ViewerVersion() {
  // LUMENO_VERSION must be a macro that expands to a string literal, since it is joined to its
  // neighbours at compile time.
  return QStringLiteral("Lumeno Desktop " LUMENO_VERSION "\n");
}

}  // namespace lumeno
