// The view choices: the pixel aspect and enlarging change only how the
// picture is drawn; the C64 palette and blending change how it is decoded.
// By default every picture is shown exactly as without them.
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QSettings>

#include "ViewerTestSupport.h"
#include "app/ImageView.h"
#include "app/ViewChoices.h"
#include "app/Widgets.h"
#include "core/DisplayConversion.h"
#include "read/ReadImage.h"
#include "read/c64/C64Picture.h"

using namespace lumeno;
using namespace lumeno::test;

namespace {

// Degas medium resolution: 640 x 200, four colours; the picture is made of
// horizontal bands so that doubled rows are easy to see.
QByteArray DegasMedium() {
  // The result is 32034 bytes: a resolution word, 16 palette words, then 200 rows of 40 groups
  // with two plane words each.
  QByteArray b;
  auto be16 = [&](int v) { b.append(char(v >> 8)).append(char(v)); };
  be16(1);
  // Each colour holds one hex digit for red, green and blue, so indexes 0 to 3 are black, red,
  // green and blue.
  be16(0x000), be16(0x700), be16(0x070), be16(0x007);
  // The palette has 16 entries in the file even though medium resolution uses four, so the other
  // twelve are filled to keep the picture data at its offset.
  for (int i = 4; i < 16; ++i) be16(0);
  for (int row = 0; row < 200; ++row)
    for (int group = 0; group < 40; ++group) {
      // Two planes of 16 pixels: the colour index is the row's band.
      const int index = (row / 10) % 4;
      // Plane 0 carries the low bit of the index and plane 1 the high bit. Row 25 is in band 2, so
      // plane 0 is 0 and plane 1 is 0xFFFF, which gives colour 2 across the whole row.
      const int plane0 = (index & 1) ? 0xFFFF : 0, plane1 = (index & 2) ? 0xFFFF : 0;
      be16(plane0), be16(plane1);
    }
  return b;
}

// Koala: every bit pair in every cell, cell colours spread over the palette.
QByteArray Koala() {
  // The offsets follow from the layout: 2 bytes of load address, 8000 of bitmap from 2, 1000 of
  // screen from 8002, 1000 of colour memory from 9002 and the background at 10002.
  QByteArray b(10003, 0);
  // 0x1B is 00 01 10 11 in binary, so each bitmap byte uses all four colour sources of its cell.
  for (int i = 0; i < 8000; ++i) b[2 + i] = char(0x1B);
  // The factors 3 and 5 are odd, so 16 neighbouring cells run through all 16 colours in either
  // half of the byte. Cell 1, for example, gets 3 and 6, that is 0x36.
  for (int i = 0; i < 1000; ++i) b[8002 + i] = char(((i * 3) & 15) << 4 | ((i * 5 + 1) & 15));
  for (int i = 0; i < 1000; ++i) b[9002 + i] = char((i * 7 + 2) & 15);
  b[10002] = 6;
  return b;
}

// Atari 8-bit INP: two 320 x 200 frames of 2-bit values, then the colour
// registers; the first frame stripes of values 1 and 3, the second all 2.
QByteArray Interlaced(bool secondLikeFirst = false) {
  // Two frames of 8000 bytes, 40 for each of 200 rows, and four register bytes from 16000.
  QByteArray b(16004, 0);
  // i / 40 is the row: even rows hold 0x55, four times the value 1, and odd rows 0xFF, four times
  // the value 3.
  for (int i = 0; i < 8000; ++i) b[i] = char((i / 40) % 2 ? 0xFF : 0x55);
  // The first frame has to be filled before this loop, since secondLikeFirst copies from it, byte
  // 8000 from byte 0 and so on.
  for (int i = 8000; i < 16000; ++i) b[i] = secondLikeFirst ? b[i - 8000] : char(0xAA);
  b[16000] = 0x00, b[16001] = 0x0F, b[16002] = 0x34, b[16003] = char(0x86);
  return b;
}

// Decodes without a window and by default with default options, which gives the tests a reference
// to hold the view against. The picture is returned by value because the buffer it was read into
// ends with the function.
TQBitmap Decoded(const QString& path, const TReadOptions& options = {}) {
  std::unique_ptr<TQBitmap> buffer;
  // qFatal ends the program, so the buffer is dereferenced only after a successful read.
  if (ReadImageFile(QFile::encodeName(path).toStdString(), "", buffer, options) != ResultOk)
    qFatal("cannot decode %s", qPrintable(path));
  return *buffer;
}

bool SamePixels(const TDisplayBitmap& bitmap, const TQBitmap& buffer) {
  // The sizes are compared first, so the loops never ask the buffer for a pixel outside it.
  if (bitmap.Width != buffer.Width || bitmap.Height != buffer.Height) return false;
  for (int y = 0; y < bitmap.Height; ++y)
    for (int x = 0; x < bitmap.Width; ++x)
      if (bitmap.Pixel(x, y) != buffer.GetPixel(x, y)) return false;
  return true;
}

// The viewport is grabbed rather than the whole view, so that PictureRect() can be used directly
// as a position in the image.
QImage ViewPixels(TForm1& form) { return form.ImgView321->viewport()->grab().toImage(); }

// A window whose view is 1000 x 700 (no status bar).
std::unique_ptr<TForm1> LargeForm(const QTemporaryDir& dir) {
  // The window takes 2 pixels more in width and 51 more in height than its view, hence 1002 x 751
  // for 1000 x 700.
  auto form = ShownForm(dir);
  form->resize(1002, 751);
  // The view may get its size some time after the call to resize, so this waits for it. The scales
  // and positions in the tests hold for exactly this size.
  if (!QTest::qWaitFor([&] { return form->ImgView321->size() == QSize(1000, 700); }))
    qWarning("view not 1000 x 700");
  return form;
}

// The text must match exactly; the first such item is returned, or null if there is none.
QAction* Item(QMenu* menu, const QString& text) {
  for (QAction* action : menu->actions())
    if (action->text() == text) return action;
  return nullptr;
}

}  // namespace

// Each test has its own temporary folder, which also holds the settings file, so choices made in
// one test do not reach the next.
class ViewChoicesTest : public QObject {
  Q_OBJECT

 private slots:
  void theSubmenuHoldsTheChoicesAtTheirDefaults() {
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    QAction* sub = Item(form->PopupMenu1, "View choices");
    QVERIFY(sub && sub->menu());
    QMenu* menu = sub->menu();
    QVERIFY(Item(menu, "Pixel aspect") && !Item(menu, "Pixel aspect")->isChecked());
    QVERIFY(Item(menu, "Enlarge small pictures") && !Item(menu, "Enlarge small pictures")->isChecked());
    QVERIFY(Item(menu, "Blend interlaced pictures") && Item(menu, "Blend interlaced pictures")->isChecked());
    QAction* palettes = Item(menu, "C64 palette");
    QVERIFY(palettes && palettes->menu());
    QStringList names;
    for (QAction* a : palettes->menu()->actions()) {
      names << a->text();
      // Comparing the two conditions checks both sides at once: Default is ticked and the other
      // palettes are not.
      QCOMPARE(a->isChecked(), a->text() == "Default");
    }
    QCOMPARE(names, QStringList({"Default", "Pepto", "Colodore", "Frodo"}));
    QVERIFY(form->Settings.ViewChoices.Read == TReadOptions{});
  }

  void theDefaultShowsTodaysPixels() {
    QTemporaryDir dir;
    const QString pi2 = WriteBytes(dir.filePath("medium.pi2"), DegasMedium());
    const QString koa = WriteBytes(dir.filePath("art.koa"), Koala());
    const QString inp = WriteBytes(dir.filePath("two.inp"), Interlaced());
    auto form = LargeForm(dir);
    // Each picture is one that a choice could alter: the first has tall pixels, the second C64
    // colours and the third two frames to blend.
    for (const QString& path : {pi2, koa, inp}) {
      QVERIFY(form->OpenImage(path, true));
      QVERIFY(SamePixels(form->ImgView321->Bitmap(), Decoded(path)));
      QCOMPARE(form->ImgView321->ScaledSize(),
               QSize(form->ImgView321->Bitmap().Width, form->ImgView321->Bitmap().Height));
      QCOMPARE(form->ZoomIndex, ZoomIndexOne);
    }
    // Drawn one to one: the view's centre holds the picture's centre pixel.
    const QImage shown = ViewPixels(*form);
    // The loop ends with the interlaced picture on show, so its pixels are the ones to expect
    // here.
    const QRect at = form->ImgView321->PictureRect();
    const TQBitmap inpPixels = Decoded(inp);
    for (QPoint p : {QPoint(0, 0), QPoint(160, 101), QPoint(319, 199)})
      QCOMPARE(shown.pixel(at.topLeft() + p) | 0xFF000000u, inpPixels.GetPixel(p.x(), p.y()));
  }

  void aspectChangesTheShownSizeOnly() {
    QTemporaryDir dir;
    const QString pi2 = WriteBytes(dir.filePath("medium.pi2"), DegasMedium());
    auto form = LargeForm(dir);
    QVERIFY(form->OpenImage(pi2, true));
    // This has to be a copy, since the view's own bitmap may change when the choice is switched.
    const TDisplayBitmap before = form->ImgView321->Bitmap();
    QCOMPARE(form->ImgView321->ScaledSize(), QSize(640, 200));

    // The choice is made through the menu item, which also tests that the item is connected;
    // further down the setter is called directly.
    Item(Item(form->PopupMenu1, "View choices")->menu(), "Pixel aspect")->trigger();
    QVERIFY(Settle(*form));
    QVERIFY(form->Settings.ViewChoices.PixelAspect);
    QCOMPARE(form->ImgView321->ScaledSize(), QSize(640, 400));
    // The doubled height is no zoom step: the zoom still stands at 1.
    QCOMPARE(form->ZoomIndex, ZoomIndexOne);
    // The picture itself, its size in the status bar and what Save writes
    // stay the decoded 640 x 200.
    QCOMPARE(form->ImgView321->Bitmap().Bits, before.Bits);
    QCOMPARE(form->Label4->text(), QString("640x200"));
    QVERIFY(form->SaveAs(dir.filePath("saved.png")));
    QCOMPARE(QImage(dir.filePath("saved.png")).size(), QSize(640, 200));

    // Each decoded row is drawn twice, sharply.
    const QImage shown = ViewPixels(*form);
    const QRect at = form->ImgView321->PictureRect();
    QCOMPARE(at.size(), QSize(640, 400));
    // Rows 9 and 10 lie on either side of a change of colour band. They are drawn at 18, 19 and
    // 20, 21, where smoothing would mix the two colours; row 199 tests the last pair, 398 and 399.
    for (int row : {0, 9, 10, 57, 199})
      for (int x : {0, 333, 639}) {
        const uint32_t want = before.Pixel(x, row);
        QCOMPARE(shown.pixel(at.left() + x, at.top() + 2 * row) | 0xFF000000u, want);
        QCOMPARE(shown.pixel(at.left() + x, at.top() + 2 * row + 1) | 0xFF000000u, want);
      }

    // A square-pixel picture is not stretched; off again gives 640 x 200.
    form->ShowBuffer(Buffer(300, 200), "/x/square.png", "PNG");
    QCOMPARE(form->ImgView321->ScaledSize(), QSize(300, 200));
    // Opening the first picture again after the square one shows that the stretch belongs to the
    // picture on show and does not stay off.
    QVERIFY(form->OpenImage(pi2, true));
    QCOMPARE(form->ImgView321->ScaledSize(), QSize(640, 400));
    form->SetPixelAspect(false);
    QVERIFY(Settle(*form));
    QCOMPARE(form->ImgView321->ScaledSize(), QSize(640, 200));
  }

  void enlargePicksTheLargestWholeZoom_data() {
    QTest::addColumn<QSizeF>("shown");
    QTest::addColumn<QSize>("view");
    QTest::addColumn<double>("scale");
    // 1000 / 320 is 3.125 and 700 / 200 is 3.5; the smaller one limits the zoom, and rounded down
    // to a whole step it is 3.
    QTest::newRow("C64 in 1000 x 700") << QSizeF(320, 200) << QSize(1000, 700) << 3.0;
    QTest::newRow("exactly twice") << QSizeF(500, 350) << QSize(1000, 700) << 2.0;
    // Both sides would allow exactly 10, which is not a zoom step, so the next lower whole one is
    // taken.
    QTest::newRow("ten fits, the ladder has 8") << QSizeF(100, 70) << QSize(1000, 700) << 8.0;
    // Both sides allow 12.5, so the step of 12 still fits.
    QTest::newRow("twelve") << QSizeF(64, 48) << QSize(800, 600) << 12.0;
    // The view has room for 70 times the height, but the zoom stops at 16.
    QTest::newRow("sixteen at most") << QSizeF(10, 10) << QSize(1000, 700) << 16.0;
    // The height given is the shown one, already doubled. 1000 / 640 is about 1.56, and the result
    // is the whole step 1, not 1.5.
    QTest::newRow("ST medium with aspect") << QSizeF(640, 400) << QSize(1000, 700) << 1.0;
    // Enlarging never reduces: a picture wider than the view still gets 1 from this function.
    QTest::newRow("does not fit at all") << QSizeF(1200, 100) << QSize(1000, 700) << 1.0;
  }
  void enlargePicksTheLargestWholeZoom() {
    QFETCH(QSizeF, shown);
    QFETCH(QSize, view);
    QFETCH(double, scale);
    // The function returns a place in ZoomLevels, so the test compares the scale found there and
    // does not depend on the index itself.
    const int index = ZoomIndexToEnlarge(shown.width(), shown.height(), view.width(), view.height());
    QCOMPARE(ZoomLevels[size_t(index)], scale);
  }

  void enlargeFillsTheViewWithSharpPixels() {
    QTemporaryDir dir;
    const QString koa = WriteBytes(dir.filePath("art.koa"), Koala());
    const QString pi2 = WriteBytes(dir.filePath("medium.pi2"), DegasMedium());
    auto form = LargeForm(dir);
    QVERIFY(form->OpenImage(koa, true));
    QCOMPARE(form->ZoomIndex, ZoomIndexOne);
    form->SetEnlargeSmall(true);
    QVERIFY(Settle(*form));
    // The picture already open is fitted anew when the choice is switched on, not just the next
    // one opened.
    QCOMPARE(form->ImgView321->Scale(), 3.0);
    QCOMPARE(form->ImgView321->ScaledSize(), QSize(960, 600));
    QVERIFY(form->ImgView321->Resampler() == ResampleKernel::Nearest);
    const QImage shown = ViewPixels(*form);
    const QRect at = form->ImgView321->PictureRect();
    const TDisplayBitmap& bitmap = form->ImgView321->Bitmap();
    // Each picture pixel must fill a block of 3 x 3 screen pixels. The pixel at 37, 101 covers 111
    // to 113 across and 303 to 305 down, counted from the picture's corner.
    for (QPoint p : {QPoint(0, 0), QPoint(37, 101), QPoint(319, 199)})
      for (int dy = 0; dy < 3; ++dy)
        for (int dx = 0; dx < 3; ++dx)
          QCOMPARE(shown.pixel(at.left() + 3 * p.x() + dx, at.top() + 3 * p.y() + dy) | 0xFF000000u,
                   bitmap.Pixel(p.x(), p.y()));

    // Every picture opened is fitted: ST medium 640 x 200 doubled would be
    // 1280 wide, too wide, so it stays at 1; after a large picture a small
    // one is enlarged again.
    QVERIFY(form->OpenImage(pi2, true));
    QCOMPARE(form->ImgView321->Scale(), 1.0);
    // This picture is three times as wide as the view, so the scale left behind by it must not
    // carry over to the small one opened next.
    form->ShowBuffer(Buffer(3000, 100), "/x/wide.png", "PNG");
    QVERIFY(form->OpenImage(koa, true));
    QCOMPARE(form->ImgView321->Scale(), 3.0);

    // Off: the fit of today (a small picture at 1).
    form->SetEnlargeSmall(false);
    QVERIFY(Settle(*form));
    QCOMPARE(form->ImgView321->Scale(), 1.0);
  }

  void thePaletteChangesColoursAndNothingElse() {
    QTemporaryDir dir;
    const QString koa = WriteBytes(dir.filePath("art.koa"), Koala());
    auto form = LargeForm(dir);
    QVERIFY(form->OpenImage(koa, true));
    // A copy is needed because the file is decoded again with the other palette, and each new
    // pixel is compared with the old one.
    const TDisplayBitmap before = form->ImgView321->Bitmap();
    const QSize shownBefore = form->ImgView321->ScaledSize();

    QMenu* palettes = Item(Item(form->PopupMenu1, "View choices")->menu(), "C64 palette")->menu();
    Item(palettes, "Pepto")->trigger();
    QVERIFY(Settle(*form));
    QVERIFY(form->Settings.ViewChoices.Read.C64Palette == C64PaletteChoice::Pepto);
    QVERIFY(Item(palettes, "Pepto")->isChecked() && !Item(palettes, "Default")->isChecked());
    const TDisplayBitmap& after = form->ImgView321->Bitmap();
    QCOMPARE(after.Width, before.Width);
    QCOMPARE(after.Height, before.Height);
    QCOMPARE(form->ImgView321->ScaledSize(), shownBefore);
    QCOMPARE(form->CurrentFile, koa);
    const auto& pepto = C64PaletteOf(C64PaletteChoice::Pepto);
    int changed = 0;
    for (int y = 0; y < after.Height; ++y)
      for (int x = 0; x < after.Width; ++x) {
        // The old colour is looked up in the default palette to get its index, and the new pixel
        // must be the Pepto colour of that same index. If no colour matches, index ends at 16 and
        // the check below fails before pepto is read.
        int index = 0;
        while (index < 16 && C64Color(index) != before.Pixel(x, y)) ++index;
        QVERIFY(index < 16);
        const TRGB& c = pepto[size_t(index)];
        QCOMPARE(after.Pixel(x, y), PackARGB(c.R, c.G, c.B, 255));
        changed += after.Pixel(x, y) != before.Pixel(x, y);
      }
    // Shows that the switch had a visible effect; the loop alone would also be content with two
    // equal palettes.
    QVERIFY(changed > 0);
    // Save writes what was decoded with the chosen palette.
    QVERIFY(form->SaveAs(dir.filePath("pepto.png")));
    const QImage saved = QImage(dir.filePath("pepto.png")).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(saved.pixel(5, 5), after.Pixel(5, 5));

    // A picture of another machine is not touched.
    const QString pi2 = WriteBytes(dir.filePath("medium.pi2"), DegasMedium());
    // Pepto is still chosen in the window while Decoded uses the default options, so equal pixels
    // mean that the palette did not matter here.
    QVERIFY(form->OpenImage(pi2, true));
    QVERIFY(SamePixels(form->ImgView321->Bitmap(), Decoded(pi2)));
  }

  void blendingOffShowsTheFirstPicture() {
    QTemporaryDir dir;
    const QString inp = WriteBytes(dir.filePath("two.inp"), Interlaced());
    // Both frames of this file are the same, so blending them gives back the first frame.
    const QString firstTwice = WriteBytes(dir.filePath("once.inp"), Interlaced(true));
    auto form = LargeForm(dir);
    QVERIFY(form->OpenImage(inp, true));
    const TDisplayBitmap blended = form->ImgView321->Bitmap();
    Item(Item(form->PopupMenu1, "View choices")->menu(), "Blend interlaced pictures")->trigger();
    QVERIFY(Settle(*form));
    QVERIFY(!form->Settings.ViewChoices.Read.BlendInterlaced);
    // The first frame alone is what a file whose two frames are both the
    // first one shows blended.
    QVERIFY(SamePixels(form->ImgView321->Bitmap(), Decoded(firstTwice)));
    // The two frames differ, so the blended picture has to differ from the first frame; otherwise
    // the comparison above would say little.
    QVERIFY(form->ImgView321->Bitmap().Bits != blended.Bits);
    form->SetBlendInterlaced(true);
    QVERIFY(Settle(*form));
    QCOMPARE(form->ImgView321->Bitmap().Bits, blended.Bits);

    // A pasted picture is not replaced by the file decoded anew.
    QImage pasted(40, 30, QImage::Format_RGB32);
    pasted.fill(QColor(10, 200, 30));
    QGuiApplication::clipboard()->setImage(pasted);
    form->PasteFromClipboard();
    QCOMPARE(form->ImgView321->Bitmap().Width, 40);
    // Switching the choice decodes an opened file again, and a file was open before the paste. The
    // width must stay 40 and not go back to that file's 320.
    form->SetBlendInterlaced(false);
    QVERIFY(Settle(*form));
    QCOMPARE(form->ImgView321->Bitmap().Width, 40);
    // The filled colour 10, 200, 30 is 0A, C8, 1E in hex, with full alpha in front.
    QCOMPARE(form->ImgView321->Bitmap().Pixel(0, 0), 0xFF0AC81Eu);
  }

  void thumbnailsFollowTheAspect() {
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    TQBitmap medium = Buffer(640, 200);
    // The buffer is marked by hand as having pixels twice as high as wide, as the medium
    // resolution picture has.
    medium.AspectY = 2;
    // With the choice off the thumbnail fills the whole box whatever the picture's proportions.
    QCOMPARE(form->MakeThumbnail(medium).Width, ThumbWidth);
    QCOMPARE(form->MakeThumbnail(medium).Height, ThumbHeight);
    form->SetPixelAspect(true);
    QVERIFY(Settle(*form));
    // Shown 640 x 400: 100 x 62.5 in the 100 x 80 box.
    QCOMPARE(form->MakeThumbnail(medium).Width, 100);
    QCOMPARE(form->MakeThumbnail(medium).Height, 63);
    // With the choice on, a picture of square pixels keeps its proportions too: 80 / 400 = 0.2, so
    // it becomes 20 x 80.
    const TQBitmap tall = Buffer(100, 400);
    QCOMPARE(form->MakeThumbnail(tall).Width, 20);
    QCOMPARE(form->MakeThumbnail(tall).Height, 80);

    // The grid's thumbnails are made anew when the choice changes.
    const QString pi2 = WriteBytes(dir.filePath("medium.pi2"), DegasMedium());
    // The choice is turned off again so that the grid first makes its thumbnail without the
    // aspect, and the later change can be seen.
    form->SetPixelAspect(false);
    QVERIFY(Settle(*form));
    form->OpenChosenFile(pi2);
    QVERIFY(Settle(*form));
    form->ShowGrid(true);
    QVERIFY(Settle(*form));
    // The entry is looked up at each call, so the waiting checks below see its present state and
    // hold no reference into an older list.
    auto thumbOf = [&]() -> const TThumb& {
      for (const TFileEntry& e : form->Browser.FileList)
        if (e.Path.endsWith("medium.pi2")) return e.Thumb;
      qFatal("no entry");
    };
    // QTRY_COMPARE keeps the event loop running while it waits, which lets the grid finish the
    // thumbnail.
    QTRY_COMPARE(int(thumbOf().State), int(TThumb::HasThumb));
    QCOMPARE(thumbOf().Thumbnail.Height, ThumbHeight);
    form->SetPixelAspect(true);
    QVERIFY(Settle(*form));
    QTRY_COMPARE(int(thumbOf().State), int(TThumb::HasThumb));
    // A height of 63 instead of 80 shows that the thumbnail was replaced and not kept from before
    // the change.
    QCOMPARE(thumbOf().Thumbnail.Height, 63);
  }

  void choicesAreRememberedInTheSettings() {
    QTemporaryDir dir;
    {
      auto form = ShownForm(dir);
      form->SetPixelAspect(true);
      QVERIFY(Settle(*form));
      form->SetEnlargeSmall(true);
      QVERIFY(Settle(*form));
      form->SetC64Palette(C64PaletteChoice::Colodore);
      QVERIFY(Settle(*form));
      form->SetBlendInterlaced(false);
      QVERIFY(Settle(*form));
      form->SaveSettings();
    }
    // The file is read directly, not through a window, which pins down the keys and the form in
    // which the values are stored.
    QSettings ini(dir.filePath("LumenoD.ini"), QSettings::IniFormat);
    QCOMPARE(ini.value("LumenoD/PixelAspect").toInt(), 1);
    QCOMPARE(ini.value("LumenoD/C64Palette").toString(), QString("Colodore"));
    QCOMPARE(ini.value("LumenoD/BlendInterlaced").toInt(), 0);
    auto again = ShownForm(dir);
    QVERIFY(again->Settings.ViewChoices.PixelAspect && again->Settings.ViewChoices.EnlargeSmall);
    QVERIFY(again->Settings.ViewChoices.Read.C64Palette == C64PaletteChoice::Colodore);
    QVERIFY(!again->Settings.ViewChoices.Read.BlendInterlaced);
    QVERIFY(again->PixelAspect1->isChecked() && !again->BlendInterlaced1->isChecked());
    QVERIFY(again->ImgView321->PixelAspectShown());

    // Values the program did not write fall back to the defaults.
    ini.setValue("LumenoD/C64Palette", "Sepia");
    ini.setValue("LumenoD/BlendInterlaced", "yes");
    // The values must be in the file before the next window reads it, so they are written out now.
    ini.sync();
    auto third = ShownForm(dir);
    QVERIFY(third->Settings.ViewChoices.Read == TReadOptions{});
  }
};

LUMENO_GUI_TEST_MAIN(ViewChoicesTest)
#include "ViewChoicesTest.moc"
