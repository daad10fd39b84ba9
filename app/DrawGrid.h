// TDrawGrid: a grid of equal square cells drawn by its owner. It keeps a
// current cell and scrolls vertically; the owner paints every cell, decides
// whether a cell may become current, and sees the keys first.
#pragma once

#include <QAbstractScrollArea>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>

namespace lumeno {

class TDrawGrid : public QAbstractScrollArea {
  Q_OBJECT

 public:
  static constexpr int CellSize = 120;

  explicit TDrawGrid(QWidget* parent = nullptr);

  int ColCount() const { return FColCount; }
  int RowCount() const { return FRowCount; }
  void SetColCount(int count);
  void SetRowCount(int count);

  int Col() const { return FCol; }
  int Row() const { return FRow; }
  // Makes (col, row) the current cell when OnSelectCell allows it; true when
  // the current cell is (col, row) afterwards. A cell that already is the
  // current one is not selected anew.
  bool MoveTo(int col, int row);
  // Makes (col, row) the current cell without asking OnSelectCell: the grid
  // only shows where the owner already is.
  void SetCurrentCell(int col, int row);

  // The cell under a point of the viewport, or (-1, -1) outside every cell.
  QPoint CellAt(QPoint viewportPos) const;
  // Where a cell lies in viewport coordinates.
  QRect CellRect(int col, int row) const;
  // Scrolls so that the cell is wholly in view.
  void ScrollToCell(int col, int row);

  // Paints one cell; selected is true for the current cell.
  std::function<void(QPainter&, int col, int row, QRect rect, bool selected)> OnDrawCell;
  // Asked before a cell becomes current; false refuses it.
  std::function<bool(int col, int row)> OnSelectCell;
  // A key pressed in the grid; true when it was handled there.
  std::function<bool(int key, Qt::KeyboardModifiers modifiers)> OnKeyDown;
  // The tool tip of a cell; an empty text shows none.
  std::function<QString(int col, int row)> OnCellToolTip;

 signals:
  void DoubleClicked(QPoint viewportPos);
  void WheelTurned(int delta);
  void MouseMoved(QPoint viewportPos);

 protected:
  bool viewportEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void UpdateScrollBar();

  int FColCount = 1;
  int FRowCount = 0;
  int FCol = 0;
  int FRow = 0;
};

}  // namespace lumeno
