// The small controls the window is built from: plain panels with a centred
// caption, image buttons drawn from the program's SVG pictures, size grips,
// and flat caption buttons.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QSvgRenderer;

namespace lumeno {

// A filled rectangle with an optional centred caption.
class TPanel : public QWidget {
  Q_OBJECT

 public:
  explicit TPanel(QWidget* parent = nullptr, QColor face = Qt::white);

  QString Caption() const { return FCaption; }
  void SetCaption(const QString& caption);
  QColor CaptionColor() const { return FCaptionColor; }
  void SetCaptionColor(QColor color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor FFace;
  QString FCaption;
  QColor FCaptionColor = Qt::black;
};

// A button showing one of the program's pictures (":/icons/NAME.svg"),
// rendered at the screen's pixel density so it stays crisp at any scale.
// Hovering lights its background; a disabled button is drawn faded and does
// not react.
class TImageButton : public QWidget {
  Q_OBJECT

 public:
  TImageButton(const QString& icon, QWidget* parent = nullptr);

  void SetIcon(const QString& icon);
  QString Icon() const { return FIcon; }
  // The hover colour; the close button lights red.
  void SetHoverColor(QColor color, QColor iconHover = QColor());
  // Forgets a press whose release went elsewhere (to a menu it opened).
  void ResetState();

 signals:
  void clicked();
  void pressed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QString FIcon;
  QSvgRenderer* FRenderer = nullptr;
  QSvgRenderer* FHoverRenderer = nullptr;
  QColor FHover = QColor(0xEE, 0xEE, 0xEE);
  QColor FPressed = QColor(0xDD, 0xDD, 0xDD);
  QColor FIconHover;
  bool FInside = false;
  bool FDown = false;
};

// The bottom-right size grip: a small triangle of dots whose corner lies
// inset pixels inside the grip's bottom-right corner, diagonal cursor. The
// window watches its mouse events (it starts the resize).
class TGrip : public QWidget {
  Q_OBJECT

 public:
  TGrip(QWidget* parent, QColor dots, QPoint inset);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor FDots;
  QPoint FInset;
};

// A flat button drawn as a panel with a caption and a hand cursor.
class TFlatButton : public TPanel {
  Q_OBJECT

 public:
  TFlatButton(const QString& caption, QWidget* parent = nullptr);

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool FInside = false;
};

// The window's font: Tahoma where it is installed, else a close sans face,
// with the given character height in pixels.
QFont WindowFont(int pixelHeight, bool bold = false);

}  // namespace lumeno
