/*
 * Draws and navigates a vertically scrolling grid whose contents stay with the owner, which is
 * reached through callbacks. Mouse presses and navigation keys both end in MoveTo, which asks
 * OnSelectCell, stores the cell, scrolls it into view and requests a repaint; paintEvent then
 * hands the exposed cells to OnDrawCell. The scroll bar's value is the pixel offset of the grid's
 * top, so CellAt and CellRect both apply it, and its range has to follow the row count and the
 * viewport height.
 */
#include "app/DrawGrid.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

namespace lumeno {

TDrawGrid::TDrawGrid(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setMouseTracking(true);
  verticalScrollBar()->setSingleStep(CellSize / 4);
  // The dark, slim scroll bar of the picture view.
  verticalScrollBar()->setStyleSheet(
      "QScrollBar:vertical { width: 17px; background: #1a1a1a; margin: 0; border: none; }"
      "QScrollBar::handle:vertical { background: #5a5a5a; border-radius: 4px; min-height: 24px;"
      " margin: 3px 4px; }"
      "QScrollBar::handle:vertical:hover { background: #787878; }"
      "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }"
      "QScrollBar::add-page, QScrollBar::sub-page { background: none; }");
}

void TDrawGrid::SetColCount(int count) {
  // At least one column is kept, because TForm1::IndexToColRow divides by this count.
  count = std::max(1, count);
  if (count == FColCount) return;
  FColCount = count;
  UpdateScrollBar();
  viewport()->update();
}

void TDrawGrid::SetRowCount(int count) {
  count = std::max(0, count);
  if (count == FRowCount) return;
  FRowCount = count;
  UpdateScrollBar();
  viewport()->update();
}

bool TDrawGrid::MoveTo(int col, int row) {
  if (col < 0 || row < 0 || col >= FColCount) return false;
  if (col == FCol && row == FRow) return true;
  // Asked before FCol and FRow change: the callback still sees the old cell through Col() and
  // Row(), and a refusal leaves the grid as it was.
  if (OnSelectCell && !OnSelectCell(col, row)) return false;
  FCol = col;
  FRow = row;
  ScrollToCell(col, row);
  viewport()->update();
  return true;
}

void TDrawGrid::SetCurrentCell(int col, int row) {
  if (col < 0 || row < 0 || col >= FColCount) return;
  FCol = col;
  FRow = row;
  ScrollToCell(col, row);
  viewport()->update();
}

QPoint TDrawGrid::CellAt(QPoint pos) const {
  // Tested before the division, which rounds towards zero: x = -5 would otherwise land in column
  // 0.
  if (pos.x() < 0 || pos.y() < 0) return {-1, -1};
  const int col = pos.x() / CellSize;
  const int row = (pos.y() + verticalScrollBar()->value()) / CellSize;
  if (col >= FColCount || row >= FRowCount) return {-1, -1};
  return {col, row};
}

QRect TDrawGrid::CellRect(int col, int row) const {
  return {col * CellSize, row * CellSize - verticalScrollBar()->value(), CellSize, CellSize};
}

void TDrawGrid::ScrollToCell(int col, int row) {
  const QRect cell = CellRect(col, row);
  QScrollBar* bar = verticalScrollBar();
  // In a viewport 300 high with the bar at 0, row 2 spans 240 to 359, so the bar moves to 359 + 1
  // - 300 = 60 and the row ends at the lower edge.
  if (cell.top() < 0)
    bar->setValue(bar->value() + cell.top());
  else if (cell.bottom() >= viewport()->height())
    bar->setValue(bar->value() + cell.bottom() + 1 - viewport()->height());
}

void TDrawGrid::UpdateScrollBar() {
  QScrollBar* bar = verticalScrollBar();
  bar->setPageStep(std::max(1, viewport()->height()));
  // The range ends where the last row meets the lower edge: 10 rows in a height of 500 give 1200 -
  // 500 = 700. When all rows fit it is 0.
  bar->setRange(0, std::max(0, FRowCount * CellSize - viewport()->height()));
}

bool TDrawGrid::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QPoint cell = CellAt(help->pos());
    const QString text = cell.x() >= 0 && OnCellToolTip ? OnCellToolTip(cell.x(), cell.y()) : QString();
    if (text.isEmpty()) {
      QToolTip::hideText();
      event->ignore();
    } else {
      // The tip belongs to its cell: it goes when the mouse leaves the cell.
      QToolTip::showText(help->globalPos(), text, viewport(), CellRect(cell.x(), cell.y()));
    }
    return true;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

void TDrawGrid::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  painter.fillRect(event->rect(), palette().color(QPalette::Base));
  if (!OnDrawCell) return;
  const int first = std::max(0, verticalScrollBar()->value() / CellSize);
  // With the bar at 200 and a height of 300, rows 1 to 4 are drawn. An empty grid gives -1 here,
  // so the loop does not run.
  const int last =
      std::min(FRowCount - 1, (verticalScrollBar()->value() + viewport()->height()) / CellSize);
  for (int row = first; row <= last; ++row)
    for (int col = 0; col < FColCount; ++col) {
      const QRect cell = CellRect(col, row);
      if (!cell.intersects(event->rect())) continue;
      painter.save();
      // Keeps the owner's painting inside its cell; restore() then drops the clip and any pen or
      // font the callback left set.
      painter.setClipRect(cell);
      OnDrawCell(painter, col, row, cell, col == FCol && row == FRow);
      painter.restore();
    }
}

void TDrawGrid::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBar();
}

void TDrawGrid::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  if (event->button() != Qt::LeftButton) return;
  const QPoint cell = CellAt(event->position().toPoint());
  if (cell.x() >= 0) MoveTo(cell.x(), cell.y());
}

void TDrawGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit DoubleClicked(event->position().toPoint());
}

void TDrawGrid::mouseMoveEvent(QMouseEvent* event) {
  emit MouseMoved(event->position().toPoint());
}

void TDrawGrid::keyPressEvent(QKeyEvent* event) {
  if (OnKeyDown && OnKeyDown(event->key(), event->modifiers())) {
    event->accept();
    return;
  }
  // At least one row, so that the page keys still move when the viewport is lower than a cell.
  const int rowsPerPage = std::max(1, viewport()->height() / CellSize);
  int col = FCol, row = FRow;
  switch (event->key()) {
    case Qt::Key_Left: --col; break;
    case Qt::Key_Right: ++col; break;
    case Qt::Key_Up: --row; break;
    case Qt::Key_Down: ++row; break;
    case Qt::Key_PageUp: row = std::max(0, row - rowsPerPage); break;
    case Qt::Key_PageDown: row = std::min(FRowCount - 1, row + rowsPerPage); break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
  }
  // Left in column 0 and Right in the last column fail this test, so the current cell does not
  // wrap to another row. The key is accepted all the same and does not reach the parent.
  if (col >= 0 && col < FColCount && row >= 0 && row < FRowCount) MoveTo(col, row);
  event->accept();
}

void TDrawGrid::wheelEvent(QWheelEvent* event) {
  // The wheel zooms the picture; it never scrolls the grid.
  emit WheelTurned(event->angleDelta().y());
  event->accept();
}

}  // namespace lumeno
