// The window never waits for a decode: the view's pictures and the grid's
// thumbnails decode on worker threads while the window answers keys, and the
// picture asked for last is the one shown (a decode overtaken by a newer
// request ends unseen). The slow file is a big progressive JPEG of noise,
// made by ImageMagick when the tests start.
#include <QAction>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>

#include "app/DrawGrid.h"
#include "app/ImageView.h"
#include "app/PictureLoader.h"
#include "app/Widgets.h"
#include "ModalTestSupport.h"
#include "ViewerTestSupport.h"

using namespace lumeno;
using namespace lumeno::test;

class WorkersTest : public QObject {
  Q_OBJECT

  QTemporaryDir FDir;
  QString FSlow;       // 4000 x 3000
  qint64 FSlowMs = 0;  // how long it takes to decode here

  void CopySlow(const QString& path) const {
    if (!QFile::copy(FSlow, path)) qFatal("cannot copy %s", qPrintable(path));
  }

 private slots:
  void initTestCase() {
    if (QStandardPaths::findExecutable("convert").isEmpty()) {
      if (qEnvironmentVariable("CI") == "true") QFAIL("ImageMagick's convert is missing");
      QSKIP("ImageMagick's convert is not installed");
    }
    FSlow = FDir.filePath("slow.jpg");
    QCOMPARE(QProcess::execute("convert", {"-size", "4000x3000", "xc:gray", "+noise", "Random",
                                           "-quality", "95", "-interlace", "JPEG", FSlow}),
             0);
    QElapsedTimer clock;
    clock.start();
    const TDecodedPicture picture = DecodePicture(FSlow, {});
    FSlowMs = clock.elapsed();
    QCOMPARE(picture.Code, ResultOk);
    QVERIFY2(FSlowMs >= 60, qPrintable(QString("the slow file decodes in %1 ms").arg(FSlowMs)));
  }

  // Stepping onto the slow picture returns at once; the window zooms and
  // repaints while it decodes, and shows it when it is there.
  void keysAreHandledWhileAPictureDecodes() {
    QTemporaryDir dir, settings;
    const QString a = WritePng(dir.filePath("a.png"), 10, 10);
    CopySlow(dir.filePath("b.jpg"));
    auto form = ShownForm(settings);
    form->OpenChosenFile(a);
    QVERIFY(Settle(*form));
    QCOMPARE(form->Browser.CurrentIndex, 1);
    const int zoom = form->ZoomIndex;

    QTest::keyClick(form->ImgView321, Qt::Key_Space);
    // The key came back before the picture was decoded.
    QVERIFY(form->PicturePending());
    QCOMPARE(form->CurrentFile, a);
    QCOMPARE(form->Browser.CurrentIndex, 2);
    // The window goes on working: events are handled, keys act.
    QTest::qWait(20);
    QTest::keyClick(form->ImgView321, Qt::Key_Plus);
    QCOMPARE(form->ZoomIndex, zoom + 1);
    QVERIFY(form->PicturePending());
    QCOMPARE(form->Label4->text(), QString("10x10"));

    QVERIFY(Settle(*form));
    QCOMPARE(form->CurrentFile, dir.filePath("b.jpg"));
    QCOMPARE(form->Label4->text(), QString("4000x3000"));
    QCOMPARE(form->ImgView321->Bitmap().Width, 4000);
    QCOMPARE(form->ZoomIndex, zoom + 1);  // stepping keeps the zoom
  }

  // Space twice: the slow picture is overtaken by the next one, which is
  // shown; the slow one, finishing later, is dropped. The picture, its
  // status bar and the current file stay together.
  void thePictureAskedForLastWins() {
    QTemporaryDir dir, settings;
    const QString a = WritePng(dir.filePath("a.png"), 10, 10);
    CopySlow(dir.filePath("b.jpg"));
    const QString c = WritePng(dir.filePath("c.png"), 12, 7);
    auto form = ShownForm(settings);
    form->OpenChosenFile(a);
    QVERIFY(Settle(*form));

    QTest::keyClick(form->ImgView321, Qt::Key_Space);
    QTest::keyClick(form->ImgView321, Qt::Key_Space);
    QCOMPARE(form->Browser.CurrentIndex, 3);
    QVERIFY(Settle(*form));
    // Long enough for the slow decode to have ended and been dropped.
    QTest::qWait(int(FSlowMs * 2 + 200));
    QCOMPARE(form->CurrentFile, c);
    QCOMPARE(form->Browser.CurrentIndex, 3);
    QCOMPARE(form->StatusPanel->Caption(), QString("c.png"));
    QCOMPARE(form->Label4->text(), QString("12x7"));
    QCOMPARE(form->ImgView321->Bitmap().Width, 12);
    QCOMPARE(form->windowTitle(), QString("c.png - Lumeno Desktop"));

    // Backspace back onto the slow picture, then a paste: what the user did
    // last is what the view shows.
    QImage pasted(7, 5, QImage::Format_RGB32);
    pasted.fill(qRgb(200, 30, 40));
    QGuiApplication::clipboard()->setImage(pasted);
    QTest::keyClick(form->ImgView321, Qt::Key_Backspace);
    QVERIFY(form->PicturePending());
    form->PasteFromClipboard();
    QVERIFY(!form->PicturePending());
    QTest::qWait(int(FSlowMs * 2 + 200));
    QCOMPARE(form->ImgView321->Bitmap().Width, 7);
    QVERIFY(!form->ShowsCurrentFile);
  }

  // Delete asks about the picture on screen; a picture still decoding does
  // not replace it under the question, and stepping goes on from it.
  void aQuestionKeepsThePictureItAsksAbout() {
    QTemporaryDir dir, settings;
    const QString a = WritePng(dir.filePath("a.png"), 10, 10);
    CopySlow(dir.filePath("b.jpg"));
    auto form = ShownForm(settings);
    form->OpenChosenFile(a);
    QVERIFY(Settle(*form));
    QTest::keyClick(form->ImgView321, Qt::Key_Space);
    QVERIFY(form->PicturePending());
    int widthDuringQuestion = 0;
    auto box = AnswerNextBox(QMessageBox::No, [&] {
      QTest::qWait(int(FSlowMs * 2 + 200));
      widthDuringQuestion = form->ImgView321->Bitmap().Width;
    });
    form->DeleteFile();
    QVERIFY(box->Shown);
    QVERIFY(box->Text.contains("\"a.png\""));
    QCOMPARE(widthDuringQuestion, 10);
    QCOMPARE(form->CurrentFile, a);
    QCOMPARE(form->Browser.CurrentIndex, 1);
    QTest::keyClick(form->ImgView321, Qt::Key_Space);
    QVERIFY(Settle(*form));
    QCOMPARE(form->CurrentFile, dir.filePath("b.jpg"));
  }

  // A picture asked for in the grid while a slow one decodes: the click
  // wins, whichever decode ends first.
  void aClickInTheGridOvertakesASlowPicture() {
    QTemporaryDir dir, settings;
    CopySlow(dir.filePath("a.jpg"));
    const QString b = WritePng(dir.filePath("b.png"), 9, 9);
    auto form = ShownForm(settings);
    form->ListFiles(dir.path(), QString());
    form->ShowGrid(true);
    QVERIFY(Settle(*form));
    QCOMPARE(form->Browser.FileList[1].Thumb.State, int(TThumb::HasThumb));
    form->RequestImage(dir.filePath("a.jpg"), true);
    const QPoint cell = form->IndexToColRow(2);
    form->DGSelectCell(cell.x(), cell.y());
    QVERIFY(Settle(*form));
    QTest::qWait(int(FSlowMs * 2 + 200));
    QCOMPARE(form->CurrentFile, b);
    QCOMPARE(form->ImgView321->Bitmap().Width, 9);
  }

  // The grid comes at once and fills in: the window answers keys while the
  // slow file's thumbnail is made, and every cell is there in the end.
  void theGridFillsInWhileASlowFileDecodes() {
    QTemporaryDir dir, settings;
    CopySlow(dir.filePath("a.jpg"));
    for (int i = 1; i <= 6; ++i) WritePng(dir.filePath(QString("p%1.png").arg(i)), 20 + i, 20);
    auto form = ShownForm(settings);
    form->ListFiles(dir.path(), QString());
    const int zoom = form->ZoomIndex;
    form->ShowGrid(true);
    // Back at once: the slow thumbnail is still being made.
    QVERIFY(form->ThumbsPending());
    QCOMPARE(form->Browser.FileList[1].Thumb.State, int(TThumb::NoThumb));
    QTest::qWait(20);
    QTest::keyClick(form->DG, Qt::Key_Minus);
    QCOMPARE(form->ZoomIndex, zoom - 1);
    QVERIFY(Settle(*form));
    for (size_t i = 1; i < form->Browser.FileList.size(); ++i)
      QCOMPARE(form->Browser.FileList[i].Thumb.State, int(TThumb::HasThumb));
    QCOMPARE(form->Browser.FileList[1].Thumb.Thumbnail.Width, ThumbWidth);
  }

  // Closing the window while a slow file decodes: it closes, and nothing
  // arrives afterwards.
  void closingDuringADecode() {
    QTemporaryDir dir, settings;
    CopySlow(dir.filePath("a.jpg"));
    auto form = ShownForm(settings);
    form->RequestImage(dir.filePath("a.jpg"), true);
    form->close();
    form.reset();  // waits for the worker
    QTest::qWait(50);
  }
};

LUMENO_GUI_TEST_MAIN(WorkersTest)
#include "WorkersTest.moc"
