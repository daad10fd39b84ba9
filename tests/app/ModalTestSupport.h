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
// The waiting ends early when context is destroyed.
inline void OnNextModal(std::function<void(QWidget*)> act, int triesLeft = 250,
                        QObject* context = qApp) {
  QTimer::singleShot(20, context, [act = std::move(act), triesLeft, context]() mutable {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      act(modal);
    } else if (triesLeft > 0) {
      OnNextModal(std::move(act), triesLeft - 1, context);
    }
  });
}

// Runs command and tells whether it opened a modal window (which is closed).
template <typename Command>
bool OpensModal(Command command) {
  bool opened = false;
  QObject watch;
  OnNextModal([&](QWidget* modal) {
    opened = true;
    modal->close();
  }, 250, &watch);
  command();
  // A modal window blocks the command until it is closed, so one that was
  // opened has been seen and closed by now.
  return opened;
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
// the result, which the caller reads after the command returned. then runs
// just before the answer, so that it can prepare for a box that follows.
inline std::shared_ptr<TBoxSeen> AnswerNextBox(QMessageBox::StandardButton answer,
                                               std::function<void()> then = {}) {
  auto seen = std::make_shared<TBoxSeen>();
  OnNextModal([seen, answer, then](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box) {
      modal->close();
      return;
    }
    seen->Shown = true;
    seen->Title = box->windowTitle();
    seen->Text = box->text();
    seen->Icon = box->icon();
    for (QAbstractButton* button : box->buttons()) seen->Buttons << box->standardButton(button);
    if (then) then();
    if (QAbstractButton* button = box->button(answer)) button->click();
    else box->close();
  });
  return seen;
}

}  // namespace lumeno::test
