/*
 * Draws the program's small hand-painted controls and turns mouse events into signals. Event
 * handlers and setters only change member state and call update(); the paint methods later read
 * that state, so painting never changes it. An image button's SVG source is read once per icon
 * change and kept as one renderer, plus a recoloured one if a hover ink is set. Both button kinds
 * emit clicked on a left release inside their rectangle.
 */
#include "app/Widgets.h"

#include <QCursor>
#include <QEnterEvent>
#include <QFile>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

namespace lumeno {

namespace {

// The pictures are drawn in this ink; a hover variant swaps it.
constexpr const char* IconInk = "#2b2b2b";

QByteArray IconSource(const QString& icon) {
  QFile file(":/icons/" + icon + ".svg");
  // An unreadable picture gives empty bytes, which make an invalid renderer; the button then
  // paints its background only.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

}  // namespace

QFont WindowFont(int pixelHeight, bool bold) {
  QFont font;
  font.setFamilies({"Tahoma", "DejaVu Sans", "Liberation Sans", "Noto Sans", "sans-serif"});
  // A size in pixels keeps the text height independent of the screen's DPI, which a point size
  // would not.
  font.setPixelSize(pixelHeight);
  font.setBold(bold);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

// ---------------------------------------------------------------- TPanel

TPanel::TPanel(QWidget* parent, QColor face) : QWidget(parent), FFace(face) {
  // Qt no longer clears the background before painting, so paintEvent must fill the whole
  // rectangle itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPanel::SetCaption(const QString& caption) {
  if (caption == FCaption) return;
  FCaption = caption;
  update();
}

void TPanel::SetCaptionColor(QColor color) {
  if (color == FCaptionColor) return;
  FCaptionColor = color;
  update();
}

void TPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), FFace);
  if (FCaption.isEmpty()) return;
  painter.setFont(font());
  painter.setPen(FCaptionColor);
  // A long caption keeps its middle readable and is cut with an ellipsis.
  const QRect area = rect().adjusted(8, 0, -8, 0);
  // The ellipsis replaces the middle, so start and end survive. A panel 200 pixels wide leaves 184
  // for the text.
  const QString text = painter.fontMetrics().elidedText(FCaption, Qt::ElideMiddle, area.width());
  painter.drawText(area, Qt::AlignCenter, text);
}

// ---------------------------------------------------------------- TImageButton

TImageButton::TImageButton(const QString& icon, QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::ArrowCursor);
  SetIcon(icon);
}

void TImageButton::SetIcon(const QString& icon) {
  // The renderer test lets the first call through even when the icon name is empty, as FIcon is
  // then.
  if (icon == FIcon && FRenderer) return;
  FIcon = icon;
  const QByteArray source = IconSource(icon);
  delete FRenderer;
  FRenderer = new QSvgRenderer(source, this);
  delete FHoverRenderer;
  FHoverRenderer = nullptr;
  if (FIconHover.isValid()) {
    QByteArray hover = source;
    // A plain text replacement: only ink spelled exactly like IconInk changes. QColor::name()
    // gives the same #rrggbb form.
    hover.replace(IconInk, FIconHover.name().toLatin1());
    FHoverRenderer = new QSvgRenderer(hover, this);
  }
  update();
}

void TImageButton::SetHoverColor(QColor color, QColor iconHover) {
  FHover = color;
  FPressed = color.darker(112);
  FIconHover = iconHover;
  // The copy is needed because clearing FIcon is what gets SetIcon past its same-icon test, so
  // that the hover renderer is rebuilt.
  const QString icon = FIcon;
  FIcon.clear();
  SetIcon(icon);
}

void TImageButton::ResetState() {
  FDown = false;
  // The widget's own under-mouse flag is stale after a popup's mouse grab.
  FInside = isVisible() && rect().contains(mapFromGlobal(QCursor::pos()));
  update();
}

void TImageButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // FDown keeps the button lit while a held press is dragged outside it.
  const bool lit = isEnabled() && (FInside || FDown);
  if (lit) painter.fillRect(rect(), FDown ? FPressed : FHover);
  QSvgRenderer* renderer = lit && FHoverRenderer ? FHoverRenderer : FRenderer;
  if (!renderer || !renderer->isValid()) return;
  if (!isEnabled()) painter.setOpacity(0.3);
  // The pictures are drawn on a 24-unit grid; centre them at that size.
  const int side = 24;
  const QRectF target((width() - side) / 2.0, (height() - side) / 2.0, side, side);
  renderer->render(&painter, target);
}

void TImageButton::enterEvent(QEnterEvent* event) {
  FInside = true;
  update();
  QWidget::enterEvent(event);
}

void TImageButton::leaveEvent(QEvent* event) {
  FInside = false;
  update();
  QWidget::leaveEvent(event);
}

void TImageButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  FDown = true;
  update();
  emit pressed();
}

void TImageButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !FDown) return QWidget::mouseReleaseEvent(event);
  FDown = false;
  // The state is settled before the signal, so a handler already finds the button up. A release
  // outside cancels the click.
  update();
  if (rect().contains(event->position().toPoint())) emit clicked();
}

void TImageButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) {
    // Disabling in mid-press drops the press, so its release no longer clicks.
    FDown = false;
    update();
  }
  QWidget::changeEvent(event);
}

// ---------------------------------------------------------------- TGrip

TGrip::TGrip(QWidget* parent, QColor dots, QPoint inset)
    : QWidget(parent), FDots(dots), FInset(inset) {
  setCursor(Qt::SizeFDiagCursor);
}

void TGrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(FDots);
  // Six dots in a triangle pointing into the corner.
  const double radius = 1.0, step = 3.6;
  // Centre of the corner dot: with width 32, inset 3 and radius 1 it is 28, so the dot ends at 29,
  // 3 pixels from the edge.
  const double right = width() - FInset.x() - radius, bottom = height() - FInset.y() - radius;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col <= row; ++col)
      painter.drawEllipse(QPointF(right - col * step, bottom - (2 - row) * step), radius, radius);
}

// ---------------------------------------------------------------- TFlatButton

TFlatButton::TFlatButton(const QString& caption, QWidget* parent)
    : TPanel(parent, QColor(0xE9, 0xE9, 0xE9)) {
  SetCaption(caption);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
}

void TFlatButton::paintEvent(QPaintEvent* event) {
  // The panel paints first, then a faint translucent black darkens face and caption together.
  TPanel::paintEvent(event);
  if (FInside) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 18));
  }
}

void TFlatButton::enterEvent(QEnterEvent* event) {
  FInside = true;
  update();
  TPanel::enterEvent(event);
}

void TFlatButton::leaveEvent(QEvent* event) {
  FInside = false;
  update();
  TPanel::leaveEvent(event);
}

// Accepting keeps the press from going on to the parent, and the release then comes here.
void TFlatButton::mousePressEvent(QMouseEvent* event) { event->accept(); }

void TFlatButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit clicked();
}

}  // namespace lumeno
