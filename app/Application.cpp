/*
 * Puts the delivery of events inside a try block, so that an exception thrown by a handler becomes
 * a text passed to ReportError.
 */
#include "app/Application.h"

#include <QMessageBox>

#include <exception>

namespace lumeno {

std::function<void(const QString&)> TApplication::ReportError = &TApplication::ShowErrorBox;

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName("Lumeno Desktop");
  setApplicationDisplayName("Lumeno Desktop");
  setDesktopFileName("lumeno");
}

void TApplication::ShowErrorBox(const QString& text) {
  QMessageBox box(QMessageBox::Critical, "Lumeno Desktop", text, QMessageBox::Ok,
                  activeWindow());
  box.exec();
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ReportError(QString::fromUtf8(error.what()));
  } catch (...) {
    ReportError("Unknown error");
  }
  // Reached only after a caught exception: the event counts as not handled and the event loop goes
  // on.
  return false;
}

}  // namespace lumeno
