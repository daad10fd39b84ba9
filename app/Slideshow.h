// The slideshow: the window in full screen stepping through the listed
// folder on a timer, from the shown picture on and round again. Any key
// ends it (the key does nothing else), and so does a click.
#pragma once

#include <QObject>
#include <QTimer>

namespace lumeno {

class TForm1;

class TSlideshow : public QObject {
 public:
  explicit TSlideshow(TForm1& form);
  ~TSlideshow() override;

  bool Running() const { return FRunning; }
  // intervalMs between pictures; the window goes to full screen unless it
  // is there already, and comes back from it when the show ends.
  void Start(int intervalMs);
  void Stop();
  // Steps taken so far in this show (tests watch it).
  int Steps() const { return FSteps; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TForm1& FForm;
  QTimer FTimer;
  bool FRunning = false;
  bool FEnteredFullscreen = false;
  int FSteps = 0;
};

}  // namespace lumeno
