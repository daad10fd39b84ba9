#include "app/PrintImage.h"

#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/ImageView.h"
#include "app/MainWindow.h"
#include "app/Widgets.h"

namespace lumeno {

bool PrintLandscape(QSize picture) { return picture.width() > picture.height(); }

QRect PrintRect(QSize page, QSize picture) {
  const int w = picture.width();
  const int h = picture.height();
  if (w <= 0 || h <= 0) return {};
  // A page no larger than the margin (only a broken driver reports one)
  // still gets a picture of at least one unit instead of a negative size.
  const double availW = std::max(page.width() - PrintMargin, 1);
  const double availH = std::max(page.height() - PrintMargin, 1);
  const double sx = availW / w;
  const double sy = availH / h;
  const double s = sx < sy ? sx : sy;
  // nearbyint rounds in the default mode: to nearest, halves to even.
  const int drawW = std::max(1, int(std::nearbyint(w * s)));
  const int drawH = std::max(1, int(std::nearbyint(h * s)));
  const int left = (page.width() - drawW) / 2;
  const int top = (page.height() - drawH) / 2;
  return QRect(left, top, drawW, drawH);
}

bool PrintBitmap(QPrinter& printer, const TDisplayBitmap& bitmap) {
  if (bitmap.Empty()) return false;
  const QSize size(bitmap.Width, bitmap.Height);
  printer.setPageOrientation(PrintLandscape(size) ? QPageLayout::Landscape
                                                  : QPageLayout::Portrait);
  printer.setDocName(PrintDocumentName);
  printer.setFullPage(false);
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  // Paper shows the picture as the view does by default: opaque, without
  // its alpha channel. Wrapped, not copied: the bitmap outlives the job.
  const QImage image(reinterpret_cast<const uchar*>(bitmap.Bits.data()), bitmap.Width,
                     bitmap.Height, bitmap.Width * 4, QImage::Format_RGB32);
  // The painter's origin is the printable area's top-left corner and the
  // device's size is the printable area.
  const QRect target = PrintRect(QSize(printer.width(), printer.height()), size);
  painter.drawImage(target, image);
  return painter.end();
}

void TForm1::PrintImage1Click() {
  if (!Image4->isEnabled()) return;
  HoldShownPicture();
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, this);
  dialog.setObjectName("PrintDialog1");
  if (dialog.exec() != QDialog::Accepted) return;
  // A job that cannot start ends in the program's error report; the picture
  // stays shown.
  if (!PrintBitmap(printer, ImgView321->Bitmap()))
    throw std::runtime_error("The print job could not be started");
}

}  // namespace lumeno
