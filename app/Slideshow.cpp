#include "app/Slideshow.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>

#include "app/MainWindow.h"

namespace lumeno {

TSlideshow::TSlideshow(TForm1& form) : FForm(form) {
  connect(&FTimer, &QTimer::timeout, this, [this] {
    ++FSteps;
    FForm.SlideshowStep();
  });
}

TSlideshow::~TSlideshow() {
  if (FRunning) QCoreApplication::instance()->removeEventFilter(this);
}

void TSlideshow::Start(int intervalMs) {
  if (FRunning) return;
  FRunning = true;
  FSteps = 0;
  FEnteredFullscreen = !FForm.IsFullscreen();
  if (FEnteredFullscreen) FForm.GoFullscreen();
  // Keys go to whichever widget has the focus: the application's filter
  // sees them all first.
  QCoreApplication::instance()->installEventFilter(this);
  FTimer.start(intervalMs);
}

void TSlideshow::Stop() {
  if (!FRunning) return;
  FRunning = false;
  FTimer.stop();
  QCoreApplication::instance()->removeEventFilter(this);
  if (FEnteredFullscreen && FForm.IsFullscreen()) FForm.LeaveFullscreen();
}

bool TSlideshow::eventFilter(QObject* watched, QEvent* event) {
  if (FRunning) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::ShortcutOverride) {
      // The press ends the show; its release and repeats do nothing.
      if (type == QEvent::KeyPress) Stop();
      return true;
    }
    if (type == QEvent::MouseButtonPress) {
      Stop();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace lumeno

namespace lumeno {

bool TForm1::SlideshowRunning() const { return FSlideshow && FSlideshow->Running(); }

void TForm1::StartSlideshow() {
  // A show needs a listed folder with a picture in it.
  if (Browser.FileCount() == 0 || SlideshowRunning()) return;
  if (!FSlideshow) FSlideshow = std::make_unique<TSlideshow>(*this);
  FSlideshow->Start(Settings.SlideshowSeconds * 1000);
}

void TForm1::StopSlideshow() {
  if (FSlideshow) FSlideshow->Stop();
}

void TForm1::SlideshowStep() {
  const int count = int(Browser.FileList.size());
  if (count == 0) {
    StopSlideshow();
    return;
  }
  // The next picture that opens, round to the start after the last.
  const int from = Browser.CurrentOrFirst();
  StepFrom(from + 1, count - 1, 1, [this, from](bool shown) {
    if (!shown && SlideshowRunning()) StepFrom(0, from, 1);
  });
}

}  // namespace lumeno
