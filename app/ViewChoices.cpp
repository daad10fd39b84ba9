// "View choices", a submenu of the main menu: the pixel aspect of old
// machines, enlarging small pictures, the C64 palette and the blending of
// interlaced pictures. The first two change only how the shown picture is
// drawn; the last two change how pictures are decoded, so the shown picture
// and the thumbnails are decoded anew when they change. Saving writes the
// decoded picture: the pixels in the chosen palette, blended or not, at their
// own size (neither stretched nor enlarged).
#include "app/ViewChoices.h"

#include <QAction>
#include <QActionGroup>
#include <QFileInfo>
#include <QMenu>

#include <algorithm>
#include <cmath>

#include "app/ImageView.h"
#include "app/MainWindow.h"
#include "app/PictureLoader.h"
#include "app/Widgets.h"
#include "core/DisplayConversion.h"
#include "core/Resample.h"

namespace lumeno {

TPixelStretch PixelStretch(int aspectX, int aspectY) {
  aspectX = std::max(aspectX, 1);
  aspectY = std::max(aspectY, 1);
  TPixelStretch stretch;
  if (aspectX > aspectY) stretch.X = double(aspectX) / aspectY;
  if (aspectY > aspectX) stretch.Y = double(aspectY) / aspectX;
  return stretch;
}

int ZoomIndexToEnlarge(double shownW, double shownH, int viewW, int viewH) {
  for (int n = int(ZoomLevels.size()) - 1; n > ZoomIndexOne; --n) {
    const double z = ZoomLevels[size_t(n)];
    if (z != std::floor(z)) continue;
    if (shownW * z <= viewW && shownH * z <= viewH) return n;
  }
  return ZoomIndexOne;
}

void TForm1::CreateViewChoicesMenu() {
  ViewChoices1 = PopupMenu1->addMenu("View choices");
  ViewChoices1->setObjectName("ViewChoices1");
  ViewChoices1->setFont(PopupMenu1->font());
  ViewChoices1->setStyleSheet(PopupMenu1->styleSheet());

  PixelAspect1 = ViewChoices1->addAction("Pixel aspect");
  PixelAspect1->setObjectName("PixelAspect1");
  PixelAspect1->setCheckable(true);
  EnlargeSmall1 = ViewChoices1->addAction("Enlarge small pictures");
  EnlargeSmall1->setObjectName("EnlargeSmall1");
  EnlargeSmall1->setCheckable(true);

  C64Palette1 = ViewChoices1->addMenu("C64 palette");
  C64Palette1->setObjectName("C64Palette1");
  C64Palette1->setFont(PopupMenu1->font());
  C64Palette1->setStyleSheet(PopupMenu1->styleSheet());
  auto* palettes = new QActionGroup(C64Palette1);
  palettes->setExclusive(true);
  for (int i = 0; i < int(C64PaletteChoice::Count); ++i) {
    const auto choice = C64PaletteChoice(i);
    const std::string_view name = C64PaletteName(choice);
    QAction* item = C64Palette1->addAction(QString::fromLatin1(name.data(), qsizetype(name.size())));
    item->setObjectName("C64Palette" + item->text());
    item->setCheckable(true);
    item->setData(i);
    palettes->addAction(item);
    connect(item, &QAction::triggered, this, [this, choice] { SetC64Palette(choice); });
  }

  BlendInterlaced1 = ViewChoices1->addAction("Blend interlaced pictures");
  BlendInterlaced1->setObjectName("BlendInterlaced1");
  BlendInterlaced1->setCheckable(true);
  FittedColors1 = ViewChoices1->addAction("Fitted colours");
  FittedColors1->setObjectName("FittedColors1");
  FittedColors1->setCheckable(true);

  connect(FittedColors1, &QAction::triggered, this, &TForm1::SetFittedColors);
  connect(PixelAspect1, &QAction::triggered, this, &TForm1::SetPixelAspect);
  connect(EnlargeSmall1, &QAction::triggered, this, &TForm1::SetEnlargeSmall);
  connect(BlendInterlaced1, &QAction::triggered, this, &TForm1::SetBlendInterlaced);
  UpdateViewChoicesMenu();
}

void TForm1::UpdateViewChoicesMenu() {
  PixelAspect1->setChecked(Settings.ViewChoices.PixelAspect);
  EnlargeSmall1->setChecked(Settings.ViewChoices.EnlargeSmall);
  BlendInterlaced1->setChecked(Settings.ViewChoices.Read.BlendInterlaced);
  FittedColors1->setChecked(Settings.ViewChoices.FittedColors);
  for (QAction* item : C64Palette1->actions())
    item->setChecked(item->data().toInt() == int(Settings.ViewChoices.Read.C64Palette));
}

void TForm1::SetPixelAspect(bool on) {
  Settings.ViewChoices.PixelAspect = on;
  UpdateViewChoicesMenu();
  ImgView321->SetPixelAspectShown(on);
  // A picture fitted to the view is fitted again to its new shape.
  if (Settings.ViewChoices.EnlargeSmall && Image4->isEnabled()) AdjustZoom();
  RemakeThumbs();
}

void TForm1::SetFittedColors(bool on) {
  Settings.ViewChoices.FittedColors = on;
  UpdateViewChoicesMenu();
}

void TForm1::SetEnlargeSmall(bool on) {
  Settings.ViewChoices.EnlargeSmall = on;
  UpdateViewChoicesMenu();
  if (Image4->isEnabled()) AdjustZoom();
}

void TForm1::SetC64Palette(C64PaletteChoice choice) {
  const bool changed = choice != Settings.ViewChoices.Read.C64Palette;
  Settings.ViewChoices.Read.C64Palette = choice;
  UpdateViewChoicesMenu();
  if (!changed) return;
  DecodeAgain();
  RemakeThumbs();
}

void TForm1::SetBlendInterlaced(bool on) {
  const bool changed = on != Settings.ViewChoices.Read.BlendInterlaced;
  Settings.ViewChoices.Read.BlendInterlaced = on;
  UpdateViewChoicesMenu();
  if (!changed) return;
  DecodeAgain();
  RemakeThumbs();
}

void TForm1::DecodeAgain() {
  // Only a picture shown from its file can be decoded anew; a pasted one
  // stays. A file that no longer opens leaves the view as it is.
  if (CurrentFile.isEmpty() || !ShowsCurrentFile) return;
  const int zoom = ZoomIndex;
  RequestImage(CurrentFile, false, [this, zoom](bool shown) {
    if (shown && ZoomIndex != zoom) {
      ZoomIndex = zoom;
      DoZoom();
    }
  });
}

void TForm1::RemakeThumbs() {
  Browser.ForgetThumbs();
  if (GridShown()) MakeThumbs();
}

TDisplayBitmap TForm1::MakeThumbnail(const TQBitmap& buffer) const {
  return ThumbnailOf(buffer, Settings.ViewChoices.PixelAspect);
}

}  // namespace lumeno
