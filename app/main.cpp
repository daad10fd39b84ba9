// lumeno [FILE | FOLDER]: the picture viewer. FILE, when given, is opened
// when the window appears; a FOLDER opens with its thumbnails.
#include <QFile>

#include <cstdio>

#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/MainWindow.h"

int main(int argc, char** argv) {
  // --help and --version need no display: answer them before the
  // application object connects to one.
  QStringList given;
  for (int i = 1; i < argc; ++i) given << QFile::decodeName(argv[i]);
  const lumeno::TCommandLine early = lumeno::ParseCommandLine(given);
  if (early.Action != lumeno::TCommandLine::TAction::Run) {
    const QString text = early.Action == lumeno::TCommandLine::TAction::Help
                             ? lumeno::ViewerUsage()
                             : lumeno::ViewerVersion();
    std::fputs(text.toLocal8Bit().constData(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }

  lumeno::TApplication app(argc, argv);
  // Read again: the application object has taken out its own options
  // (-platform, -display, ...).
  QStringList arguments = app.arguments();
  arguments.removeFirst();
  lumeno::TForm1 form(lumeno::ParseCommandLine(arguments).Paths);
  form.show();
  return app.exec();
}
