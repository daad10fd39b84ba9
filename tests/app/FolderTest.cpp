// The listed folder, stepping through it, and the thumbnail grid: what the
// grid lists and draws, clicks and double clicks, stepping with the grid
// shown, the split between view and grid, and a thumbnail run interrupted
// by what the window does meanwhile.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QTimer>
#include <QWheelEvent>

#include "app/DrawGrid.h"
#include "app/ImageView.h"
#include "app/Widgets.h"
#include "read/ReadImage.h"
#include "ViewerTestSupport.h"

using namespace lumeno;
using namespace lumeno::test;

namespace {

QStringList Names(const TForm1& form) {
  QStringList names;
  for (const TFileEntry& entry : form.Browser.FileList) names << QFileInfo(entry.Path).fileName();
  return names;
}

QList<int> States(const TForm1& form) {
  QList<int> states;
  for (const TFileEntry& entry : form.Browser.FileList) states << entry.Thumb.State;
  return states;
}

// The middle of an entry's grid cell, in the grid's viewport.
QPoint CellCentre(const TForm1& form, int index) {
  const QPoint cell = form.IndexToColRow(index);
  return form.DG->CellRect(cell.x(), cell.y()).center();
}

void ClickCell(TForm1& form, int index) {
  QTest::mouseClick(form.DG->viewport(), Qt::LeftButton, {}, CellCentre(form, index));
}

void SendMouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
  QMouseEvent event(type, pos, target->mapToGlobal(pos),
                    type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(target, &event);
}

// A window of client width 504: with the grid shown the grid is 250 wide
// and holds 2 columns.
std::unique_ptr<TForm1> NarrowForm(const QTemporaryDir& settings) {
  auto form = ShownForm(settings);
  form->resize(504, 600);
  if (!QTest::qWaitFor([&] { return form->width() == 504; })) qWarning("window not resized");
  return form;
}

}  // namespace

class FolderTest : public QObject {
  Q_OBJECT

 private slots:
  void listingPutsParentAndFoldersFirstAndSelectsTheName() {
    QTemporaryDir dir, settings;
    QDir(dir.path()).mkdir("sub");
    WritePng(dir.filePath("b.png"), 4, 4);
    WritePng(dir.filePath("a.png"), 4, 4);
    WriteBytes(dir.filePath(".hidden.txt"), "x");
    auto form = ShownForm(settings);
    QCOMPARE(form->Browser.CurrentIndex, -1);

    form->ListFiles(dir.path(), "b.png");
    QCOMPARE(Names(*form), QStringList({"..", "sub", ".hidden.txt", "a.png", "b.png"}));
    QCOMPARE(States(*form), QList<int>({4, 4, 5, 5, 5}));
    QCOMPARE(form->Browser.FileList[0].Path, dir.path() + "/..");
    QCOMPARE(form->Browser.FileList[4].Path, dir.filePath("b.png"));
    QCOMPARE(form->Browser.CurrentIndex, 4);

    // The name is compared exactly: another case, or none, selects the parent.
    form->ListFiles(dir.path(), "B.png");
    QCOMPARE(form->Browser.CurrentIndex, 0);
    form->ListFiles(dir.path(), QString());
    QCOMPARE(form->Browser.CurrentIndex, 0);
    // A folder that does not exist lists its parent entry only.
    form->ListFiles(dir.filePath("gone"), "x.png");
    QCOMPARE(Names(*form), QStringList({".."}));
    QCOMPARE(form->Browser.CurrentIndex, 0);
  }

  // Natural order, as file managers show a folder: numbers by their value,
  // letters without regard to case; folders first, each group so.
  void listingIsInNaturalOrder() {
    QTemporaryDir dir, settings;
    for (const char* sub : {"dir10", "Dir9", "dir1"}) QDir(dir.path()).mkdir(sub);
    for (const char* name : {"img10.png", "img2.png", "Img3.png", "img1.png", "b.txt", "A.txt",
                             "img02b.png", "x100", "x20"})
      WriteBytes(dir.filePath(name), "x");
    auto form = ShownForm(settings);
    form->ListFiles(dir.path(), "img10.png");
    QCOMPARE(Names(*form), QStringList({"..", "dir1", "Dir9", "dir10", "A.txt", "b.txt",
                                        "img1.png", "img2.png", "img02b.png", "Img3.png",
                                        "img10.png", "x20", "x100"}));
    QCOMPARE(form->Browser.CurrentIndex, 10);
  }

  void steppingSkipsWhatDoesNotOpenAndStopsAtTheEnds() {
    QTemporaryDir dir, settings;
    QDir(dir.path()).mkdir("sub");
    const QString a = WritePng(dir.filePath("a.png"), 30, 20);
    WriteBytes(dir.filePath("m.txt"), "not a picture");
    const QString z = WritePng(dir.filePath("z.png"), 40, 20);
    auto form = ShownForm(settings);
    // entries: .., sub, a.png, m.txt, z.png
    form->OpenChosenFile(a);
    QVERIFY(Settle(*form));
    form->ZoomIndex = 12;
    form->DoZoom();
    QCOMPARE(form->Browser.CurrentIndex, 2);

    QTest::keyClick(form->ImgView321, Qt::Key_Space);
    QVERIFY(Settle(*form));
    QCOMPARE(form->CurrentFile, z);
    QCOMPARE(form->Browser.CurrentIndex, 4);
    QVERIFY(form->StatusPanel->isHidden());  // m.txt failed silently
    QCOMPARE(form->ZoomIndex, 12);           // stepping keeps the zoom

    form->NextImage();  // nothing after the last entry
    QVERIFY(Settle(*form));
    QCOMPARE(form->CurrentFile, z);
    QCOMPARE(form->Browser.CurrentIndex, 4);

    QTest::keyClick(form->ImgView321, Qt::Key_Backspace);
    QVERIFY(Settle(*form));
    QCOMPARE(form->CurrentFile, a);
    QCOMPARE(form->Browser.CurrentIndex, 2);
    // Nothing opens before a.png: the index ends on the first entry, the
    // picture stays.
    form->PrevImage();
    QVERIFY(Settle(*form));
    QCOMPARE(form->CurrentFile, a);
    QCOMPARE(form->Browser.CurrentIndex, 0);

    QTest::keyClick(form->ImgView321, Qt::Key_End);
    QVERIFY(Settle(*form));
    QCOMPARE(form->CurrentFile, z);
    QTest::keyClick(form->ImgView321, Qt::Key_Home);  // skips .. and sub
    QVERIFY(Settle(*form));
    QCOMPARE(form->CurrentFile, a);
    QCOMPARE(form->Browser.CurrentIndex, 2);

    // The view's context menu steps too.
    QVERIFY(form->Next1->isEnabled() && form->Prev1->isEnabled());
    form->Next1->trigger();
    QVERIFY(Settle(*form));
    QCOMPARE(form->CurrentFile, z);
    form->Prev1->trigger();
    QVERIFY(Settle(*form));
    QCOMPARE(form->CurrentFile, a);
  }

  // Left and Right, Page Up and Page Down step like Backspace and Space,
  // also when the picture is larger than the view and could scroll.
  void arrowAndPageKeysStepThroughTheFolder_data() {
    QTest::addColumn<int>("previous");
    QTest::addColumn<int>("next");
    QTest::newRow("arrows") << int(Qt::Key_Left) << int(Qt::Key_Right);
    QTest::newRow("page keys") << int(Qt::Key_PageUp) << int(Qt::Key_PageDown);
  }
  void arrowAndPageKeysStepThroughTheFolder() {
    QFETCH(int, previous);
    QFETCH(int, next);
    QTemporaryDir dir, settings;
    const QString a = WritePng(dir.filePath("a.png"), 3000, 2000);
    WriteBytes(dir.filePath("m.txt"), "not a picture");
    const QString z = WritePng(dir.filePath("z.png"), 3000, 2000);
    auto form = ShownForm(settings);
    // entries: .., a.png, m.txt, z.png; the picture shown at scale 1
    form->OpenImage(a, true);
    form->ListFiles(dir.path(), "a.png");
    // The view has its scroll bars laid out.
    QTest::qWait(50);
    QScrollBar* across = form->ImgView321->horizontalScrollBar();
    QScrollBar* down = form->ImgView321->verticalScrollBar();
    QVERIFY(across->maximum() > 0 && down->maximum() > 0);
    const int x = across->value(), y = down->value();

    QTest::keyClick(form->ImgView321, Qt::Key(next));
    QVERIFY(Settle(*form));
    QCOMPARE(form->CurrentFile, z);
    QCOMPARE(form->Browser.CurrentIndex, 3);
    QTest::keyClick(form->ImgView321, Qt::Key(next));  // no wrap-around
    QVERIFY(Settle(*form));
    QCOMPARE(form->CurrentFile, z);
    QTest::keyClick(form->ImgView321, Qt::Key(previous));
    QVERIFY(Settle(*form));
    QCOMPARE(form->CurrentFile, a);
    QCOMPARE(form->Browser.CurrentIndex, 1);
    // The keys stepped; they did not scroll.
    QCOMPARE(across->value(), x);
    QCOMPARE(down->value(), y);
    // Up and Down still scroll the picture.
    QTest::keyClick(form->ImgView321, Qt::Key_Down);
    QVERIFY(Settle(*form));
    QVERIFY(down->value() > y);
    QCOMPARE(form->CurrentFile, a);
  }

  void theGridKeepsItsOwnArrowAndPageKeys() {
    QTemporaryDir dir, settings;
    WritePng(dir.filePath("a.png"), 10, 10);
    WritePng(dir.filePath("b.png"), 11, 11);
    WriteBytes(dir.filePath("c.txt"), "text");
    WritePng(dir.filePath("d.png"), 12, 12);
    auto form = NarrowForm(settings);
    form->OpenChosenFile(dir.filePath("b.png"));
    QVERIFY(Settle(*form));
    form->Browseimages1->trigger();
    QVERIFY(Settle(*form));
    // 2 columns: row 0 "..", a.png; row 1 b.png, c.txt; row 2 d.png.
    QCOMPARE(form->DG->ColCount(), 2);
    QCOMPARE(QPoint(form->DG->Col(), form->DG->Row()), QPoint(0, 1));
    QCOMPARE(form->focusWidget(), static_cast<QWidget*>(form->DG));

    // Right moves to the next cell (c.txt, no thumbnail), not to the next
    // picture.
    QTest::keyClick(form->DG, Qt::Key_Right);
    QVERIFY(Settle(*form));
    QCOMPARE(QPoint(form->DG->Col(), form->DG->Row()), QPoint(1, 1));
    QCOMPARE(form->Browser.CurrentIndex, 3);
    QCOMPARE(form->CurrentFile, dir.filePath("b.png"));
    QTest::keyClick(form->DG, Qt::Key_Up);
    QVERIFY(Settle(*form));
    QCOMPARE(form->CurrentFile, dir.filePath("a.png"));
    QTest::keyClick(form->DG, Qt::Key_Left);
    QVERIFY(Settle(*form));
    QCOMPARE(QPoint(form->DG->Col(), form->DG->Row()), QPoint(0, 0));
    QCOMPARE(form->CurrentFile, dir.filePath("a.png"));
    QTest::keyClick(form->DG, Qt::Key_PageDown);
    QVERIFY(Settle(*form));
    QCOMPARE(QPoint(form->DG->Col(), form->DG->Row()).x(), 0);
    QVERIFY(form->DG->Row() > 0);
    // Space still steps to the next picture.
    form->DG->MoveTo(1, 0);
    QVERIFY(Settle(*form));
    QTest::keyClick(form->DG, Qt::Key_Space);
    QVERIFY(Settle(*form));
    QCOMPARE(form->CurrentFile, dir.filePath("b.png"));
  }

  // A long name is cut in the middle, keeping its start and its extension;
  // the cell's tool tip holds it whole.
  void longNamesAreCutInTheMiddleAndWholeInTheToolTip() {
    QTemporaryDir dir, settings;
    const QString name = "a_very_long_name_for_a_holiday_picture_2023.png";
    const QString path = WritePng(dir.filePath(name), 10, 10);
    auto form = ShownForm(settings);
    form->OpenChosenFile(path);
    QVERIFY(Settle(*form));
    form->Browseimages1->trigger();
    QVERIFY(Settle(*form));
    // entries: .., the picture (selected: black text on white)
    const QRect cell = form->DG->CellRect(1, 0);
    const QRect nameArea(cell.left() + 10, cell.top() + 100, 100, 20);
    QImage drawn(form->DG->viewport()->size(), QImage::Format_ARGB32);
    drawn.fill(Qt::black);
    {
      QPainter painter(&drawn);
      form->DGDrawCell(painter, 1, 0, cell, true);
    }
    auto written = [&](Qt::TextElideMode mode) {
      QImage image(drawn.size(), QImage::Format_ARGB32);
      image.fill(Qt::white);
      QPainter painter(&image);
      QFont font = WindowFont(15);
      font.setPointSize(11);
      painter.setFont(font);
      painter.setPen(Qt::black);
      painter.drawText(nameArea, Qt::AlignCenter | Qt::TextSingleLine,
                       painter.fontMetrics().elidedText(name, mode, nameArea.width()));
      return image.copy(nameArea);
    };
    const QImage shown = drawn.copy(nameArea);
    QVERIFY(shown != written(Qt::ElideNone));
    QVERIFY(shown != written(Qt::ElideRight));
    QCOMPARE(shown, written(Qt::ElideMiddle));

    const QPoint at = cell.center();
    QHelpEvent help(QEvent::ToolTip, at, form->DG->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(form->DG->viewport(), &help);
    QTRY_COMPARE(QToolTip::text(), name);
    // Past the last entry there is no tip.
    const QPoint empty = form->DG->CellRect(0, 1).center();
    QHelpEvent none(QEvent::ToolTip, empty, form->DG->viewport()->mapToGlobal(empty));
    QCoreApplication::sendEvent(form->DG->viewport(), &none);
    QTRY_VERIFY(QToolTip::text().isEmpty());
  }

  void gridLayoutAndCellAddresses() {
    QTemporaryDir dir, settings;
    for (const char* name : {"a.png", "b.png", "c.png", "d.png"})
      WritePng(dir.filePath(name), 8, 8);
    auto form = NarrowForm(settings);
    form->OpenChosenFile(dir.filePath("a.png"));
    QVERIFY(Settle(*form));
    form->Browseimages1->trigger();
    QVERIFY(Settle(*form));
    QVERIFY(form->Browseimages1->isChecked());
    QVERIFY(form->DG->isVisible() && form->StatusPanel2->isVisible());
    QVERIFY(form->Image8->isHidden());
    // The view keeps half the title bar's width; the grid takes the rest.
    QCOMPARE(form->ImgView321->width(), form->Panel1->width() / 2);
    QCOMPARE(form->DG->x(), form->ImgView321->width() + 2);
    QCOMPARE(form->DG->width(), 250);
    QCOMPARE(form->StatusPanel2->geometry().left(), form->DG->x());
    QCOMPARE(form->StatusPanel2->width(), form->DG->width());
    QCOMPARE(form->StatusPanel->width(), form->ImgView321->width());
    // 5 entries in 2 columns take 3 rows.
    QCOMPARE(form->DG->ColCount(), 2);
    QCOMPARE(form->DG->RowCount(), 3);
    QCOMPARE(form->Label41->property("folder").toString(), dir.path() + "/");

    // The wheel over the grid zooms the picture and leaves the grid where it is.
    QWheelEvent wheel(QPointF(50, 50), form->DG->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(form->DG->viewport(), &wheel);
    QCOMPARE(form->ZoomIndex, 10);

    form->DG->SetColCount(7);
    QCOMPARE(form->IndexToColRow(15), QPoint(1, 2));
    QCOMPARE(form->IndexToColRow(6), QPoint(6, 0));

    form->Browseimages1->trigger();
    QVERIFY(Settle(*form));
    QVERIFY(form->DG->isHidden() && form->StatusPanel2->isHidden());
    QVERIFY(!form->Image8->isHidden());
    QCOMPARE(form->ImgView321->width(), form->Panel1->width());
  }

  void thumbnailsAreMadeAndDrawn() {
    QTemporaryDir dir, settings;
    QDir(dir.path()).mkdir("sub");
    const QString wide = WritePng(dir.filePath("wide.png"), 400, 100, qRgb(200, 0, 0));
    WriteBytes(dir.filePath("x.txt"), "text");
    auto form = ShownForm(settings);
    form->OpenChosenFile(wide);
    QVERIFY(Settle(*form));
    // entries: .., sub, wide.png, x.txt
    form->Browseimages1->trigger();
    QVERIFY(Settle(*form));
    QCOMPARE(States(*form), QList<int>({4, 4, 6, 5}));
    const TDisplayBitmap& thumb = form->Browser.FileList[2].Thumb.Thumbnail;
    QCOMPARE(QSize(thumb.Width, thumb.Height), QSize(ThumbWidth, ThumbHeight));
    // The grid opens on the shown picture's cell, highlighted.
    QCOMPARE(form->Browser.CurrentIndex, 2);
    QCOMPARE(QPoint(form->DG->Col(), form->DG->Row()), form->IndexToColRow(2));
    QCOMPARE(form->Browser.LastCell, 2);

    // The thumbnail fills 100 x 80 pixels 10 pixels in from the cell's corner.
    const QImage grid = form->DG->viewport()->grab().toImage();
    const QRect cell = form->DG->CellRect(form->IndexToColRow(2).x(), form->IndexToColRow(2).y());
    QCOMPARE(grid.pixelColor(cell.topLeft() + QPoint(2, 2)), QColor(Qt::white));
    const QRect parentCell = form->DG->CellRect(0, 0);
    QVERIFY(grid.pixelColor(parentCell.topLeft() + QPoint(2, 2)) != QColor(Qt::white));
    const QColor red(200, 0, 0);
    QCOMPARE(grid.pixelColor(cell.left() + 10, cell.top() + 10), red);
    QCOMPARE(grid.pixelColor(cell.left() + 109, cell.top() + 89), red);
    QVERIFY(grid.pixelColor(cell.left() + 110, cell.top() + 50) != red);
    QVERIFY(grid.pixelColor(cell.left() + 50, cell.top() + 90) != red);
    QVERIFY(grid.pixelColor(cell.left() + 9, cell.top() + 50) != red);

    // The text file is tried again at the next run and keeps its picture.
    form->MakeThumbs();
    QVERIFY(Settle(*form));
    QCOMPARE(States(*form), QList<int>({4, 4, 6, 5}));
  }

  void aFileThatBreaksItsReaderStopsNeitherSteppingNorTheGrid() {
    QTemporaryDir dir, settings;
    const QString a = WritePng(dir.filePath("a.png"), 10, 10);
    // Its reader's number parsing fails on the bad constant.
    const QString bad = WriteBytes(dir.filePath("bad.xbm"),
                                   "#define b_width 8\n#define b_height 1\n"
                                   "static char b_bits[] = { 0xZZ };\n");
    const QString z = WritePng(dir.filePath("z.png"), 10, 10);
    std::unique_ptr<TQBitmap> buffer;
    QCOMPARE(ReadImageFile(QFile::encodeName(bad).toStdString(), {}, buffer), ResultCantOpen);
    auto form = ShownForm(settings);
    form->OpenChosenFile(a);
    QVERIFY(Settle(*form));

    // Stepping goes on past it, silently, with no message box.
    QTest::keyClick(form->ImgView321, Qt::Key_Space);
    QVERIFY(Settle(*form));
    QCOMPARE(form->CurrentFile, z);
    QVERIFY(form->StatusPanel->isHidden());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QTest::keyClick(form->ImgView321, Qt::Key_Backspace);
    QVERIFY(Settle(*form));
    QCOMPARE(form->CurrentFile, a);

    form->Browseimages1->trigger();
    QVERIFY(Settle(*form));
    QCOMPARE(States(*form), QList<int>({4, 6, 5, 6}));
  }

  void cellsSelectOpenAndListFolders() {
    QTemporaryDir root, settings;
    QDir(root.path()).mkpath("top/sub");
    const QString top = root.filePath("top");
    WritePng(top + "/a.png", 30, 30);
    WritePng(top + "/b.png", 50, 10);
    WritePng(top + "/sub/inner.png", 7, 7);
    auto form = ShownForm(settings);
    form->OpenChosenFile(top + "/a.png");
    QVERIFY(Settle(*form));
    form->Browseimages1->trigger();
    QVERIFY(Settle(*form));
    // entries: .., sub, a.png, b.png

    ClickCell(*form, 3);  // a thumbnail opens its picture
    QVERIFY(Settle(*form));
    QCOMPARE(form->CurrentFile, top + "/b.png");
    QCOMPARE(form->Browser.CurrentIndex, 3);
    QCOMPARE(form->Browser.LastCell, 3);

    ClickCell(*form, 1);  // a folder cell opens nothing
    QVERIFY(Settle(*form));
    QCOMPARE(form->CurrentFile, top + "/b.png");
    QCOMPARE(form->Browser.LastCell, 1);

    // Enter on the folder cell lists it and makes its thumbnails.
    QTest::keyClick(form->DG, Qt::Key_Return);
    QVERIFY(Settle(*form));
    QCOMPARE(form->Browser.ListedFolder, top + "/sub");
    QCOMPARE(Names(*form), QStringList({"..", "inner.png"}));
    QCOMPARE(States(*form), QList<int>({4, 6}));
    QCOMPARE(form->DG->Col(), 0);
    QCOMPARE(form->DG->Row(), 0);
    QCOMPARE(form->Browser.CurrentIndex, 0);

    // Double-clicking ".." lists the parent by its real path.
    QTest::mouseDClick(form->DG->viewport(), Qt::LeftButton, {}, CellCentre(*form, 0));
    QVERIFY(Settle(*form));
    QCOMPARE(form->Browser.ListedFolder, top);
    QCOMPARE(Names(*form), QStringList({"..", "sub", "a.png", "b.png"}));
    QCOMPARE(form->Browser.CurrentIndex, 0);

    // A click past the last entry is refused.
    const QPoint empty = form->DG->CellRect(form->DG->ColCount() - 1, form->DG->RowCount() - 1).center();
    if (form->DG->ColCount() * form->DG->RowCount() > 4) {
      QTest::mouseClick(form->DG->viewport(), Qt::LeftButton, {}, empty);
      QVERIFY(Settle(*form));
      QCOMPARE(form->Browser.CurrentIndex, 0);
      QCOMPARE(form->DG->Col(), 0);
    }
  }

  void steppingWithTheGridVisitsThumbnailsOnly() {
    QTemporaryDir dir, settings;
    WritePng(dir.filePath("a.png"), 10, 10);
    WritePng(dir.filePath("b.png"), 11, 11);
    WriteBytes(dir.filePath("c.txt"), "text");
    WritePng(dir.filePath("d.png"), 12, 12);
    auto form = NarrowForm(settings);
    form->OpenChosenFile(dir.filePath("a.png"));
    QVERIFY(Settle(*form));
    form->Browseimages1->trigger();
    QVERIFY(Settle(*form));
    // 2 columns: row 0 "..", a.png; row 1 b.png, c.txt; row 2 d.png.
    QCOMPARE(form->DG->ColCount(), 2);

    ClickCell(*form, 3);  // c.txt, in column 1
    QVERIFY(Settle(*form));
    QCOMPARE(form->Browser.CurrentIndex, 3);
    // The next thumbnail lies in column 0 of the last row, where column 1
    // holds no entry: the grid still lands on it and shows its picture.
    QTest::keyClick(form->DG, Qt::Key_Space);
    QVERIFY(Settle(*form));
    QCOMPARE(form->Browser.CurrentIndex, 4);
    QCOMPARE(form->CurrentFile, dir.filePath("d.png"));
    QCOMPARE(QPoint(form->DG->Col(), form->DG->Row()), QPoint(0, 2));

    form->NextImage();  // no thumbnail after it: nothing changes
    QVERIFY(Settle(*form));
    QCOMPARE(form->Browser.CurrentIndex, 4);
    QCOMPARE(form->CurrentFile, dir.filePath("d.png"));

    QTest::keyClick(form->DG, Qt::Key_Backspace);  // skips c.txt
    QVERIFY(Settle(*form));
    QCOMPARE(form->CurrentFile, dir.filePath("b.png"));
    QCOMPARE(QPoint(form->DG->Col(), form->DG->Row()), QPoint(0, 1));
    QTest::keyClick(form->DG, Qt::Key_Home);  // skips ".."
    QVERIFY(Settle(*form));
    QCOMPARE(form->CurrentFile, dir.filePath("a.png"));
    QCOMPARE(form->Browser.CurrentIndex, 1);
    // The grid keeps the window's keyboard focus (whether the window itself
    // is active is the window manager's business).
    QCOMPARE(form->focusWidget(), static_cast<QWidget*>(form->DG));
  }

  void browsingWithNothingShownListsTheProgramFolder() {
    QTemporaryDir settings;
    auto form = ShownForm(settings);
    QTest::keyClick(form->ImgView321, Qt::Key_B, Qt::ControlModifier);
    QVERIFY(Settle(*form));
    QVERIFY(form->DG->isVisible());
    QCOMPARE(form->Browser.ListedFolder, QCoreApplication::applicationDirPath());
    QVERIFY(form->Browser.FileList.size() > 1);
  }

  void theViewsEdgeDragsTheSplit() {
    QTemporaryDir dir, settings;
    WritePng(dir.filePath("a.png"), 10, 10);
    auto form = ShownForm(settings);
    form->OpenChosenFile(dir.filePath("a.png"));
    QVERIFY(Settle(*form));
    form->Browseimages1->trigger();
    QVERIFY(Settle(*form));
    QWidget* viewport = form->ImgView321->viewport();
    const int edge = viewport->mapFrom(form->ImgView321, QPoint(form->ImgView321->width() - 5, 0)).x();
    SendMouse(viewport, QEvent::MouseMove, QPoint(edge, 100), Qt::NoButton);
    QCOMPARE(viewport->cursor().shape(), Qt::SizeHorCursor);
    SendMouse(viewport, QEvent::MouseMove, QPoint(20, 100), Qt::NoButton);
    QCOMPARE(viewport->cursor().shape(), Qt::ArrowCursor);

    SendMouse(viewport, QEvent::MouseButtonPress, QPoint(edge, 100), Qt::LeftButton);
    SendMouse(viewport, QEvent::MouseMove, QPoint(300, 100), Qt::LeftButton);
    SendMouse(viewport, QEvent::MouseButtonRelease, QPoint(300, 100), Qt::NoButton);
    const int viewWidth = form->ImgView321->width();
    QCOMPARE(viewWidth, viewport->mapTo(form->ImgView321, QPoint(300, 0)).x());
    QCOMPARE(form->DG->x(), viewWidth + 2);
    QCOMPARE(form->DG->width(), form->width() - viewWidth - 3);
    QCOMPARE(form->DG->ColCount(), form->DG->width() / 120);
    QCOMPARE(form->StatusPanel2->x(), form->DG->x());
    QCOMPARE(form->StatusPanel->width(), viewWidth);

    // A resize of the window halves the width again.
    form->resize(form->width() + 20, form->height());
    QTRY_COMPARE(form->ImgView321->width(), form->Panel1->width() / 2);
  }

  void aThumbnailRunStopsWhenItsListIsReplaced() {
    QTemporaryDir dir, other, settings;
    for (const char* name : {"a.png", "b.png", "c.png"}) WritePng(dir.filePath(name), 300, 300);
    WritePng(other.filePath("o.png"), 5, 5);
    auto form = ShownForm(settings);
    form->OpenChosenFile(dir.filePath("a.png"));
    QVERIFY(Settle(*form));
    // The first time the run lets the window work, another folder is listed.
    QTimer::singleShot(0, form.get(), [&] { form->ListFiles(other.path(), "o.png"); });
    form->Browseimages1->trigger();
    QVERIFY(Settle(*form));
    QCOMPARE(form->Browser.ListedFolder, other.path());
    QCOMPARE(States(*form), QList<int>({4, 5}));  // the old run wrote nothing here
    QCOMPARE(form->Browser.CurrentIndex, 1);              // nor moved the grid's cell
    QCOMPARE(form->DG->RowCount(), 1);
  }

  void aThumbnailRunStopsWhenTheWindowCloses() {
    QTemporaryDir dir, settings;
    for (const char* name : {"a.png", "b.png", "c.png"}) WritePng(dir.filePath(name), 300, 300);
    auto form = ShownForm(settings);
    form->OpenChosenFile(dir.filePath("a.png"));
    QVERIFY(Settle(*form));
    QTimer::singleShot(0, form.get(), [&] { form->close(); });
    form->Browseimages1->trigger();
    QVERIFY(Settle(*form));
    QVERIFY(!form->isVisible());
    QCOMPARE(States(*form), QList<int>({4, 5, 5, 5}));
  }
};

LUMENO_GUI_TEST_MAIN(FolderTest)
#include "FolderTest.moc"
