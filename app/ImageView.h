// TImageView: the scrollable picture view of the main window. It owns the
// display bitmap and shows it uniformly scaled on a dark background, centred
// when it is smaller than the view, with scroll bars only when it is larger.
//
// Drawing never scales the whole picture up: at scale 1 and above only the
// visible part is resampled for each paint, so memory stays bounded at any
// zoom. Below scale 1 the reduced picture is computed once per scale and
// kept, so scrolling a reduced picture never resamples again.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QPointF>

class QLabel;
class QTimer;

#include "core/DisplayBitmap.h"
#include "core/Resample.h"

namespace lumeno {

// The pixels of image as a display bitmap, alpha kept; raises bad_alloc when
// the image cannot be converted.
TDisplayBitmap BitmapOfImage(const QImage& image);

class TImageView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  // Opaque: the colour channels are drawn as they are and alpha is ignored.
  // Blend: each pixel is blended onto the background by its alpha.
  enum class TDrawMode { Opaque, Blend };

  static constexpr uint32_t BackgroundColor = 0xFF282828;
  static constexpr int ScrollBarSize = 17;

  explicit TImageView(QWidget* parent = nullptr);

  const TDisplayBitmap& Bitmap() const { return FBitmap; }
  // Takes over the picture with the drawing settings of a fresh bitmap:
  // opaque drawing and nearest-neighbour resampling. aspectX : aspectY is
  // the shape of its pixels (width : height; 1 : 2 for pixels twice as tall
  // as wide), used while the pixel aspect is shown. The scale is kept.
  void AssignBitmap(TDisplayBitmap&& bitmap, int aspectX = 1, int aspectY = 1);
  // Fills the picture with one colour; its size stays.
  void FillBitmap(uint32_t color);

  double Scale() const { return FScale; }
  // Keeps the picture point at the centre of the view where it was.
  void SetScale(double scale);
  // Keeps the picture point under the viewport position at where it was
  // (zooming around the mouse pointer).
  void SetScaleAt(double scale, QPointF viewportPos);

  // The shape of the bitmap's pixels, as AssignBitmap took it.
  int AspectX() const { return FAspectX; }
  int AspectY() const { return FAspectY; }

  // A short note over the middle of the picture (the zoom after a change),
  // gone after a moment.
  void ShowNote(const QString& text);
  QString NoteText() const;
  bool NoteShown() const;

  // True while the left button drags the picture.
  bool Panning() const { return FPanning; }

  // With the pixel aspect shown, the picture is stretched along the longer
  // side of its pixels when drawn, on top of the scale; the bitmap stays as
  // it is. Off (square pixels) in a fresh view.
  bool PixelAspectShown() const { return FAspectShown; }
  void SetPixelAspectShown(bool on);

  ResampleKernel Resampler() const { return FKernel; }
  void SetResampler(ResampleKernel kernel);

  TDrawMode DrawMode() const { return FDrawMode; }
  void SetDrawMode(TDrawMode mode);

  // The stretch of each axis that the pixel aspect gives (1 for the other).
  double StretchX() const { return FStretchX; }
  double StretchY() const { return FStretchY; }

  // Size of the picture on screen at the current scale and pixel aspect.
  QSize ScaledSize() const;
  // Where the scaled picture lies in viewport coordinates.
  QRect PictureRect() const;
  // Reduced pictures computed so far; a test and the benchmark watch it.
  int ReductionsMade() const { return FReductionsMade; }

 signals:
  // The mouse wheel never scrolls the view: the window turns it into zoom
  // steps. delta is the wheel's angle in eighths of a degree (120 a notch).
  void WheelTurned(int delta);
  // The wheel with Ctrl held: zoom around the pointer at pos.
  void ZoomWheelTurned(int delta, QPointF pos);
  // A double click of the left button on the view.
  void DoubleClicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void PictureChanged();
  void UpdateStretch();
  // The picture point, in source pixels, under the centre of a viewport of
  // the given size at the present scroll position; and scrolling so that a
  // picture point comes under the centre. The view keeps its centre point
  // through zoom steps and resizes.
  QPointF CentrePoint(QSize viewportSize) const;
  void CentreOn(QPointF point);
  void UpdateScrollBars();
  // The source that drawing reads: the bitmap itself, or for opaque drawing
  // of a picture with transparent pixels a copy with alpha forced to 255.
  const TDisplayBitmap& DrawSource() const;
  QImage Wrap(const TDisplayBitmap& bitmap) const;
  const TDisplayBitmap& Reduced();

  TDisplayBitmap FBitmap;
  TDisplayBitmap FOpaqueCopy;  // empty when every pixel is opaque already
  double FScale = 1.0;
  bool FAspectShown = false;
  int FAspectX = 1, FAspectY = 1;
  double FStretchX = 1.0, FStretchY = 1.0;
  // Until the first picture arrives the view is set up for smooth blended
  // drawing; a picture brings its own settings (AssignBitmap).
  ResampleKernel FKernel = ResampleKernel::Mitchell;
  TDrawMode FDrawMode = TDrawMode::Blend;

  TDisplayBitmap FReduced;
  bool FReducedValid = false;
  int FReductionsMade = 0;

  QPointF FCentre;
  bool FCentring = false;

  // Dragging the picture: where the press was and the scroll position then.
  bool FPanning = false;
  QPoint FPanStart;
  QPoint FPanScroll;

  QLabel* FNote = nullptr;
  QTimer* FNoteTimer = nullptr;
};

}  // namespace lumeno
