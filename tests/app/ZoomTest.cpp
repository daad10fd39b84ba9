// Zoom ladder, fitting, keys, the wheel, full screen, and what the view
// actually draws at each scale.
#include <QAction>
#include <QProcess>
#include <QStandardPaths>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>

#include "app/ImageView.h"
#include "app/Widgets.h"
#include "ViewerTestSupport.h"

using namespace lumeno;
using namespace lumeno::test;

namespace {

// grab() paints the viewport before it returns, so work done during painting has happened by then.
// Only the viewport is taken, without the scroll bars, so its coordinates match those of
// PictureRect().
QImage ViewPixels(TForm1& form) { return form.ImgView321->viewport()->grab().toImage(); }

// Sends one wheel event to the middle of the target. Qt counts 120 as one notch of an ordinary
// wheel, positive being away from the user, which zooms in here.
void Wheel(QWidget* target, int delta) {
  const QPointF at(target->width() / 2, target->height() / 2);
  // The pixel delta stays empty and only the angle delta is filled, as a plain mouse wheel reports
  // it.
  QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  // sendEvent delivers before it returns, so the caller can check ZoomIndex on the next line. It
  // doesn't take ownership, which is why the event may live on the stack.
  QCoreApplication::sendEvent(target, &event);
}

// Runs function of this test program again, in a program of its own on a
// private X server managed by openbox. Returns empty when it passed, "skip"
// when Xvfb or openbox is missing outside CI, else what went wrong.
QString RunUnderOpenbox(const char* function, QString* output) {
  const bool ci = qEnvironmentVariable("CI") == "true";
  if (QStandardPaths::findExecutable("Xvfb").isEmpty() ||
      QStandardPaths::findExecutable("openbox").isEmpty())
    return ci ? QString("Xvfb or openbox is missing") : QString("skip");
  QProcess server;
  // The server writes the display number it took to standard output.
  server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
  QByteArray number;
  for (int i = 0; i < 100 && !number.contains('\n'); ++i) {
    server.waitForReadyRead(100);
    number += server.readAllStandardOutput();
  }
  if (!number.contains('\n')) return "Xvfb did not start";
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DISPLAY", ":" + QString::fromLatin1(number.trimmed()));
  environment.remove("WAYLAND_DISPLAY");
  environment.remove("QT_QPA_PLATFORM");
  QProcess manager;
  manager.setProcessEnvironment(environment);
  manager.start("openbox", {});
  QTest::qWait(500);
  QProcess run;
  environment.insert("LUMENO_WM_TEST", "1");
  run.setProcessEnvironment(environment);
  run.setProcessChannelMode(QProcess::MergedChannels);
  run.start(QCoreApplication::applicationFilePath(), {function});
  const bool finished = run.waitForFinished(60000);
  if (!finished) run.kill(), run.waitForFinished();
  *output = QString::fromLocal8Bit(run.readAll());
  manager.terminate();
  manager.waitForFinished(3000);
  server.terminate();
  server.waitForFinished(3000);
  if (!finished) return "the test did not end";
  return run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0 ? QString()
                                                                          : QString("failed");
}

}  // namespace

class ZoomTest : public QObject {
  Q_OBJECT

 private slots:
  // The expected index is the largest ladder step not above the smaller of view width / bitmap
  // width and view height / bitmap height, limited to the range from 0 to 9. Index 0 is scale 0.05
  // and index 9 is scale 1.
  void fitChoosesTheLadderStep_data() {
    QTest::addColumn<QSize>("bitmap");
    QTest::addColumn<QSize>("view");
    QTest::addColumn<int>("index");
    // The width gives 500 / 1000 = 0.5 and the height 500 / 400 = 1.25. The smaller one wins, and
    // 0.5 is step 7.
    QTest::newRow("half the width") << QSize(1000, 400) << QSize(500, 500) << 7;
    // Both factors are above 1 (1.56 and 1.25), but fitting doesn't enlarge, so the result stops
    // at step 9.
    QTest::newRow("fits: stays 1") << QSize(640, 480) << QSize(1000, 600) << 9;
    QTest::newRow("exactly the view") << QSize(1000, 600) << QSize(1000, 600) << 9;
    // 148 / 3000 is about 0.049, less than the lowest step. The index stays at 0 and the picture
    // remains slightly larger than the view.
    QTest::newRow("below the first step") << QSize(3000, 3000) << QSize(438, 148) << 0;
    QTest::newRow("exactly the first step") << QSize(100, 2000) << QSize(100, 100) << 0;
    // 100 / 1980 is about 0.0505, which is past step 0 but short of step 1, so it rounds down.
    QTest::newRow("just above the first step") << QSize(100, 1980) << QSize(100, 100) << 0;
    // 100 / 1200 is about 0.083. Rounding to the nearer or higher step would make the picture
    // overflow the view.
    QTest::newRow("between 0.07 and 0.1") << QSize(100, 1200) << QSize(100, 100) << 1;
    // 600 / 601 is just under 1, so a single pixel too many already costs a whole step.
    QTest::newRow("one pixel too tall") << QSize(10, 601) << QSize(1000, 600) << 8;
    // 700 / 1000 lands on a step, which must be taken itself and not lost to rounding in the
    // division.
    QTest::newRow("on a step") << QSize(1000, 10) << QSize(700, 600) << 8;
    // The width alone would allow 0.5, step 7. The height allows 300 / 1000 = 0.3 and decides.
    QTest::newRow("tall and wide: smaller factor") << QSize(2000, 1000) << QSize(1000, 300) << 6;
  }
  void fitChoosesTheLadderStep() {
    QFETCH(QSize, bitmap);
    QFETCH(QSize, view);
    QFETCH(int, index);
    QCOMPARE(ZoomIndexToFit(bitmap.width(), bitmap.height(), view.width(), view.height()), index);
  }

  void adjustZoomSetsScaleAndResampler() {
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    // A view of 500 x 500: the window is 2 wider and 51 taller (no status bar).
    form->resize(502, 551);
    // The new size reaches the view through events, so the test waits for it. AdjustZoom fits to
    // the view's current size and would pick another step if it ran earlier.
    QTRY_COMPARE(form->ImgView321->size(), QSize(500, 500));
    form->ShowBuffer(Buffer(1000, 400), "/x/wide.png", "PNG");
    form->AdjustZoom();
    QCOMPARE(form->ZoomIndex, 7);
    QCOMPARE(form->ImgView321->Scale(), 0.5);
    // Reduced pictures are averaged with the box kernel, while scale 1 and above use nearest
    // neighbour, as the second half of this test checks.
    QVERIFY(form->ImgView321->Resampler() == ResampleKernel::Box);

    // The same margins as above: 1000 + 2 wide and 600 + 51 tall.
    form->resize(1002, 651);
    QTRY_COMPARE(form->ImgView321->size(), QSize(1000, 600));
    form->ShowBuffer(Buffer(640, 480), "/x/small.png", "PNG");
    form->AdjustZoom();
    QCOMPARE(form->ZoomIndex, 9);
    QCOMPARE(form->ImgView321->Scale(), 1.0);
    QVERIFY(form->ImgView321->Resampler() == ResampleKernel::Nearest);
  }

  void openingKeepsTheZoom() {
    QTemporaryDir dir;
    const QString a = WritePng(dir.filePath("a.png"), 50, 40);
    auto form = ShownForm(dir);
    // Setting ZoomIndex alone changes nothing on screen. DoZoom must follow to pass the scale and
    // the resampler to the view.
    form->ZoomIndex = 7;
    form->DoZoom();
    QVERIFY(form->OpenImage(a, false));
    QCOMPARE(form->ZoomIndex, 7);
    QCOMPARE(form->ImgView321->Scale(), 0.5);
    // A new picture draws with nearest neighbour until the next zoom command.
    QVERIFY(form->ImgView321->Resampler() == ResampleKernel::Nearest);
    // Goes from step 7 to 6, still a reduction, so the zoom command brings the box kernel back.
    Key(*form, Qt::Key_Minus);
    QVERIFY(form->ImgView321->Resampler() == ResampleKernel::Box);
  }

  void plusAndMinusWalkTheLadder() {
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    form->ShowBuffer(Buffer(40, 30), "/x/p.png", "PNG");
    for (int i = 0; i < 20; ++i) Key(*form, Qt::Key_Plus);
    QCOMPARE(form->ZoomIndex, 19);
    QCOMPARE(form->ImgView321->Scale(), 16.0);
    Key(*form, Qt::Key_Minus);
    QCOMPARE(form->ZoomIndex, 18);
    Key(*form, Qt::Key_Equal);  // the same key without Shift
    QCOMPARE(form->ZoomIndex, 19);
    // The keypad's plus and minus zoom like the main keyboard's.
    Key(*form, Qt::Key_Minus, Qt::KeypadModifier);
    QCOMPARE(form->ZoomIndex, 18);
    Key(*form, Qt::Key_Plus, Qt::KeypadModifier);
    QCOMPARE(form->ZoomIndex, 19);
    for (int i = 0; i < 25; ++i) Key(*form, Qt::Key_Minus);
    QCOMPARE(form->ZoomIndex, 0);
    QCOMPARE(form->ImgView321->Scale(), 0.05);
    form->ZoomIn1->trigger();
    QVERIFY(Settle(*form));
    QCOMPARE(form->ZoomIndex, 1);
    form->ZoomOut1->trigger();
    QVERIFY(Settle(*form));
    QCOMPARE(form->ZoomIndex, 0);
  }

  void wheelZoomsAndNeverScrolls() {
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    form->ShowBuffer(Buffer(3000, 3000), "/x/big.png", "PNG");
    QScrollBar* bar = form->ImgView321->verticalScrollBar();
    // At scale 1 the picture is larger than the view, so there is a range that an ordinary scroll
    // area would move through on a wheel event.
    QVERIFY(bar->maximum() > 0);
    bar->setValue(100);
    Wheel(form->ImgView321->viewport(), -120);
    QCOMPARE(form->ZoomIndex, 8);
    Wheel(form->ImgView321->viewport(), 120);
    Wheel(form->ImgView321->viewport(), 120);
    // One notch back from the start at 9 gave 8, and two forward give 10.
    QCOMPARE(form->ZoomIndex, 10);
    // A touchpad's small steps add up to one notch.
    for (int i = 0; i < 3; ++i) Wheel(form->ImgView321->viewport(), 40);
    QCOMPARE(form->ZoomIndex, 11);
    // Over the window outside the view the wheel zooms as well.
    Wheel(form.get(), -120);
    QCOMPARE(form->ZoomIndex, 10);
  }

  void fullScreenTogglesAndRestores_data() {
    QTest::addColumn<bool>("status");
    QTest::addColumn<bool>("maximized");
    QTest::newRow("status hidden") << false << false;
    QTest::newRow("status shown") << true << false;
    QTest::newRow("from maximised") << true << true;
  }
  void fullScreenTogglesAndRestores() {
    QFETCH(bool, status);
    QFETCH(bool, maximized);
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    if (status) form->Statusbar1Click();
    if (maximized) form->Image3Click();
    const int maxHeight = form->maximumHeight();
    QVERIFY(maxHeight < QWIDGETSIZE_MAX);
    const QRect normal = form->normalGeometry();

    Key(*form, Qt::Key_F11);
    QVERIFY(form->IsFullscreen());
    QVERIFY(form->FullScreen1->isChecked());
    QVERIFY(form->windowState() & Qt::WindowFullScreen);
    QVERIFY(form->Panel1->isHidden());
    QVERIFY(form->StatusPanel->isHidden());
    QCOMPARE(form->maximumHeight(), QWIDGETSIZE_MAX);
    // The view takes the whole window, the title bar's place included, and
    // the corner grip goes.
    QTRY_COMPARE(form->ImgView321->geometry(), form->rect());
    QVERIFY(form->Image7->isHidden());

    Key(*form, Qt::Key_F11);
    QVERIFY(!form->IsFullscreen());
    QVERIFY(!form->FullScreen1->isChecked());
    // Back to the window as it was before: maximised or normal.
    QCOMPARE(form->windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized),
             maximized ? Qt::WindowMaximized : Qt::WindowNoState);
    QVERIFY(!form->Panel1->isHidden());
    QCOMPARE(!form->StatusPanel->isHidden(), status);
    QCOMPARE(form->maximumHeight(), maxHeight);
    if (!maximized) QTRY_COMPARE(form->geometry(), normal);
    QCOMPARE(form->ImgView321->geometry().topLeft(), QPoint(1, 50));
    QVERIFY(form->Image7->isVisible());
  }

  // Under a window manager the window leaves full screen as it entered it:
  // maximised, its contents laid out to the maximised size. Runs on an X
  // server of its own, with openbox managing the windows.
  void fullScreenEndsInTheMaximisedWindowUnderAWindowManager() {
    if (qEnvironmentVariableIsEmpty("LUMENO_WM_TEST")) {
      QString output;
      const QString missing = RunUnderOpenbox(QTest::currentTestFunction(), &output);
      if (missing == "skip") QSKIP("Xvfb or openbox is not installed");
      QVERIFY2(missing.isEmpty(), qPrintable(missing + "\n" + output));
      return;
    }
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    QScreen* screen = form->screen();
    QVERIFY(screen);
    const QSize work = screen->availableGeometry().size();
    QTest::qWait(300);  // the window manager has taken the window
    form->Image3Click();
    QTRY_COMPARE(form->size(), work);
    QVERIFY(form->windowState() & Qt::WindowMaximized);

    Key(*form, Qt::Key_F11);
    QTRY_COMPARE(form->size(), screen->geometry().size());
    Key(*form, Qt::Key_F11);
    QVERIFY(!form->IsFullscreen());
    QTRY_COMPARE(form->size(), work);
    QTest::qWait(300);  // nothing moves afterwards
    QCOMPARE(form->size(), work);
    QVERIFY(form->windowState() & Qt::WindowMaximized);
    QCOMPARE(form->Image3->toolTip(), QString("Restore"));
    // Laid out to the window's size: no dead band right of or below the view.
    QCOMPARE(form->Panel1->width(), work.width() - 2);
    QCOMPARE(form->ImgView321->width(), work.width() - 2);
    QCOMPARE(form->ImgView321->geometry().bottom(), work.height() - 2);
  }

  // What the screen shows: the picture from the top edge of the screen down,
  // no band of black above it.
  void fullScreenShowsThePictureFromTheTopEdge() {
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    QScreen* screen = form->screen();
    QVERIFY(screen);
    const QRect whole = screen->geometry();
    // Larger than the screen: the picture covers the whole view at scale 1.
    form->ShowBuffer(Buffer(whole.width() + 400, whole.height() + 400, 0xFFE0C020), "/x/p.png",
                     "PNG");
    Key(*form, Qt::Key_F11);
    // Also without a window manager (as here) the window covers the screen.
    QTRY_COMPARE(form->geometry(), whole);
    QTRY_COMPARE(form->ImgView321->geometry(), form->rect());
    const QColor picture(0xE0, 0xC0, 0x20);
    // Painting reaches the screen some time after the geometry is right, so the first corner is
    // polled. One shot taken after that serves for all the points.
    QTRY_COMPARE(screen->grabWindow(0).toImage().pixelColor(0, 0), picture);
    const QImage shot = screen->grabWindow(0).toImage();
    // The picture is larger than the view in both directions, so scroll bars cover the right and
    // bottom edges. The last point is moved in by their size to land on the picture.
    const int scrollBar = TImageView::ScrollBarSize;
    for (const QPoint at : {QPoint(0, 0), QPoint(whole.width() / 2, 0), QPoint(whole.width() / 2, 60),
                            QPoint(0, whole.height() / 2),
                            QPoint(whole.width() - scrollBar - 1, whole.height() - scrollBar - 1)})
      QVERIFY2(shot.pixelColor(at) == picture,
               qPrintable(QString("(%1, %2) is %3").arg(at.x()).arg(at.y()).arg(shot.pixelColor(at).name())));
  }

  void escapeLeavesOnlyFullScreen() {
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    const QRect before = form->geometry();
    Key(*form, Qt::Key_Escape);
    QCOMPARE(form->windowState(), Qt::WindowNoState);
    QVERIFY(!form->IsFullscreen());
    QCOMPARE(form->geometry(), before);
    QCOMPARE(form->ZoomIndex, 9);

    form->FullScreen1->trigger();  // as chosen from the context menu
    QVERIFY(Settle(*form));
    QVERIFY(form->IsFullscreen());
    Key(*form, Qt::Key_Escape);
    QVERIFY(!form->IsFullscreen());
    QVERIFY(!form->Panel1->isHidden());
  }

  void settingsKeepTheStatusBarChosenBeforeFullScreen() {
    QTemporaryDir dir;
    {
      // The inner block destroys this form before the next one is built on the same folder, so the
      // second starts from what the first one saved.
      auto form = ShownForm(dir);
      form->Statusbar1Click();
      Key(*form, Qt::Key_F11);
    }  // closed in full screen
    auto form = ShownForm(dir);
    // Full screen hides the status bar for the time being. Saving that momentary state would lose
    // the user's choice, and the bar would be gone here.
    QVERIFY(!form->StatusPanel->isHidden());
  }

  void ctrlKeysRunTheirCommands() {
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    QSignalSpy save(form.get(), &TForm1::Image4Clicked);
    // Without a picture the Save button is disabled, yet Ctrl+S still emits the signal, as the
    // counts below show. Whatever handles the signal must therefore cope with having no picture.
    QVERIFY(!form->Image4->isEnabled());
    Key(*form, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(save.count(), 1);
    Key(*form, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(save.count(), 2);
    Key(*form, Qt::Key_S);  // without Ctrl nothing
    QCOMPARE(save.count(), 2);
    // The button itself does nothing while disabled.
    QTest::mouseClick(form->Image4, Qt::LeftButton);
    QCOMPARE(save.count(), 2);
    form->ShowBuffer(Buffer(4, 4), "/x/p.png", "PNG");
    // With a picture shown the click opens the Save dialog: cancel it.
    bool asked = false;
    // The timer has to be started before the click, because the modal dialog keeps mouseClick from
    // returning. It fires inside the dialog's own event loop and closes it; without it the test
    // would hang.
    QTimer::singleShot(100, form.get(), [&] {
      if (QWidget* dialog = QApplication::activeModalWidget()) {
        asked = true;
        dialog->close();
      }
    });
    QTest::mouseClick(form->Image4, Qt::LeftButton);
    QCOMPARE(save.count(), 3);
    // The signal count would rise even if no dialog came up, so the flag proves that one did.
    QVERIFY(asked);
  }

  void steppingKeysWaitForAFolderList() {
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    QCOMPARE(form->Browser.CurrentIndex, -1);
    for (int key : {Qt::Key_Home, Qt::Key_End, Qt::Key_Space, Qt::Key_Backspace})
      QVERIFY(!form->FormKeyDown(key, Qt::NoModifier));
  }

  void viewDrawsOpaquePixelsCentredOnItsBackground() {
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    TQBitmap picture = Buffer(4, 2, 0xFF102030);
    picture.SetPixel(0, 0, 0x00FF0000);  // fully transparent red: drawn red
    // Half transparent blue at the last pixel. Alpha is ignored in drawing, so it is expected as
    // full blue below and not mixed with the background.
    picture.SetPixel(3, 1, 0x800000FF);
    form->ShowBuffer(picture, "/x/p.png", "PNG");
    form->ZoomIndex = 11;  // scale 2
    form->DoZoom();
    const QImage shot = ViewPixels(*form);
    const QRect at = form->ImgView321->PictureRect();
    QCOMPARE(at.size(), QSize(8, 4));
    QCOMPARE(at.topLeft(), QPoint((shot.width() - 8) / 2, (shot.height() - 4) / 2));
    QCOMPARE(shot.pixel(0, 0), QRgb(0xFF282828));
    QCOMPARE(shot.pixel(at.x() - 1, at.y()), QRgb(0xFF282828));
    // At scale 2 source pixel (0, 0) fills the offsets 0 and 1 both ways, so offset 2 belongs to
    // the next source pixel and offset (7, 3) to source pixel (3, 1).
    QCOMPARE(shot.pixel(at.x(), at.y()), QRgb(0xFFFF0000));
    QCOMPARE(shot.pixel(at.x() + 1, at.y() + 1), QRgb(0xFFFF0000));
    QCOMPARE(shot.pixel(at.x() + 2, at.y()), QRgb(0xFF102030));
    QCOMPARE(shot.pixel(at.x() + 7, at.y() + 3), QRgb(0xFF0000FF));
  }

  void reducedPictureIsAveragedOncePerScale() {
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    // 2 x 2 blocks of black and white average to mid gray at scale 0.5.
    TQBitmap picture(3000, 2000);
    for (int x = 0; x < picture.Width; ++x)
      for (int y = 0; y < picture.Height; ++y)
        picture.SetPixel(x, y, ((x + y) & 1) ? 0xFFFFFFFF : 0xFF000000);
    form->ShowBuffer(picture, "/x/checks.png", "PNG");
    TImageView* view = form->ImgView321;
    form->ZoomIndex = 7;
    form->DoZoom();
    // The count is read after DoZoom and before the first paint, since the reduction is made only
    // when the view draws.
    const int made = view->ReductionsMade();
    QImage shot = ViewPixels(*form);
    QCOMPARE(view->ReductionsMade(), made + 1);
    const QPoint inside(shot.width() / 2, shot.height() / 2);
    QVERIFY(view->PictureRect().contains(inside));
    // Two black and two white pixels average to 127.5, so rounding either way is accepted.
    QVERIFY(qAbs(qRed(shot.pixel(inside)) - 128) <= 1);
    // Scrolling and repainting reuse the reduced picture.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    view->horizontalScrollBar()->setValue(50);
    shot = ViewPixels(*form);
    QCOMPARE(view->ReductionsMade(), made + 1);
    // Step 6 is a different scale, so the stored reduction no longer fits and exactly one new one
    // is made.
    form->ZoomOut();
    ViewPixels(*form);
    QCOMPARE(view->ReductionsMade(), made + 2);
  }

  void zoomKeepsTheCentreAndDrawsOnlyWhatIsVisible() {
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    form->ShowBuffer(Coordinates(200, 200), "/x/c.png", "PNG");
    TImageView* view = form->ImgView321;
    // Ten steps from index 9 reach 19, scale 16, where the 200 pixel picture is 3200 wide.
    for (int i = 0; i < 10; ++i) form->ZoomIn();
    QCOMPARE(view->Scale(), 16.0);
    QCOMPARE(view->ScaledSize(), QSize(3200, 3200));
    // The scroll bars make the viewport smaller and so shift its centre. Measuring before they are
    // shown would use the wrong middle.
    QTRY_VERIFY(view->horizontalScrollBar()->isVisible() && view->verticalScrollBar()->isVisible());
    const QImage shot = ViewPixels(*form);
    // The picture's centre stays under the view's centre, scroll bars or not.
    QCOMPARE(shot.size(), view->viewport()->size());
    const QRect at = view->PictureRect();
    const QPoint middle(shot.width() / 2, shot.height() / 2);
    // PictureRect() starts at negative coordinates once the picture is larger than the view.
    // Subtracting its corner gives the place inside the scaled picture, where 1600 is half of
    // 3200.
    QVERIFY(qAbs(middle.x() - at.x() - 1600) <= 1 && qAbs(middle.y() - at.y() - 1600) <= 1);
    const QRgb centre = shot.pixel(middle);
    // 1600 / 16 = 100, so the source pixel in the middle is (100, 100), and its colour says so.
    QVERIFY2(qAbs(qRed(centre) - 100) <= 1 && qAbs(qGreen(centre) - 100) <= 1,
             qPrintable(QString::number(centre, 16)));
    // Sharp 16-pixel squares: one source pixel covers the whole block.
    const int bx = (16 - (-at.x()) % 16) % 16, by = (16 - (-at.y()) % 16) % 16;
    // bx and by are the first block corner inside the view. With the picture at x = -1300, 1300 %
    // 16 is 4 and the corner is at 12; the outer % 16 turns 16 into 0 when a block starts right at
    // the edge.
    const QRgb block = shot.pixel(bx, by);
    for (int dx = 0; dx < 16; ++dx) QCOMPARE(shot.pixel(bx + dx, by + 15), block);
  }
};

// The class is declared in a .cpp file, so the moc output has to be included here, after the
// class, for Q_OBJECT to link.
LUMENO_GUI_TEST_MAIN(ZoomTest)
#include "ZoomTest.moc"
