// Turning and mirroring the shown picture (R, Shift+R, H, V). The view's
// bitmap is what Save, Print and Copy take, so they take it as shown.
#include <QLabel>

#include "app/ImageView.h"
#include "app/MainWindow.h"
#include "app/Widgets.h"

namespace lumeno {

void TForm1::TurnPicture(Orientation turn) {
  const TDisplayBitmap& shown = ImgView321->Bitmap();
  if (shown.Empty() || !Image4->isEnabled()) return;
  HoldShownPicture();
  const int aspectX = ImgView321->AspectX(), aspectY = ImgView321->AspectY();
  const TImageView::TDrawMode mode = ImgView321->DrawMode();
  const ResampleKernel kernel = ImgView321->Resampler();
  TDisplayBitmap turned = Oriented(shown, turn);
  const bool swap = SwapsSides(turn);
  ImgView321->AssignBitmap(std::move(turned), swap ? aspectY : aspectX, swap ? aspectX : aspectY);
  ImgView321->SetDrawMode(mode);
  ImgView321->SetResampler(kernel);
  DoZoom();
  const TDisplayBitmap& bitmap = ImgView321->Bitmap();
  Label4->setText(QString::asprintf("%dx%d", bitmap.Width, bitmap.Height));
  Label4->adjustSize();
  PictureEdited = true;
  UpdatePlace();
  UpdateWindowTitle();
}

}  // namespace lumeno
