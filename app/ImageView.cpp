/*
 * Shows one bitmap in a scroll area: the setters store picture, scale, stretch, kernel and draw
 * mode, and painting turns them into pixels later. FCentre, a point in source pixels, is the
 * shared state that carries the view through zooming and resizing. Code that sets the scroll bars
 * to hold a point raises FCentring meanwhile, so that scrollContentsBy leaves FCentre alone. A
 * change of scale, stretch, kernel, mode or pixels must drop the cached FReduced before the next
 * paint. Dragging scrolls directly, while wheel turns only go out as signals.
 */
#include "app/ImageView.h"
#include "app/ViewChoices.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <new>
#include <cmath>

namespace lumeno {

namespace {

// An empty bitmap counts as opaque, since all_of is true for an empty range; no copy is then made
// for it.
bool AllOpaque(const TDisplayBitmap& bitmap) {
  return std::all_of(bitmap.Bits.begin(), bitmap.Bits.end(),
                     [](uint32_t p) { return (p >> 24) == 0xFF; });
}

// Only the top byte changes: 0x00336699 becomes 0xFF336699, so the colour under a transparent
// pixel comes to light.
TDisplayBitmap OpaqueCopy(const TDisplayBitmap& bitmap) {
  TDisplayBitmap copy = bitmap;
  for (uint32_t& p : copy.Bits) p |= 0xFF000000u;
  return copy;
}

}  // namespace

TDisplayBitmap BitmapOfImage(const QImage& image) {
  // ARGB32 holds straight, not premultiplied, colour with alpha in the top byte, which is the
  // layout AllOpaque and OpaqueCopy test and set. A null image stays null in the conversion and so
  // raises bad_alloc too.
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  if (argb.isNull()) throw std::bad_alloc();
  TDisplayBitmap bitmap(argb.width(), argb.height());
  for (int y = 0; y < argb.height(); ++y) {
    // Copying row by row through both scanline accessors keeps this independent of how either side
    // pads its rows.
    const auto* row = reinterpret_cast<const uint32_t*>(argb.constScanLine(y));
    std::copy(row, row + argb.width(), bitmap.Scanline(y));
  }
  return bitmap;
}

TImageView::TImageView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFocusPolicy(Qt::StrongFocus);
  // Every pixel of the viewport is painted, the background included.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setAutoFillBackground(false);
  const QString bar = QString::number(ScrollBarSize);
  setStyleSheet(
      "QScrollBar:vertical { width: " + bar + "px; background: #1e1e1e; margin: 0; border: none; }"
      "QScrollBar:horizontal { height: " + bar + "px; background: #1e1e1e; margin: 0; border: none; }"
      "QScrollBar::handle { background: #5a5a5a; border-radius: 4px; }"
      "QScrollBar::handle:hover { background: #787878; }"
      "QScrollBar::handle:vertical { min-height: 24px; margin: 3px 4px; }"
      "QScrollBar::handle:horizontal { min-width: 24px; margin: 4px 3px; }"
      "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }"
      "QScrollBar::add-page, QScrollBar::sub-page { background: none; }"
      "QAbstractScrollArea::corner { background: #1e1e1e; }");
  horizontalScrollBar()->setSingleStep(24);
  verticalScrollBar()->setSingleStep(24);

  // Over the viewport, not in it: what the viewport draws stays the picture.
  FNote = new QLabel(this);
  FNote->setObjectName("ZoomNote");
  // The note covers the middle of the view, so presses and wheel turns have to pass through it to
  // the viewport below.
  FNote->setAttribute(Qt::WA_TransparentForMouseEvents);
  FNote->setAlignment(Qt::AlignCenter);
  FNote->setStyleSheet(
      "color: #ffffff; background: rgba(0, 0, 0, 160); border-radius: 6px; padding: 6px 14px;"
      "font-size: 18px; font-weight: bold;");
  FNote->hide();
  FNoteTimer = new QTimer(this);
  FNoteTimer->setSingleShot(true);
  FNoteTimer->setInterval(1200);
  connect(FNoteTimer, &QTimer::timeout, FNote, &QWidget::hide);
}

void TImageView::ShowNote(const QString& text) {
  FNote->setText(text);
  FNote->adjustSize();
  // FNote is a child of the scroll area, so it is placed by the viewport's geometry within that
  // area. Its size must be adjusted first, because the centring uses it.
  const QRect vp = viewport()->geometry();
  FNote->move(vp.x() + (vp.width() - FNote->width()) / 2, vp.y() + (vp.height() - FNote->height()) / 2);
  FNote->show();
  FNote->raise();
  // Starting a running timer restarts it, so a note that replaces another gets the full 1200 ms.
  FNoteTimer->start();
}

QString TImageView::NoteText() const { return FNote->text(); }
// Asks whether the note was hidden explicitly; the answer does not depend on the window itself
// being on screen.
bool TImageView::NoteShown() const { return !FNote->isHidden(); }

// Zooms so that the picture point under pos stays there. With pos.x 300, the picture at x -100 and
// scale 1, the point is 400; at scale 2 the bar goes to 800 - 300 = 500, which puts the point at
// 300 again. Near the picture's edges the bar's range clamps the value and the point moves.
void TImageView::SetScaleAt(double scale, QPointF pos) {
  // Written as a negation so that NaN is refused along with zero and negative scales; FScale is a
  // divisor here and in CentrePoint.
  if (!(scale > 0)) return;
  const QRect before = PictureRect();
  // The picture point under pos, in source pixels.
  const QPointF point((pos.x() - before.x()) / (FScale * FStretchX),
                      (pos.y() - before.y()) / (FScale * FStretchY));
  if (scale != FScale) {
    FScale = scale;
    FReducedValid = false;
    FReduced = TDisplayBitmap();
  }
  // The ranges must fit the new scale before the values are set, or setValue would clamp to the
  // old range.
  UpdateScrollBars();
  FCentring = true;
  horizontalScrollBar()->setValue(int(std::lround(point.x() * FScale * FStretchX - pos.x())));
  verticalScrollBar()->setValue(int(std::lround(point.y() * FScale * FStretchY - pos.y())));
  FCentring = false;
  // The flag kept scrollContentsBy from following the two moves above, so the centre is taken here
  // once both axes are in place.
  FCentre = CentrePoint(viewport()->size());
  viewport()->update();
}

void TImageView::mousePressEvent(QMouseEvent* event) {
  const QSize s = ScaledSize(), vp = viewport()->size();
  // A drag starts only if the picture overflows the viewport on at least one axis; otherwise the
  // press goes to the base class.
  if (event->button() == Qt::LeftButton && (s.width() > vp.width() || s.height() > vp.height())) {
    FPanning = true;
    FPanStart = event->position().toPoint();
    FPanScroll = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    viewport()->setCursor(Qt::ClosedHandCursor);
    event->accept();
    return;
  }
  QAbstractScrollArea::mousePressEvent(event);
}

void TImageView::mouseMoveEvent(QMouseEvent* event) {
  if (FPanning) {
    // Measured from the press, not from the last move, so clamping at the end of a range does not
    // add up. Pressed at x 200 with scroll 50, a pointer at 170 gives delta -30 and scroll 80: the
    // picture follows the pointer.
    const QPoint delta = event->position().toPoint() - FPanStart;
    horizontalScrollBar()->setValue(FPanScroll.x() - delta.x());
    verticalScrollBar()->setValue(FPanScroll.y() - delta.y());
    event->accept();
    return;
  }
  QAbstractScrollArea::mouseMoveEvent(event);
}

void TImageView::mouseReleaseEvent(QMouseEvent* event) {
  if (FPanning && event->button() == Qt::LeftButton) {
    FPanning = false;
    viewport()->unsetCursor();
    event->accept();
    return;
  }
  QAbstractScrollArea::mouseReleaseEvent(event);
}

// Qt sends this event in place of the second press, so a double click does not start another drag.
void TImageView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    emit DoubleClicked();
    event->accept();
    return;
  }
  QAbstractScrollArea::mouseDoubleClickEvent(event);
}

void TImageView::AssignBitmap(TDisplayBitmap&& bitmap, int aspectX, int aspectY) {
  FBitmap = std::move(bitmap);
  FAspectX = aspectX;
  FAspectY = aspectY;
  // The stretch must be known before PictureChanged computes the scroll ranges and CentreOn
  // scrolls within them.
  UpdateStretch();
  // A new picture is shown from its centre.
  FCentre = QPointF(FBitmap.Width / 2.0, FBitmap.Height / 2.0);
  // An empty copy tells DrawSource to read FBitmap itself, which saves the memory of a second
  // picture when no alpha has to be forced.
  FOpaqueCopy = AllOpaque(FBitmap) ? TDisplayBitmap() : OpaqueCopy(FBitmap);
  FDrawMode = TDrawMode::Opaque;
  FKernel = ResampleKernel::Nearest;
  PictureChanged();
  CentreOn(FCentre);
}

void TImageView::FillBitmap(uint32_t color) {
  std::fill(FBitmap.Bits.begin(), FBitmap.Bits.end(), color);
  // Every pixel now has the same alpha, so the colour alone decides whether a copy is needed.
  FOpaqueCopy = (color >> 24) == 0xFF ? TDisplayBitmap() : OpaqueCopy(FBitmap);
  PictureChanged();
}

void TImageView::SetScale(double scale) {
  if (!(scale > 0)) return;
  // Has to be read before FScale changes, because the scroll position still belongs to the old
  // scale.
  FCentre = CentrePoint(viewport()->size());
  if (scale != FScale) {
    FScale = scale;
    FReducedValid = false;
    FReduced = TDisplayBitmap();
  }
  UpdateScrollBars();
  CentreOn(FCentre);
  viewport()->update();
}

// Sets the two factors only. Callers must drop the reduced picture and renew the scroll ranges
// themselves.
void TImageView::UpdateStretch() {
  const TPixelStretch stretch =
      FAspectShown ? PixelStretch(FAspectX, FAspectY) : TPixelStretch{1.0, 1.0};
  FStretchX = stretch.X;
  FStretchY = stretch.Y;
}

void TImageView::SetPixelAspectShown(bool on) {
  if (on == FAspectShown) return;
  FCentre = CentrePoint(viewport()->size());
  FAspectShown = on;
  UpdateStretch();
  FReducedValid = false;
  FReduced = TDisplayBitmap();
  UpdateScrollBars();
  CentreOn(FCentre);
  viewport()->update();
}

// Works on each axis alone: an axis that fits gives the picture's middle, the other the scroll
// position plus half the viewport. Scroll 100, width 400 and scale 2 give (100 + 200) / 2 = 150
// source pixels.
QPointF TImageView::CentrePoint(QSize vp) const {
  const QSize s = ScaledSize();
  const double x = s.width() < vp.width() ? s.width() / 2.0
                                          : horizontalScrollBar()->value() + vp.width() / 2.0;
  const double y = s.height() < vp.height() ? s.height() / 2.0
                                            : verticalScrollBar()->value() + vp.height() / 2.0;
  return {x / (FScale * FStretchX), y / (FScale * FStretchY)};
}

// The inverse of CentrePoint: point 150 at scale 2 in a 400 pixel viewport gives scroll 300 - 200
// = 100. The ranges must be up to date, as the bars clamp to them.
void TImageView::CentreOn(QPointF point) {
  const QSize vp = viewport()->size();
  FCentring = true;
  horizontalScrollBar()->setValue(
      int(std::lround(point.x() * FScale * FStretchX - vp.width() / 2.0)));
  verticalScrollBar()->setValue(
      int(std::lround(point.y() * FScale * FStretchY - vp.height() / 2.0)));
  FCentring = false;
}

void TImageView::scrollContentsBy(int dx, int dy) {
  QAbstractScrollArea::scrollContentsBy(dx, dy);
  // Scrolling by the user, dragging included, moves the remembered centre; moves made under
  // FCentring do not.
  if (!FCentring) FCentre = CentrePoint(viewport()->size());
}

void TImageView::SetResampler(ResampleKernel kernel) {
  if (kernel == FKernel) return;
  FKernel = kernel;
  FReducedValid = false;
  FReduced = TDisplayBitmap();
  viewport()->update();
}

void TImageView::SetDrawMode(TDrawMode mode) {
  if (mode == FDrawMode) return;
  FDrawMode = mode;
  FReducedValid = false;
  FReduced = TDisplayBitmap();
  viewport()->update();
}

QSize TImageView::ScaledSize() const {
  if (FBitmap.Empty()) return {0, 0};
  // A side never falls below one pixel: 3 pixels at scale 0.1 round to 0 and become 1.
  auto side = [](int n, double scale) { return std::max(1, int(std::lround(n * scale))); };
  return {side(FBitmap.Width, FScale * FStretchX), side(FBitmap.Height, FScale * FStretchY)};
}

QRect TImageView::PictureRect() const {
  const QSize s = ScaledSize();
  const QSize vp = viewport()->size();
  // A picture 500 wide in an 800 pixel viewport starts at 150; one 1200 wide, scrolled by 90,
  // starts at -90.
  const int x = s.width() < vp.width() ? (vp.width() - s.width()) / 2 : -horizontalScrollBar()->value();
  const int y = s.height() < vp.height() ? (vp.height() - s.height()) / 2 : -verticalScrollBar()->value();
  return {QPoint(x, y), s};
}

void TImageView::PictureChanged() {
  FReducedValid = false;
  FReduced = TDisplayBitmap();
  UpdateScrollBars();
  viewport()->update();
}

void TImageView::UpdateScrollBars() {
  const QSize s = ScaledSize();
  const QSize vp = viewport()->size();
  // Ranges that shrink move the scroll position; that is not the user's
  // scrolling, so the centre point stays.
  const bool centring = FCentring;
  FCentring = true;
  horizontalScrollBar()->setPageStep(std::max(1, vp.width()));
  verticalScrollBar()->setPageStep(std::max(1, vp.height()));
  horizontalScrollBar()->setRange(0, std::max(0, s.width() - vp.width()));
  verticalScrollBar()->setRange(0, std::max(0, s.height() - vp.height()));
  // The former value is put back instead of false, so a call made while the flag is up does not
  // lower it early.
  FCentring = centring;
}

void TImageView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
  // FCentre is used as remembered. Computing it anew here would mix the old scroll position with
  // the new size.
  CentreOn(FCentre);
}

void TImageView::wheelEvent(QWheelEvent* event) {
  if (event->modifiers() & Qt::ControlModifier)
    emit ZoomWheelTurned(event->angleDelta().y(), event->position());
  else
    emit WheelTurned(event->angleDelta().y());
  event->accept();
}

void TImageView::keyPressEvent(QKeyEvent* event) {
  // Left, Right, Page Up and Page Down step through the folder: they go on to
  // the window instead of scrolling. Up and Down still scroll.
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      // An ignored key event is passed on by Qt to the parent widget.
      event->ignore();
      return;
    default:
      QAbstractScrollArea::keyPressEvent(event);
  }
}

const TDisplayBitmap& TImageView::DrawSource() const {
  return FDrawMode == TDrawMode::Opaque && !FOpaqueCopy.Empty() ? FOpaqueCopy : FBitmap;
}

// RGB32 expects a top byte of 0xFF, which is why DrawSource supplies the forced copy for opaque
// drawing.
QImage TImageView::Wrap(const TDisplayBitmap& bitmap) const {
  // No copy: the image reads the bitmap's own rows, which outlive the paint.
  return QImage(reinterpret_cast<const uchar*>(bitmap.Bits.data()), bitmap.Width, bitmap.Height,
                bitmap.Width * 4,
                FDrawMode == TDrawMode::Opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
}

const TDisplayBitmap& TImageView::Reduced() {
  if (!FReducedValid) {
    const QSize s = ScaledSize();
    FReduced = Resample(DrawSource(), s.width(), s.height(), FKernel);
    FReducedValid = true;
    ++FReductionsMade;
  }
  return FReduced;
}

void TImageView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRect exposed = event->rect();
  // The viewport is marked as painting all its pixels, so nothing else clears them; in Blend mode
  // this colour also shows through.
  painter.fillRect(exposed, QColor::fromRgba(BackgroundColor));
  if (FBitmap.Empty()) return;

  const QRect picture = PictureRect();
  // With the picture at x -90 and exposure starting at 10, part below starts at 100 in the scaled
  // picture.
  const QRect visible = picture.intersected(exposed);
  if (visible.isEmpty()) return;
  // The visible part in the coordinates of the scaled picture.
  const QRect part = visible.translated(-picture.topLeft());

  // Compares sizes, not the scale: 100 pixels at 1.004 still round to 100 and are drawn without
  // resampling.
  if (picture.size() == QSize(FBitmap.Width, FBitmap.Height)) {
    painter.drawImage(visible.topLeft(), Wrap(DrawSource()), part);
  } else if (FScale < 1.0) {
    // The reduced picture is computed once; a pixel aspect stretches one
    // axis by a small factor at most, so it stays about the bitmap's size.
    const TDisplayBitmap& reduced = Reduced();
    painter.drawImage(visible.topLeft(), Wrap(reduced), part);
  } else {
    // Needs a named variable: the wrapped image only points at these pixels, which must live until
    // drawImage returns.
    const TDisplayBitmap region = ResampleRegion(DrawSource(), picture.width(), picture.height(),
                                                 FKernel, part.x(), part.y(), part.width(),
                                                 part.height());
    painter.drawImage(visible.topLeft(), Wrap(region));
  }
}

}  // namespace lumeno
