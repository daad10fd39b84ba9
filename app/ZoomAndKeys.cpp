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
  ZoomIndex = ZoomIndexToFit(int(std::lround(shownW)), int(std::lround(shownH)), viewW, viewH);
  if (Settings.ViewChoices.EnlargeSmall && ZoomIndex == ZoomIndexOne && !bitmap.Empty())
    ZoomIndex = ZoomIndexToEnlarge(shownW, shownH, viewW, viewH);
  DoZoom();
}

void TForm1::DoZoom() {
  const double scale = ZoomLevels[size_t(ZoomIndex)];
  ImgView321->SetScale(scale);
  // Reduced pictures are averaged (box kernel; a smooth kernel already in use
  // stays), enlarged ones keep sharp square pixels.
  if (scale < 1.0) {
    if (ImgView321->Resampler() == ResampleKernel::Nearest)
      ImgView321->SetResampler(ResampleKernel::Box);
  } else {
    ImgView321->SetResampler(ResampleKernel::Nearest);
  }
  ImgView321->viewport()->update();
}

void TForm1::ZoomIn() {
  ZoomIndex = std::min(ZoomIndex + 1, int(ZoomLevels.size()) - 1);
  DoZoom();
}

void TForm1::ZoomOut() {
  ZoomIndex = std::max(ZoomIndex - 1, 0);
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

  // Group 1: the first matching row only. Plus and minus count on the main
  // keyboard only (with or without Shift); the keypad's do nothing.
  if (key == Qt::Key_Escape && IsFullscreen()) {
    LeaveFullscreen();
    acted = true;
  } else if (key == Qt::Key_F11) {
    FullScreen1Click();
    acted = true;
  } else if (!keypad && (key == Qt::Key_Plus || key == Qt::Key_Equal)) {
    ZoomIn();
    acted = true;
  } else if (!keypad && (key == Qt::Key_Minus || key == Qt::Key_Underscore)) {
    ZoomOut();
    acted = true;
  } else if (key == Qt::Key_Delete) {
    if (Delete1->isEnabled()) Delete1->trigger();
    acted = true;
  } else if (key == Qt::Key_N && !(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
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
