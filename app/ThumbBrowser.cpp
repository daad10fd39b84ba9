// The thumbnail grid: "Browse images" splits the window between the picture
// view (left) and a grid of the listed folder's entries (right). Clicking a
// thumbnail shows its picture; double-clicking a folder (or Enter on it)
// lists that folder. The border between view and grid can be dragged.
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSvgRenderer>

#include <memory>


#include "app/DrawGrid.h"
#include "app/ImageView.h"
#include "app/MainWindow.h"
#include "app/PictureLoader.h"
#include "app/Widgets.h"
#include "core/DisplayConversion.h"
#include "read/ReadImage.h"

namespace lumeno {

namespace {

constexpr int GridStatusHeight = 33;
constexpr int GripSize = 32;
constexpr int PictureSide = 105;   // the folder and file pictures
constexpr int SplitZone = 30;      // the view's draggable right edge
constexpr int CornerZone = 20;     // the grid's size corner
constexpr int MinPaneWidth = 60;

const QColor GridFace(0x20, 0x20, 0x20);
const QColor GridText(0xDC, 0xDC, 0xDC);

QImage RenderPicture(const QString& name) {
  QImage image(PictureSide, PictureSide, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QSvgRenderer renderer(":/icons/" + name + ".svg");
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter);
  return image;
}

const QImage& FolderPicture() {
  static const QImage picture = RenderPicture("folder");
  return picture;
}

const QImage& FilePicture() {
  static const QImage picture = RenderPicture("file");
  return picture;
}

// Draws picture centred in area; a picture larger than the area starts left
// of or above it.
void DrawCenter(QPainter& painter, QRect area, const QImage& picture) {
  painter.drawImage(area.left() + (area.width() - picture.width()) / 2,
                    area.top() + (area.height() - picture.height()) / 2, picture);
}

}  // namespace

void TForm1::CreateGrid() {
  DG = new TDrawGrid(this);
  DG->setObjectName("DG");
  QPalette pal = DG->palette();
  pal.setColor(QPalette::Base, GridFace);
  DG->setPalette(pal);
  DG->hide();
  DG->OnDrawCell = [this](QPainter& painter, int col, int row, QRect rect, bool selected) {
    DGDrawCell(painter, col, row, rect, selected);
  };
  DG->OnSelectCell = [this](int col, int row) { return DGSelectCell(col, row); };
  // The grid moves its own current cell with the arrows and the page keys;
  // every other key does what it does in the window.
  DG->OnKeyDown = [this](int key, Qt::KeyboardModifiers modifiers) {
    switch (key) {
      case Qt::Key_Left:
      case Qt::Key_Right:
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
        return false;
      default:
        return FormKeyDown(key, modifiers);
    }
  };
  // A name cut short in its cell is whole in the cell's tool tip.
  DG->OnCellToolTip = [this](int col, int row) {
    const int index = col + row * DG->ColCount();
    if (index < 0 || index >= int(Browser.FileList.size())) return QString();
    return QFileInfo(Browser.FileList[size_t(index)].Path).fileName();
  };
  // Each thumbnail fills in its cell as it comes.
  Browser.OnThumbMade = [this](int index) {
    const QPoint cell = IndexToColRow(index);
    DG->viewport()->update(DG->CellRect(cell.x(), cell.y()));
  };
  Browser.OnThumbsDone = [this] { FinishThumbs(); };
  connect(DG, &TDrawGrid::DoubleClicked, this, &TForm1::DGDblClick);
  connect(DG, &TDrawGrid::MouseMoved, this, &TForm1::DGMouseMove);
  connect(DG, &TDrawGrid::WheelTurned, this, &TForm1::MouseWheel);
  DG->viewport()->installEventFilter(this);

  StatusPanel2 = new TPanel(this);
  StatusPanel2->setObjectName("StatusPanel2");
  StatusPanel2->resize(width() / 2, GridStatusHeight);
  StatusPanel2->hide();
  Label41 = new QLabel(StatusPanel2);
  Label41->setObjectName("Label41");
  Label41->setFont(WindowFont(15));
  Label41->setAttribute(Qt::WA_TransparentForMouseEvents);
  QPalette labelPal = Label41->palette();
  labelPal.setColor(QPalette::WindowText, QColor(0x55, 0x55, 0x55));
  Label41->setPalette(labelPal);
  Label41->setGeometry(12, 0, 10, GridStatusHeight);
  Image11 = new TGrip(StatusPanel2, QColor(0xA8, 0xA8, 0xA8), QPoint(3, 3));
  Image11->setObjectName("Image11");
  Image11->resize(GripSize, GridStatusHeight);
  Image11->installEventFilter(this);

  // The view reports its size changes and the mouse at its right edge.
  ImgView321->installEventFilter(this);
  ImgView321->viewport()->installEventFilter(this);
  ImgView321->viewport()->setMouseTracking(true);
}

bool TForm1::GridShown() const { return DG && !DG->isHidden(); }

void TForm1::UpdateGridCounts() {
  const int cols = std::max(1, DG->width() / TDrawGrid::CellSize);
  DG->SetColCount(cols);
  DG->SetRowCount((int(Browser.FileList.size()) + cols - 1) / cols);
  DG->viewport()->update();
}

void TForm1::Browseimages1Click() {
  if (!Image4->isEnabled()) ListFiles(QCoreApplication::applicationDirPath(), QString());
  ShowGrid(!Browseimages1->isChecked());
}

void TForm1::ShowGrid(bool on) {
  Browseimages1->setChecked(on);
  DG->setVisible(on);
  StatusPanel2->setVisible(on);
  Image8->setVisible(!on);
  if (!on) {
    Browser.StopThumbs();
    ImgView321->viewport()->unsetCursor();
    ImgView321->setFocus();
  }
  Resizer();
  if (on) MakeThumbs();
}

void TForm1::MakeThumbs() {
  if (!DG) return;
  UpdateGridCounts();
  // The grid opens on the current entry (the shown picture), so that it is
  // highlighted while the thumbnails are still being made.
  {
    const int index = Browser.CurrentOrFirst();
    const QPoint cell = IndexToColRow(index);
    DG->SetCurrentCell(cell.x(), cell.y());
    Browser.LastCell = index;
  }
  // The grid names its folder while it fills in.
  Label41->setProperty("folder", Browser.FolderText());
  ImgView321Resize();
  Browser.MakeThumbs(Settings.ViewChoices);
}

void TForm1::MakeThumb(int index) { Browser.MakeThumb(index, Settings.ViewChoices); }

void TForm1::FinishThumbs() {
  if (!GridShown() || !isVisible()) return;
  DG->viewport()->update();
  Label41->setProperty("folder", Browser.FolderText());
  ImgView321Resize();
  // Stepping or a click while the thumbnails were made moved the current
  // entry; the grid's cell follows it. Its picture opens only when the cell
  // moves: the shown picture is not read again.
  const QPoint cell = IndexToColRow(Browser.CurrentOrFirst());
  DG->MoveTo(cell.x(), cell.y());
  DG->setFocus();
}

void TForm1::OpenFolderEntry(int index) {
  if (index < 0 || index >= int(Browser.FileList.size()) ||
      Browser.FileList[size_t(index)].Thumb.State != TThumb::Folder)
    return;
  // Made absolute, so that the parent entry's ".." resolves.
  const QString folder = QDir::cleanPath(QFileInfo(Browser.FileList[size_t(index)].Path).absoluteFilePath());
  ListFiles(folder, QString());
  MakeThumbs();
  if (DG) DG->viewport()->update();
}

void TForm1::DGDrawCell(QPainter& painter, int col, int row, QRect rect, bool selected) {
  painter.setPen(GridText);
  if (selected) {
    painter.fillRect(rect, Qt::white);
    painter.setPen(Qt::black);
  }
  const int index = col + row * DG->ColCount();
  if (index < 0 || index >= int(Browser.FileList.size())) return;
  const TFileEntry& entry = Browser.FileList[size_t(index)];

  QFont font = WindowFont(15);
  font.setPointSize(11);
  painter.setFont(font);

  const int l = rect.left(), t = rect.top(), r = rect.left() + rect.width(),
            b = rect.top() + rect.height();
  const QRect pictureArea(QPoint(l + 10, t + 10), QPoint(r - 10 - 1, b - 30 - 1));
  switch (entry.Thumb.State) {
    case TThumb::NoThumb: DrawCenter(painter, pictureArea, FilePicture()); break;
    case TThumb::Folder: DrawCenter(painter, pictureArea, FolderPicture()); break;
    case TThumb::HasThumb: {
      const TDisplayBitmap& thumb = entry.Thumb.Thumbnail;
      // Thumbnails are drawn opaquely.
      const QImage image(reinterpret_cast<const uchar*>(thumb.Bits.data()), thumb.Width,
                         thumb.Height, thumb.Width * 4, QImage::Format_RGB32);
      // A thumbnail that keeps its picture's proportions (pixel aspect)
      // is centred in the thumbnail box.
      painter.drawImage(l + 10 + (ThumbWidth - thumb.Width) / 2,
                        t + 10 + (ThumbHeight - thumb.Height) / 2, image);
      break;
    }
    default: break;
  }

  // A long name keeps its start and its extension: it is cut in the middle.
  const QRect nameArea(QPoint(l + 10, t + 100), QPoint(r - 10 - 1, t + 120 - 1));
  const QString name = QFileInfo(entry.Path).fileName();
  painter.drawText(nameArea, Qt::AlignCenter | Qt::TextSingleLine,
                   painter.fontMetrics().elidedText(name, Qt::ElideMiddle, nameArea.width()));
}

bool TForm1::DGSelectCell(int col, int row) {
  const int index = col + row * DG->ColCount();
  if (index < 0 || index >= int(Browser.FileList.size())) return false;
  Browser.LastCell = index;
  Browser.CurrentIndex = index;
  if (Browser.FileList[size_t(index)].Thumb.State == TThumb::HasThumb)
    RequestImage(Browser.FileList[size_t(index)].Path, true);
  return true;
}

void TForm1::DGDblClick(QPoint viewportPos) {
  const QPoint cell = DG->CellAt(viewportPos);
  if (cell.x() < 0) return;
  OpenFolderEntry(cell.x() + cell.y() * DG->ColCount());
}

namespace {

bool InCorner(const TDrawGrid* grid, QPoint viewportPos) {
  const QPoint at = grid->viewport()->mapTo(grid, viewportPos);
  return at.x() >= grid->width() - CornerZone && at.y() >= grid->height() - CornerZone;
}

}  // namespace

void TForm1::DGMouseMove(QPoint viewportPos) {
  if (!StatusPanel->isHidden()) return;
  DG->viewport()->setCursor(InCorner(DG, viewportPos) ? Qt::SizeFDiagCursor : Qt::ArrowCursor);
}

bool TForm1::GridCornerEvent(QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
      type != QEvent::MouseButtonRelease)
    return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  const QPoint global = mouse->globalPosition().toPoint();
  if (type == QEvent::MouseButtonPress) {
    if (mouse->button() != Qt::LeftButton || !StatusPanel->isHidden() ||
        !InCorner(DG, mouse->position().toPoint()))
      return false;
    BeginDrag(TDrag::Size, global);
    ContinueDrag(global);
    return true;
  }
  if (FDrag != TDrag::Size) return false;
  if (type == QEvent::MouseMove)
    ContinueDrag(global);
  else
    FDrag = TDrag::None;
  return true;
}

void TForm1::ImgView321Resize() {
  if (!GridShown()) return;
  const int viewWidth = ImgView321->width();
  // One pixel between view and grid; the grid ends where the view's frame
  // of window background does (none in full screen).
  const int edge = ImgView321->x();
  const int gridLeft = edge + viewWidth + 1;
  DG->setGeometry(gridLeft, DG->y(), width() - edge - gridLeft, DG->height());
  UpdateGridCounts();
  StatusPanel2->setGeometry(DG->x(), StatusPanel2->y(), DG->width(), StatusPanel2->height());
  StatusPanel->resize(viewWidth, StatusPanel->height());
  PlaceLabel5();
  Image8->move(StatusPanel->width() - Image8->width(), 0);
  Image11->move(StatusPanel2->width() - Image11->width(), 0);
  const int labelWidth = std::max(0, Image11->x() - 12 - 4);
  Label41->setGeometry(12, 0, labelWidth, GridStatusHeight);
  Label41->setText(Label41->fontMetrics().elidedText(Label41->property("folder").toString(),
                                                     Qt::ElideMiddle, labelWidth));
}

bool TForm1::ViewEdgeEvent(QEvent* event) {
  if (!GridShown()) {
    FSplitDrag = false;
    return false;
  }
  auto* mouse = static_cast<QMouseEvent*>(event);
  const int x = ImgView321->viewport()->mapTo(ImgView321, mouse->position().toPoint()).x();
  const bool atEdge = x >= ImgView321->width() - SplitZone;
  switch (event->type()) {
    case QEvent::MouseMove:
      if (FSplitDrag) {
        const int wanted = std::clamp(x, MinPaneWidth, std::max(MinPaneWidth, width() - 3 - MinPaneWidth));
        ImgView321->resize(wanted, ImgView321->height());
        return true;
      }
      if (atEdge)
        ImgView321->viewport()->setCursor(Qt::SizeHorCursor);
      else
        ImgView321->viewport()->unsetCursor();
      return false;
    case QEvent::MouseButtonPress:
      if (mouse->button() != Qt::LeftButton || !atEdge) return false;
      FSplitDrag = true;
      return true;
    case QEvent::MouseButtonRelease:
      if (!FSplitDrag) return false;
      FSplitDrag = false;
      return true;
    default:
      return false;
  }
}

}  // namespace lumeno
