// lumeno [FILE]: the picture viewer. FILE, when given, is opened when the
// window appears.
#include "app/Application.h"
#include "app/MainWindow.h"

int main(int argc, char** argv) {
  lumeno::TApplication app(argc, argv);
  QStringList arguments = app.arguments();
  arguments.removeFirst();
  lumeno::TForm1 form(arguments);
  form.show();
  return app.exec();
}
