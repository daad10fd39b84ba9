// The zoom ladder, full screen, the keys and the mouse wheel.
#include <QAction>
#include <QKeyEvent>
#include <QScreen>
#include <QWheelEvent>

#include <cmath>

#include "app/ImageView.h"
#include "app/MainWindow.h"
#include "app/Widgets.h"

namespace lumeno {

int ZoomIndexToFit(int bitmapW, int bitmapH, int viewW, int viewH) {
  const double fx = bitmapW > viewW && bitmapW > 0 ? double(viewW) / double(bitmapW) : 1.0;
  const double fy = bitmapH > viewH && bitmapH > 0 ? double(viewH) / double(bitmapH) : 1.0;
  if (fx == 1.0 && fy == 1.0) return ZoomIndexOne;
  const double f = std::min(fx, fy);
  if (f <= ZoomLevels[0]) return 0;
  for (int n = ZoomIndexOne; n >= 0; --n)
    if (ZoomLevels[size_t(n)] <= f) return n;
  return 0;
}

void TForm1::AdjustZoom() {
  // The size the picture is shown at scale 1, its pixel aspect included.
  const TDisplayBitmap& bitmap = ImgView321->Bitmap();
  const double shownW = bitmap.Width * ImgView321->StretchX();
  const double shownH = bitmap.Height * ImgView321->StretchY();
  const int viewW = ImgView321->width(), viewH = ImgView321->height();
  FitScale = 0;
  ZoomIndex = ZoomIndexToFit(int(std::lround(shownW)), int(std::lround(shownH)), viewW, viewH);
  if (Settings.ViewChoices.EnlargeSmall && ZoomIndex == ZoomIndexOne && !bitmap.Empty())
    ZoomIndex = ZoomIndexToEnlarge(shownW, shownH, viewW, viewH);
  DoZoom();
}

double TForm1::ShownScale() const {
  return FitScale > 0 ? FitScale : ZoomLevels[size_t(ZoomIndex)];
}

void TForm1::DoZoom() {
  const double before = ImgView321->Scale();
  const double scale = ShownScale();
  ImgView321->SetScale(scale);
  ApplyZoomLook(scale, before);
}

void TForm1::ApplyZoomLook(double scale, double before) {
  // Reduced pictures are averaged (box kernel; a smooth kernel already in use
  // stays), enlarged ones keep sharp square pixels.
  if (scale < 1.0) {
    if (ImgView321->Resampler() == ResampleKernel::Nearest)
      ImgView321->SetResampler(ResampleKernel::Box);
  } else {
    ImgView321->SetResampler(ResampleKernel::Nearest);
  }
  ImgView321->viewport()->update();
  // A change of zoom is shown over the picture for a moment.
  if (scale != before && !ImgView321->Bitmap().Empty())
    ImgView321->ShowNote(QString::number(std::lround(scale * 100)) + " %");
  UpdatePlace();
}

// The ladder step after (up) or before the shown scale.
static int NextLadderStep(double scale, bool up) {
  const int last = int(ZoomLevels.size()) - 1;
  if (up) {
    for (int n = 0; n <= last; ++n)
      if (ZoomLevels[size_t(n)] > scale * 1.0001) return n;
    return last;
  }
  for (int n = last; n >= 0; --n)
    if (ZoomLevels[size_t(n)] < scale * 0.9999) return n;
  return 0;
}

// One zoom step up or down the ladder: from the ladder's step, or from a
// fitted scale to the ladder step after or before it.
static void StepLadder(TForm1& form, bool up) {
  const int last = int(ZoomLevels.size()) - 1;
  form.ZoomIndex = form.FitScale > 0 ? NextLadderStep(form.FitScale, up)
                                     : std::clamp(form.ZoomIndex + (up ? 1 : -1), 0, last);
  form.FitScale = 0;
}

void TForm1::FitToWindow() {
  const TDisplayBitmap& bitmap = ImgView321->Bitmap();
  if (bitmap.Empty()) return;
  const double shownW = bitmap.Width * ImgView321->StretchX();
  const double shownH = bitmap.Height * ImgView321->StretchY();
  const double f = std::min(ImgView321->width() / shownW, ImgView321->height() / shownH);
  // Within the ladder's ends.
  FitScale = std::clamp(f, ZoomLevels.front(), ZoomLevels.back());
  DoZoom();
}

void TForm1::ActualSize() {
  FitScale = 0;
  ZoomIndex = ZoomIndexOne;
  DoZoom();
}

void TForm1::ZoomWheelAt(int delta, QPointF pos) {
  FWheelRest += delta;
  while (FWheelRest >= 120 || FWheelRest <= -120) {
    const bool up = FWheelRest > 0;
    FWheelRest += up ? -120 : 120;
    const double before = ImgView321->Scale();
    StepLadder(*this, up);
    ImgView321->SetScaleAt(ShownScale(), pos);
    ApplyZoomLook(ShownScale(), before);
  }
}

void TForm1::ZoomIn() {
  StepLadder(*this, true);
  DoZoom();
}

void TForm1::ZoomOut() {
  StepLadder(*this, false);
  DoZoom();
}

bool TForm1::IsFullscreen() const { return FullScreen1->isChecked(); }

void TForm1::GoFullscreen() {
  SavedMaxHeight = maximumHeight();
  SavedStatusVisible = !StatusPanel->isHidden();
  FNormalGeometry = normalGeometry();
  FMaximizedBeforeFullscreen = windowState() & Qt::WindowMaximized;
  // The whole monitor, not only its usable part.
  setMaximumHeight(QWIDGETSIZE_MAX);
  StatusPanel->hide();
  Panel1->hide();
  // A full-screen window is not sized by its corner.
  Image7->hide();
  FullScreen1->setChecked(true);
  // A window manager lays a full-screen window over its monitor; without
  // one nobody would, so the window covers the monitor itself first (a
  // change of geometry after the state would end the full-screen state).
  if (QScreen* monitor = screen()) setGeometry(monitor->geometry());
  setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowFullScreen);
  Resizer();
}

void TForm1::LeaveFullscreen() {
  setMaximumHeight(SavedMaxHeight);
  StatusPanel->setVisible(SavedStatusVisible);
  Panel1->show();
  Image7->show();
  // Back to the window as it was: maximised, or normal in its old place
  // (which a window manager restores by itself).
  const Qt::WindowStates state = windowState() & ~(Qt::WindowFullScreen | Qt::WindowMaximized);
  if (FMaximizedBeforeFullscreen) {
    setWindowState(state | Qt::WindowMaximized);
  } else {
    setWindowState(state);
    if (FNormalGeometry.isValid()) setGeometry(FNormalGeometry);
  }
  FullScreen1->setChecked(false);
  Resizer();
}

void TForm1::FullScreen1Click() {
  if (IsFullscreen())
    LeaveFullscreen();
  else
    GoFullscreen();
}

bool TForm1::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  // The shortcuts overlay, while shown, takes Escape and Enter for its "OK".
  if (!KeysPanel->isHidden() &&
      (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter)) {
    Panel9Click();
    return true;
  }

  bool acted = false;
  const bool keypad = modifiers & Qt::KeypadModifier;
  const bool plain = !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));

  // Group 1: the first matching row only. Plus and minus count on the main
  // keyboard (with or without Shift) and on the keypad.
  if (key == Qt::Key_Escape && IsFullscreen()) {
    LeaveFullscreen();
    acted = true;
  } else if (key == Qt::Key_F11) {
    FullScreen1Click();
    acted = true;
  } else if (key == Qt::Key_Plus || (!keypad && key == Qt::Key_Equal)) {
    ZoomIn();
    acted = true;
  } else if (key == Qt::Key_Minus || (!keypad && key == Qt::Key_Underscore)) {
    ZoomOut();
    acted = true;
  } else if (plain && key == Qt::Key_F) {
    FitToWindow();
    acted = true;
  } else if (plain && ((!keypad && key == Qt::Key_1) || (keypad && key == Qt::Key_Slash))) {
    ActualSize();
    acted = true;
  } else if (plain && key == Qt::Key_R) {
    if (modifiers & Qt::ShiftModifier)
      RotateLeft();
    else
      RotateRight();
    acted = true;
  } else if (plain && key == Qt::Key_H) {
    FlipHorizontal();
    acted = true;
  } else if (plain && key == Qt::Key_V) {
    FlipVertical();
    acted = true;
  } else if (key == Qt::Key_F5) {
    StartSlideshow();
    acted = true;
  } else if (key == Qt::Key_Delete) {
    if (Delete1->isEnabled()) Delete1->trigger();
    acted = true;
  } else if (plain && key == Qt::Key_N) {
    TryAnotherFormat1->trigger();
    acted = true;
  }

  // Group 2: with Ctrl held, whatever else is held.
  if (modifiers & Qt::ControlModifier) {
    switch (key) {
      case Qt::Key_O: Image5Click(); acted = true; break;
      // The save action runs even while its button is disabled.
      case Qt::Key_S: Image4Click(); acted = true; break;
      case Qt::Key_B: Browseimages1->trigger(); acted = true; break;
      case Qt::Key_P: PrintImage1->trigger(); acted = true; break;
      case Qt::Key_C: CopytoClipboard1->trigger(); acted = true; break;
      case Qt::Key_V: PastefromClipboard1->trigger(); acted = true; break;
      default: break;
    }
  }

  // Group 3: stepping through the listed folder.
  if (Browser.CurrentIndex >= 0) {
    switch (key) {
      case Qt::Key_Home: key = 0; FirstImage(); acted = true; break;
      case Qt::Key_End: key = 0; LastImage(); acted = true; break;
      // The arrows and the page keys step like Space and Backspace.
      case Qt::Key_Space:
      case Qt::Key_Right:
      case Qt::Key_PageDown: NextImage(); acted = true; break;
      case Qt::Key_Backspace:
      case Qt::Key_Left:
      case Qt::Key_PageUp: PrevImage(); acted = true; break;
      default: break;
    }
    // Enter on a folder cell of the grid lists that folder.
    if (GridShown() && (key == Qt::Key_Return || key == Qt::Key_Enter) && Browser.LastCell >= 0 &&
        Browser.LastCell < int(Browser.FileList.size()) &&
        Browser.FileList[size_t(Browser.LastCell)].Thumb.State == TThumb::Folder) {
      OpenFolderEntry(Browser.LastCell);
      acted = true;
    }
  }
  return acted;
}

void TForm1::keyPressEvent(QKeyEvent* event) {
  if (FormKeyDown(event->key(), event->modifiers()))
    event->accept();
  else
    QWidget::keyPressEvent(event);
}

void TForm1::MouseWheel(int delta) {
  // One zoom step per notch; the small steps of a touchpad add up to one.
  FWheelRest += delta;
  while (FWheelRest >= 120) {
    FWheelRest -= 120;
    ZoomIn();
  }
  while (FWheelRest <= -120) {
    FWheelRest += 120;
    ZoomOut();
  }
}

void TForm1::wheelEvent(QWheelEvent* event) {
  MouseWheel(event->angleDelta().y());
  event->accept();
}

}  // namespace lumeno
