// Answering the modal dialogs and message boxes a command opens: a timer
// waits for the box to appear, reads it and answers it from inside the box's
// own event loop.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace lumeno::test {

// Runs act on the next modal widget once one is open (within about 5 s).
inline void OnNextModal(std::function<void(QWidget*)> act, int triesLeft = 250) {
  QTimer::singleShot(20, qApp, [act = std::move(act), triesLeft]() mutable {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      act(modal);
    } else if (triesLeft > 0) {
      OnNextModal(std::move(act), triesLeft - 1);
    }
  });
}

// What a message box showed and how it was answered.
struct TBoxSeen {
  bool Shown = false;
  QString Title;
  QString Text;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  QList<QMessageBox::StandardButton> Buttons;
};

// Answers the next message box with the button; the box's content goes into
// the result, which the caller reads after the command returned.
inline std::shared_ptr<TBoxSeen> AnswerNextBox(QMessageBox::StandardButton answer) {
  auto seen = std::make_shared<TBoxSeen>();
  OnNextModal([seen, answer](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box) {
      modal->close();
      return;
    }
    seen->Shown = true;
    seen->Title = box->windowTitle();
    seen->Text = box->text();
    seen->Icon = box->icon();
    for (QAbstractButton* button : box->buttons())
      seen->Buttons << box->standardButton(button);
    if (QAbstractButton* button = box->button(answer)) button->click();
    else box->close();
  });
  return seen;
}

}  // namespace lumeno::test
