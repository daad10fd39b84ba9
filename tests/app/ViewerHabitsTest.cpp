// The habits every viewer has: dragging the picture, fit and actual size,
// the zoom and the folder place in the status bar, turning the picture,
// camera orientation, the slideshow, recent files, the folder's order and
// dropping several files or a folder.
#include <QAction>
#include <QDateTime>
#include <QBuffer>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QUrl>
#include <QWheelEvent>

#include "app/ImageView.h"
#include "app/Slideshow.h"
#include "app/Widgets.h"
#include "ViewerTestSupport.h"

using namespace lumeno;
using namespace lumeno::test;

namespace {

// A window whose view is 500 x 500 (no status bar: 2 wider, 51 taller).
std::unique_ptr<TForm1> FormWithView500(const QTemporaryDir& dir) {
  auto form = ShownForm(dir);
  form->resize(502, 551);
  if (!QTest::qWaitFor([&] { return form->ImgView321->size() == QSize(500, 500); }))
    qWarning("view not 500 x 500");
  return form;
}

// The names come in the order of the list, since the tests for sorting and dropping compare that
// order. Folders and other file types are left out.
QStringList Names(const TForm1& form) {
  QStringList names;
  for (const TFileEntry& entry : form.Browser.FileList)
    if (entry.Thumb.State != TThumb::Folder && entry.Path.endsWith(".png"))
      names << QFileInfo(entry.Path).fileName();
  return names;
}

// A JPEG of 40 x 20 whose left half is red and right half blue, with an
// Exif segment holding orientation right after the start marker.
QByteArray JpegWithOrientation(int orientation) {
  // Returns the bytes of the file. Qt writes a plain JPEG first, and the Exif segment is then put
  // into it, which leaves the compressed picture untouched.
  QImage image(40, 20, QImage::Format_RGB32);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) image.setPixel(x, y, x < 20 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  // The high quality keeps both halves close to pure red and blue, within the limits of Reddish
  // and Bluish.
  image.save(&buffer, "JPG", 95);
  // Big-endian TIFF structure: header, one directory of one entry.
  QByteArray tiff = QByteArray::fromHex("4d4d002a00000008" "0001" "011200030000000100000000" "00000000");
  // The value starts 8 bytes into the entry, after tag, type and count; with the 8 bytes of header
  // and 2 of entry count that is byte 18. A short value takes the first two of its four bytes,
  // high byte first.
  tiff[8 + 2 + 8] = char(orientation >> 8);
  tiff[8 + 2 + 9] = char(orientation & 0xFF);
  // The length is given because the text holds zero bytes, at which a plain conversion from the
  // literal would stop.
  QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
  // A JPEG segment's length counts its own two bytes but not the marker: 6 + 26 + 2 = 34.
  const int length = int(app1.size()) + 2;
  QByteArray segment = QByteArray::fromHex("ffe1");
  segment += char(length >> 8);
  segment += char(length & 0xFF);
  segment += app1;
  // The first two bytes are the start marker; the segment goes between it and the rest.
  return jpeg.left(2) + segment + jpeg.mid(2);
}

// The limits are loose because JPEG does not keep colours exactly; the green part is not looked
// at.
bool Reddish(uint32_t p) { return ((p >> 16) & 0xFF) > 180 && (p & 0xFF) < 80; }
bool Bluish(uint32_t p) { return ((p >> 16) & 0xFF) < 80 && (p & 0xFF) > 180; }

}  // namespace

class ViewerHabitsTest : public QObject {
  Q_OBJECT

 private slots:
  void dragMovesTheScrollPosition() {
    QTemporaryDir dir;
    auto form = FormWithView500(dir);
    form->ShowBuffer(Buffer(2000, 1500), "/x/big.png", "PNG");
    QScrollBar* h = form->ImgView321->horizontalScrollBar();
    QScrollBar* v = form->ImgView321->verticalScrollBar();
    // The starting positions are read and not assumed, so the test does not depend on where a new
    // picture is first placed.
    const int h0 = h->value(), v0 = v->value();
    QWidget* vp = form->ImgView321->viewport();
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, QPoint(250, 250));
    QVERIFY(form->ImgView321->Panning());
    QCOMPARE(vp->cursor().shape(), Qt::ClosedHandCursor);
    // The pointer goes 100 to the left and 50 up, and the scroll values grow by just as much, so
    // the picture stays under the pointer.
    QTest::mouseMove(vp, QPoint(150, 200));
    QCOMPARE(h->value(), h0 + 100);
    QCOMPARE(v->value(), v0 + 50);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(150, 200));
    QVERIFY(!form->ImgView321->Panning());
    QVERIFY(vp->cursor().shape() != Qt::ClosedHandCursor);

    // A picture that fits is not dragged.
    form->ShowBuffer(Buffer(100, 100), "/x/small.png", "PNG");
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, QPoint(250, 250));
    QVERIFY(!form->ImgView321->Panning());
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(250, 250));
  }

  void fitAndActualSize_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<double>("fit");
    // The width allows 500 / 1000 = 0.5 and the height 500 / 400 = 1.25; the smaller one is the
    // fit.
    QTest::newRow("wide, reduced") << QSize(1000, 400) << 0.5;
    QTest::newRow("tall, reduced") << QSize(200, 2000) << 0.25;
    // The width allows 5 and the height 10. Unlike the scale a small picture has when opened by
    // default, the fit asked for by key goes above 1.
    QTest::newRow("small, enlarged") << QSize(100, 50) << 5.0;
  }
  void fitAndActualSize() {
    QFETCH(QSize, picture);
    QFETCH(double, fit);
    QTemporaryDir dir;
    auto form = FormWithView500(dir);
    form->ShowBuffer(Buffer(picture.width(), picture.height()), "/x/p.png", "PNG");
    Key(*form, Qt::Key_F);
    QCOMPARE(form->ImgView321->Scale(), fit);
    QVERIFY(form->ImgView321->NoteShown());
    // The note gives the scale in whole per cent, for instance "50 %" for 0.5.
    QCOMPARE(form->ImgView321->NoteText(), QString::number(qRound(fit * 100)) + " %");
    Key(*form, Qt::Key_1);
    QCOMPARE(form->ImgView321->Scale(), 1.0);
    // Back to fit by a double click, then 1:1 by the keypad's slash.
    QTest::mouseDClick(form->ImgView321->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QCOMPARE(form->ImgView321->Scale(), fit);
    Key(*form, Qt::Key_Slash, Qt::KeypadModifier);
    QCOMPARE(form->ImgView321->Scale(), 1.0);
  }

  void zoomStepsFromAFittedScale() {
    QTemporaryDir dir;
    auto form = FormWithView500(dir);
    form->ShowBuffer(Buffer(100, 60), "/x/p.png", "PNG");
    Key(*form, Qt::Key_F);
    QCOMPARE(form->ImgView321->Scale(), 5.0);
    // 5 is a ladder step: plus goes to the next one, the keypad's too.
    Key(*form, Qt::Key_Plus, Qt::KeypadModifier);
    QCOMPARE(form->ImgView321->Scale(), 6.0);
    Key(*form, Qt::Key_Minus, Qt::KeypadModifier);
    QCOMPARE(form->ImgView321->Scale(), 5.0);
    form->ShowBuffer(Buffer(1000, 440), "/x/q.png", "PNG");
    Key(*form, Qt::Key_F);
    QCOMPARE(form->ImgView321->Scale(), 0.5);
    form->ShowBuffer(Buffer(1300, 100), "/x/r.png", "PNG");
    // 500 / 1300 is about 0.385 and no step of the ladder, so plus and minus must find the nearest
    // step on their own side.
    Key(*form, Qt::Key_F);  // 500 / 1300, between 0.3 and 0.5
    Key(*form, Qt::Key_Plus);
    QCOMPARE(form->ImgView321->Scale(), 0.5);
    // Fitting again puts the scale back between the steps; from 0.5 the minus key would not test
    // the same case.
    Key(*form, Qt::Key_F);
    Key(*form, Qt::Key_Minus);
    QCOMPARE(form->ImgView321->Scale(), 0.3);
  }

  void ctrlWheelZoomsAroundThePointer() {
    QTemporaryDir dir;
    auto form = FormWithView500(dir);
    form->ShowBuffer(Coordinates(200, 200), "/x/p.png", "PNG");
    // Setting the index alone changes nothing on the screen; DoZoom() has to follow to apply it.
    form->ZoomIndex = 12;  // 3: 600 x 600 in the 500 x 500 view
    form->DoZoom();
    QWidget* vp = form->ImgView321->viewport();
    // The pointer is away from the view's middle at 250, 250, so a zoom around the middle would
    // move the point and fail the test.
    const QPointF at(100, 120);
    const QRect before = form->ImgView321->PictureRect();
    // The place in the picture under the pointer, in picture pixels: the distance from the
    // picture's corner divided by the scale of 3.
    const QPointF point((at.x() - before.x()) / 3.0, (at.y() - before.y()) / 3.0);
    // An angle of 120 is one notch of a usual wheel, and it should move the zoom by one step, from
    // 3 to 4.
    QWheelEvent wheel(at, vp->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(vp, &wheel);
    QCOMPARE(form->ImgView321->Scale(), 4.0);
    const QRect after = form->ImgView321->PictureRect();
    // The same place must be under the pointer afterwards. Half a picture pixel is allowed, since
    // the picture can be moved by whole screen pixels only, each a quarter of a picture pixel at
    // scale 4.
    QVERIFY(qAbs((at.x() - after.x()) / 4.0 - point.x()) < 0.5);
    QVERIFY(qAbs((at.y() - after.y()) / 4.0 - point.y()) < 0.5);
  }

  void statusBarShowsZoomPlaceAndBytes() {
    QTemporaryDir dir;
    WritePng(dir.filePath("a.png"), 30, 20);
    const QString b = WritePng(dir.filePath("b.png"), 40, 30);
    WritePng(dir.filePath("c.png"), 50, 40);
    // The subfolder must not be counted: the place below is 2 of 3, not of 4.
    QDir().mkdir(dir.filePath("sub"));
    auto form = ShownForm(dir, {b});
    QVERIFY(Settle(*form));
    // The window starts without its status bar, so it is switched on before the labels are read
    // and measured.
    form->Statusbar1Click();
    QCOMPARE(form->Label4->text(), QString("40x30"));
    // The size is that of the file on the disk, with thousands separated in the English way
    // whatever the system's language.
    QCOMPARE(form->LabelBytes->text(), QLocale(QLocale::English).toString(QFileInfo(b).size()) + " bytes");
    QVERIFY2(form->LabelPlace->text().contains("2 / 3"), qPrintable(form->LabelPlace->text()));
    QVERIFY(form->LabelPlace->text().contains("100 %"));
    Key(*form, Qt::Key_Plus);
    // The step after 1 on the zoom ladder is 1.5, and the label follows it at once.
    QVERIFY(form->LabelPlace->text().contains("150 %"));
    Key(*form, Qt::Key_Space);
    QVERIFY(Settle(*form));
    QVERIFY(form->LabelPlace->text().contains("3 / 3"));
    // The labels do not run into each other.
    QVERIFY(form->LabelBytes->geometry().right() < form->LabelPlace->geometry().left());
    QVERIFY(form->LabelPlace->geometry().right() < form->Label5->geometry().left());
  }

  void turningShowsAndSavesThePictureAsShown() {
    QTemporaryDir dir;
    const QString a = WritePng(dir.filePath("a.png"), 3, 2);
    auto form = ShownForm(dir, {a});
    QVERIFY(Settle(*form));
    // Each pixel's colour holds its own place, x in red and y in green, so the checks can tell
    // where a pixel came from. It is shown under the name of a.png, which gives the title its
    // text.
    form->ShowBuffer(Coordinates(3, 2), a, "PNG");
    QCOMPARE(form->windowTitle(), QString("a.png - Lumeno Desktop"));
    Key(*form, Qt::Key_R);
    const TDisplayBitmap& r = form->ImgView321->Bitmap();
    QCOMPARE(QSize(r.Width, r.Height), QSize(2, 3));
    // Turned clockwise: the old bottom-left corner is the new top-left one.
    QCOMPARE(r.Pixel(0, 0), PackARGB(0, 1, 0, 255));
    // The new bottom-right corner is the old top-right one, at 2, 0.
    QCOMPARE(r.Pixel(1, 2), PackARGB(2, 0, 0, 255));
    QCOMPARE(form->Label4->text(), QString("2x3"));
    QCOMPARE(form->windowTitle(), QString("a.png (edited) - Lumeno Desktop"));
    Key(*form, Qt::Key_R, Qt::ShiftModifier);
    // Turning back restores the 3 x 2 picture, so its last pixel is again at 2, 1.
    QCOMPARE(form->ImgView321->Bitmap().Pixel(2, 1), PackARGB(2, 1, 0, 255));
    Key(*form, Qt::Key_H);
    // Mirrored left to right, the old top-right pixel 2, 0 comes first.
    QCOMPARE(form->ImgView321->Bitmap().Pixel(0, 0), PackARGB(2, 0, 0, 255));
    Key(*form, Qt::Key_V);
    // Turned upside down on top of that, the first pixel is the old bottom-right one at 2, 1: the
    // steps add up and do not start from the file.
    QCOMPARE(form->ImgView321->Bitmap().Pixel(0, 0), PackARGB(2, 1, 0, 255));
    // One more turn makes the picture 2 x 3, so a save of the unturned picture would show in its
    // size.
    Key(*form, Qt::Key_R);
    // Saving writes what is shown, and the title is plain again.
    const QString out = dir.filePath("out.png");
    QVERIFY(form->SaveAs(out));
    // The title keeps the name a.png although the picture was saved as out.png.
    QCOMPARE(form->windowTitle(), QString("a.png - Lumeno Desktop"));
    const QImage saved(out);
    QCOMPARE(saved.size(), QSize(2, 3));
    const TDisplayBitmap& shown = form->ImgView321->Bitmap();
    // PNG loses nothing, so the saved pixels must be equal and not just similar.
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 2; ++x) QCOMPARE(uint32_t(saved.pixel(x, y)), shown.Pixel(x, y));
    // Another picture shown ends the edit.
    Key(*form, Qt::Key_V);
    QVERIFY(form->windowTitle().contains("(edited)"));
    // It is the same file as before, yet opening it again drops the turned picture and the mark in
    // the title.
    QVERIFY(form->OpenImage(a, true));
    QCOMPARE(form->windowTitle(), QString("a.png - Lumeno Desktop"));
  }

  void cameraOrientationIsShownUpright() {
    QTemporaryDir dir;
    // Orientation 6 asks for a quarter turn clockwise and 1 for none. The second file has the same
    // Exif segment, so it shows that the value decides and not the segment being there.
    const QString path = WriteBytes(dir.filePath("camera.jpg"), JpegWithOrientation(6));
    const QString plain = WriteBytes(dir.filePath("plain.jpg"), JpegWithOrientation(1));
    auto form = ShownForm(dir);
    QVERIFY(form->OpenImage(path, true));
    const TDisplayBitmap& shown = form->ImgView321->Bitmap();
    QCOMPARE(QSize(shown.Width, shown.Height), QSize(20, 40));
    // A quarter turn clockwise: the red left half is on top.
    QVERIFY(Reddish(shown.Pixel(10, 5)));
    QVERIFY(Bluish(shown.Pixel(10, 35)));
    QVERIFY(form->OpenImage(plain, true));
    QCOMPARE(form->ImgView321->Bitmap().Width, 40);

    // The grid's thumbnail is upright too: red above blue.
    TDisplayBitmap thumbnail;
    // The thumbnail is decoded directly from the file, not from the picture in the window, so its
    // orientation needs a check of its own.
    QVERIFY(DecodeThumbnail(path, TReadOptions(), false, thumbnail));
    QVERIFY(Reddish(thumbnail.Pixel(ThumbWidth / 2, 5)));
    QVERIFY(Bluish(thumbnail.Pixel(ThumbWidth / 2, ThumbHeight - 5)));
  }

  void tiffOrientationAgreesWithImageMagick_data() {
    QTest::addColumn<QString>("orient");
    // These are the orientations that change a picture; TopLeft, which leaves it as it is, is not
    // among them.
    for (const char* o : {"TopRight", "BottomRight", "BottomLeft", "LeftTop", "RightTop", "RightBottom", "LeftBottom"})
      QTest::newRow(o) << QString(o);
  }
  void tiffOrientationAgreesWithImageMagick() {
    QFETCH(QString, orient);
    const QString convert = QStandardPaths::findExecutable("convert");
    if (convert.isEmpty()) {
      // On the build server a missing tool is a failure, since a skipped test could go unnoticed
      // there; elsewhere the test is skipped.
      if (qEnvironmentVariable("CI") == "true") QFAIL("ImageMagick is missing");
      QSKIP("ImageMagick is missing");
    }
    QTemporaryDir dir;
    // The sides differ, so an orientation that swaps width and height shows in the size as well as
    // in the pixels.
    const QString source = WritePng(dir.filePath("s.png"), 7, 4);
    const QString tiff = dir.filePath("o.tif");
    const QString upright = dir.filePath("upright.png");
    // The option -orient sets the tag and leaves the pixels where they are, so the viewer has to
    // do the turning itself.
    QCOMPARE(QProcess::execute(convert, {source, "-orient", orient, "-compress", "none", tiff}), 0);
    // ImageMagick turns the same file upright, which gives the picture to compare with. An exit
    // code of 0 means that the command succeeded.
    QCOMPARE(QProcess::execute(convert, {tiff, "-auto-orient", upright}), 0);
    auto form = ShownForm(dir);
    QVERIFY(form->OpenImage(tiff, true));
    const QImage expected = QImage(upright).convertToFormat(QImage::Format_RGB32);
    const TDisplayBitmap& shown = form->ImgView321->Bitmap();
    QCOMPARE(QSize(shown.Width, shown.Height), expected.size());
    for (int y = 0; y < expected.height(); ++y)
      for (int x = 0; x < expected.width(); ++x)
        QCOMPARE(shown.Pixel(x, y) | 0xFF000000u, uint32_t(expected.pixel(x, y)));
  }

  void slideshowStepsInFullScreenAndAnyKeyEndsIt() {
    QTemporaryDir dir;
    const QString a = WritePng(dir.filePath("a.png"), 30, 20);
    WritePng(dir.filePath("b.png"), 30, 20);
    // This name comes after the two pictures, so the show meets the file that cannot be decoded
    // before it starts again.
    WriteBytes(dir.filePath("broken.png"), "not a picture");
    auto form = ShownForm(dir, {a});
    QVERIFY(Settle(*form));
    // One second for each picture lets the show come round within the time limits below.
    form->Settings.SlideshowSeconds = 1;
    Key(*form, Qt::Key_F5);
    QVERIFY(form->SlideshowRunning());
    QVERIFY(form->IsFullscreen());
    QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(form->CurrentFile).fileName(), QString("b.png"), 5000);
    // Past the last picture (and the broken file) it starts again.
    QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(form->CurrentFile).fileName(), QString("a.png"), 5000);
    // Any key ends the show, without doing what it would do otherwise.
    Key(*form, Qt::Key_Space);
    QVERIFY(!form->SlideshowRunning());
    QVERIFY(!form->IsFullscreen());
    // Gives a picture wrongly asked for by the key the time to load before the name is checked.
    QVERIFY(Settle(*form));
    QCOMPARE(QFileInfo(form->CurrentFile).fileName(), QString("a.png"));
  }

  void recentFilesSurviveARestart() {
    QTemporaryDir dir;
    const QString a = WritePng(dir.filePath("a.png"), 30, 20);
    const QString b = WritePng(dir.filePath("b.png"), 30, 20);
    {
      auto form = ShownForm(dir);
      form->OpenChosenFile(a);
      QVERIFY(Settle(*form));
      form->OpenChosenFile(b);
      QVERIFY(Settle(*form));
      form->OpenChosenFile(a);
      QVERIFY(Settle(*form));
      // The newest comes first, and opening a.png a second time moves it to the front instead of
      // adding it twice.
      QCOMPARE(form->Settings.RecentFiles, QStringList({a, b}));
    }
    // The first window is gone by now and SaveSettings() was not called here, so the list must
    // have been stored without it.
    auto form = ShownForm(dir);
    QCOMPARE(form->Settings.RecentFiles, QStringList({a, b}));
    // The menu is brought up to date by this call, so it comes before the actions are counted.
    form->UpdateRecentMenu();
    QCOMPARE(form->OpenRecent1->actions().size(), 2);
    QCOMPARE(form->OpenRecent1->actions()[1]->text(), QString("b.png"));
    form->OpenRecent1->actions()[1]->trigger();
    QVERIFY(Settle(*form));
    QCOMPARE(form->CurrentFile, b);
    QCOMPARE(form->Settings.RecentFiles.first(), b);
    // A file gone since is dropped when chosen.
    QFile::remove(a);
    // The missing file leaves the list, and the picture on show stays.
    form->OpenRecent(a);
    QCOMPARE(form->Settings.RecentFiles, QStringList({b}));
    QCOMPARE(form->CurrentFile, b);
    // At most ten are kept.
    for (int i = 0; i < 12; ++i) form->Settings.AddRecentFile(QString("/x/%1.png").arg(i));
    QCOMPARE(form->Settings.RecentFiles.size(), 10);
    QCOMPARE(form->Settings.RecentFiles.first(), QString("/x/11.png"));
  }

  void sortingOrdersTheListAndIsRemembered() {
    QTemporaryDir dir;
    // The contents are no pictures, as the order depends just on name, size and time.
    const QString big = WriteBytes(dir.filePath("b.png"), QByteArray(3000, 'x'));
    const QString mid = WriteBytes(dir.filePath("a10.png"), QByteArray(2000, 'x'));
    const QString small = WriteBytes(dir.filePath("a2.png"), QByteArray(1000, 'x'));
    auto setTime = [](const QString& path, int daysAgo) {
      // Qt sets a file's time through an open file, so it is opened first.
      QFile file(path);
      QVERIFY(file.open(QIODevice::ReadWrite));
      QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-daysAgo), QFileDevice::FileModificationTime));
    };
    // By date the order is b, a2, a10, unlike the order by name. By size it is the same as by
    // name, so that test is made in descending order.
    setTime(big, 3);
    setTime(small, 2);
    setTime(mid, 1);
    {
      auto form = ShownForm(dir);
      // The second argument makes a10.png the current entry, which the sorting must keep although
      // its place in the list changes.
      form->ListFiles(dir.path(), "a10.png");
      // The numbers in the names are compared by value, so a2 comes before a10; letter by letter
      // it would be the other way round.
      QCOMPARE(Names(*form), QStringList({"a2.png", "a10.png", "b.png"}));
      form->SortByDate1->trigger();
      QCOMPARE(Names(*form), QStringList({"b.png", "a2.png", "a10.png"}));
      // The current entry stays the same file.
      QCOMPARE(QFileInfo(form->Browser.FileList[size_t(form->Browser.CurrentIndex)].Path).fileName(), QString("a10.png"));
      form->SortBySize1->trigger();
      form->SortDescending1->trigger();
      QCOMPARE(Names(*form), QStringList({"b.png", "a10.png", "a2.png"}));
      QVERIFY(form->SortBySize1->isChecked() && form->SortDescending1->isChecked());
    }
    auto form = ShownForm(dir);
    // The new window reads both the key and the direction from the same folder's settings.
    QVERIFY(form->Settings.Sort == (TFolderSort{TSortKey::Size, true}));
    form->ListFiles(dir.path(), QString());
    QCOMPARE(Names(*form), QStringList({"b.png", "a10.png", "a2.png"}));
    QVERIFY(form->SortBySize1->isChecked());
    form->SortByName1->trigger();
    // Changing the key leaves the direction descending, and by name that gives the same order as
    // by size did.
    QCOMPARE(Names(*form), QStringList({"b.png", "a10.png", "a2.png"}));
    // The item works as a switch: triggered a second time it turns the order back to ascending.
    form->SortDescending1->trigger();
    QCOMPARE(Names(*form), QStringList({"a2.png", "a10.png", "b.png"}));
  }

  void droppingSeveralFilesStepsThroughThemOnly() {
    QTemporaryDir dir;
    const QString a = WritePng(dir.filePath("a.png"), 30, 20);
    WritePng(dir.filePath("b.png"), 30, 20);
    const QString c = WritePng(dir.filePath("c.png"), 30, 20);
    auto form = ShownForm(dir);
    // c.png is dropped before a.png, and b.png from the same folder is not dropped at all.
    Drop(*form, {c, a});
    QVERIFY(Settle(*form));
    // The first dropped opens; the list holds the dropped ones in its order.
    QCOMPARE(Names(*form), QStringList({"a.png", "c.png"}));
    QCOMPARE(form->CurrentFile, c);
    Key(*form, Qt::Key_Space);
    QVERIFY(Settle(*form));
    // c.png is the last in the list, so going on stays there: it neither wraps round nor goes on
    // to other files of the folder.
    QCOMPARE(form->CurrentFile, c);
    Key(*form, Qt::Key_Backspace);
    QVERIFY(Settle(*form));
    QCOMPARE(form->CurrentFile, a);
    Key(*form, Qt::Key_Backspace);
    QVERIFY(Settle(*form));
    // Going back at the first entry stays there as well, and b.png was passed over on the way.
    QCOMPARE(form->CurrentFile, a);

    // A dropped folder opens as a folder, with its grid.
    const QString sub = dir.filePath("sub");
    QDir().mkdir(sub);
    const QString d = WritePng(sub + "/d.png", 30, 20);
    Drop(*form, {sub});
    QVERIFY(Settle(*form));
    QCOMPARE(form->Browser.ListedFolder, sub);
    QVERIFY(form->GridShown());
    // The folder's picture is opened too, behind the grid.
    QCOMPARE(form->CurrentFile, d);
  }

  void menuHoldsTheAdditions() {
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    QStringList captions;
    for (QAction* action : form->PopupMenu1->actions()) captions << action->text();
    // Each caption is looked for at the top level of the menu, and a missing one is named in the
    // failure message.
    for (const char* caption : {"Open recent", "Fit to window", "Actual size", "Rotate and flip", "Slideshow", "Sort by"})
      QVERIFY2(captions.contains(caption), caption);
    // The menu's own items keep their places; the additions follow them.
    QCOMPARE(captions.indexOf("Scan Image"), 0);
    QVERIFY(captions.indexOf("Open recent") > captions.indexOf("View choices"));
  }
};

LUMENO_GUI_TEST_MAIN(ViewerHabitsTest)
#include "ViewerHabitsTest.moc"
