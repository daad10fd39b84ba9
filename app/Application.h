// TApplication: the program's application object. It names the program and
// is the one place where an error that escapes a command ends up: the
// command stops, its text is shown in a message box, and the window keeps
// running.
#pragma once

#include <QApplication>
#include <QString>

#include <functional>

namespace lumeno {

class TApplication : public QApplication {
  Q_OBJECT

 public:
  TApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  // Shows the text of an error that ended a command. Tests replace it to
  // read the text without a modal box.
  static std::function<void(const QString&)> ReportError;
  static void ShowErrorBox(const QString& text);
};

}  // namespace lumeno
