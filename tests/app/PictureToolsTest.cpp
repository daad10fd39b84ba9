// Clipboard, delete to the Trash and the colour count of the viewer.
#include <QClipboard>
#include <QMimeData>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <iostream>

#include "ModalTestSupport.h"
#include "ViewerTestSupport.h"
#include "app/ImageView.h"
#include "app/SaveAs.h"
#include "app/Widgets.h"
#include "core/DisplayConversion.h"

using namespace lumeno;
using namespace lumeno::test;

namespace {

// Each pixel's colour depends on its position, so a shifted, mirrored or transposed picture
// compares unequal. 9 and 13 are odd, so the first 256 columns each get their own red and the
// first 256 rows their own green. Pixel (36, 20), for instance, has red 324 % 256 = 68, green 260
// % 256 = 4 and blue 36 ^ 20 = 48, which is 0xFF440430.
TQBitmap Ramp(int width, int height) {
  TQBitmap buffer(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      buffer.SetPixel(x, y, 0xFF000000u | uint32_t(x * 9 % 256) << 16 | uint32_t(y * 13 % 256) << 8 |
                                uint32_t((x ^ y) % 256));
  return buffer;
}

// Works on a copy with the alpha byte cleared, so two pictures compare equal when only their alpha
// differs. 0xFF123456 and 0x00123456 both become 0x123456.
std::vector<uint32_t> Rgb(const TDisplayBitmap& bitmap) {
  std::vector<uint32_t> rgb(bitmap.Bits.begin(), bitmap.Bits.end());
  for (uint32_t& p : rgb) p &= 0xFFFFFF;
  return rgb;
}

// False on the offscreen platform that main falls back to, so the test across processes is skipped
// there.
bool OnX11() { return QGuiApplication::platformName() == "xcb"; }

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// XDG_DATA_HOME (where the Trash lives) set for one test.
struct TDataHome {
  // The initializer runs before the constructor's body, so this holds the value from before the
  // change. A variable that was unset comes back empty, which the XDG rules treat like unset.
  // Nested objects unwind in reverse order, each restoring what it found.
  QByteArray Old = qgetenv("XDG_DATA_HOME");
  explicit TDataHome(const QString& path) { qputenv("XDG_DATA_HOME", path.toLocal8Bit()); }
  ~TDataHome() { qputenv("XDG_DATA_HOME", Old); }
};

// A folder of three pictures a, b, c opened at name, with its own Trash.
struct TFolder {
  // The order of the members matters: Pics and Home are built from Dir, and Form is destroyed
  // first, while the folder and the redirected Trash still exist.
  QTemporaryDir Dir;
  QString Pics = Dir.filePath("pics");
  TDataHome Home{Dir.filePath("data")};
  std::unique_ptr<TForm1> Form;
  explicit TFolder(const QString& name) {
    QDir(Dir.path()).mkpath("pics");
    WritePng(Pics + "/a.png", 3, 3);
    WritePng(Pics + "/b.png", 4, 4);
    WritePng(Pics + "/c.png", 5, 5);
    // The pictures are written and XDG_DATA_HOME is set before the form exists. Opening finishes
    // asynchronously, hence Settle; a failure only warns here and the test runs on to its own
    // checks.
    Form = ShownForm(Dir);
    Form->OpenChosenFile(Pics + "/" + name);
    if (!Settle(*Form)) qWarning("the picture did not open");
  }
};

}  // namespace

// The clipboard, the environment, the working folder and TForm1::ScreenGrab belong to the whole
// process and outlast a single test. A test that depends on one of them sets it up first.
class PictureToolsTest : public QObject {
  Q_OBJECT

 private slots:
  void copyThenPasteGivesThePicture() {
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    form->ShowBuffer(Ramp(37, 21), "/x/a.png", "PNG");
    // A copy, not a reference: the next ShowBuffer replaces the picture in the view, and the
    // pasted one is compared with this.
    const TDisplayBitmap copied = form->ImgView321->Bitmap();
    form->CopytoClipboard1->trigger();
    QVERIFY(Settle(*form));
    // A second picture of another size goes in between, so that finding 37 x 21 afterwards proves
    // the paste and not a leftover of the first picture.
    form->ShowBuffer(Ramp(5, 5), "/x/b.png", "PNG");
    QTest::keyClick(form.get(), Qt::Key_V, Qt::ControlModifier);
    QVERIFY(Settle(*form));
    const TDisplayBitmap& pasted = form->ImgView321->Bitmap();
    QCOMPARE(QSize(pasted.Width, pasted.Height), QSize(37, 21));
    QCOMPARE(Rgb(pasted), Rgb(copied));
    // The labels and the current file still name the file last opened.
    QCOMPARE(form->CurrentFile, QString("/x/b.png"));
    // The label keeps the size of b.png although the view now holds 37 x 21 pixels.
    QCOMPARE(form->Label4->text(), QString("5x5"));

    // Pasting after a failed open shows the picture and enables Save; the
    // current file stays empty.
    form->ClearImage("failed");
    QVERIFY(!form->Image4->isEnabled());
    form->PasteFromClipboard();
    QVERIFY(form->Image4->isEnabled());
    QCOMPARE(Rgb(form->ImgView321->Bitmap()), Rgb(copied));
    QVERIFY(form->CurrentFile.isEmpty());
  }

  void withoutAPictureCopyAndPasteDoNothing() {
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    // Text serves as a marker: a copy that ran without a picture would replace it.
    QGuiApplication::clipboard()->setText("kept");
    QTest::keyClick(form.get(), Qt::Key_C, Qt::ControlModifier);  // nothing shown
    QVERIFY(Settle(*form));
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("kept"));
    form->ShowBuffer(Ramp(6, 6), "/x/a.png", "PNG");
    form->PasteFromClipboard();  // text only: nothing changes
    QCOMPARE(form->ImgView321->Bitmap().Bits, BufferToBitmap(Ramp(6, 6)).Bits);
  }

  void clipboardWorksAcrossProcesses() {
    if (!OnX11()) QSKIP("another process reads the clipboard only under X11");
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    form->ShowBuffer(Ramp(31, 19), "/x/a.png", "PNG");
    const TDisplayBitmap shown = form->ImgView321->Bitmap();

    // Our copy, read by another program (this one in helper mode).
    form->CopyToClipboard();
    QProcess reader;
    // The test program starts itself again; main sees the option and runs the helper mode instead
    // of the tests.
    reader.start(QCoreApplication::applicationFilePath(),
                 {"--clipboard-read", dir.filePath("read.png")});
    // The clipboard is served from this process's event loop: keep it running.
    QTRY_VERIFY_WITH_TIMEOUT(reader.state() == QProcess::NotRunning, 20000);
    // The helper exits with 1 when it found no picture or could not save it, so 0 means that
    // read.png was written.
    QCOMPARE(reader.exitCode(), 0);
    const QImage read = QImage(dir.filePath("read.png")).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(read.size(), QSize(31, 19));
    for (int y = 0; y < 19; ++y)
      for (int x = 0; x < 31; ++x) QCOMPARE(read.pixel(x, y) & 0xFFFFFF, shown.Pixel(x, y) & 0xFFFFFF);

    // Another program's copy, pasted here.
    const QString other = WritePng(dir.filePath("other.png"), 23, 11);
    QProcess owner;
    owner.start(QCoreApplication::applicationFilePath(), {"--clipboard-own", other});
    QByteArray said;
    // The macro evaluates its condition again and again, so += gathers the output over the polls
    // and "ready" is found even if it arrives in pieces.
    QTRY_VERIFY_WITH_TIMEOUT((said += owner.readAllStandardOutput()).contains("ready"), 20000);
    form->PasteFromClipboard();
    // The helper sits in its event loop and does not end by itself. It is ended only after the
    // paste, because under X11 the clipboard's data comes from the process that owns it.
    owner.kill();
    owner.waitForFinished();
    // The expected picture is read from the file itself and put through BufferToBitmap, then
    // compared without alpha.
    QCOMPARE(Rgb(form->ImgView321->Bitmap()),
             Rgb(BufferToBitmap([&] {
               const QImage image = QImage(other).convertToFormat(QImage::Format_ARGB32);
               TQBitmap buffer(image.width(), image.height());
               for (int y = 0; y < image.height(); ++y)
                 for (int x = 0; x < image.width(); ++x) buffer.SetPixel(x, y, image.pixel(x, y));
               return buffer;
             }())));
  }

  void deleteAsksThenTrashesAndShowsTheNext() {
    TFolder folder("a.png");
    // Read before the delete, to compare with the copy in the Trash afterwards.
    const QByteArray bytes = ReadAll(folder.Pics + "/a.png");
    // The answer has to be arranged before the key press: the question blocks the key's handling
    // until it is closed.
    auto box = AnswerNextBox(QMessageBox::Yes);
    QTest::keyClick(folder.Form.get(), Qt::Key_Delete);
    QVERIFY(Settle(*folder.Form));
    QVERIFY(box->Shown);
    QCOMPARE(box->Text, QString("Are you sure you want to delete file \"a.png\" ?"));
    QCOMPARE(box->Buttons, QList<QMessageBox::StandardButton>({QMessageBox::Yes, QMessageBox::No}));
    QVERIFY(!QFileInfo::exists(folder.Pics + "/a.png"));
    // TFolder points XDG_DATA_HOME at the data folder, so the Trash is made inside the temporary
    // folder and not in the user's own.
    const QString trash = folder.Dir.filePath("data/Trash");
    QCOMPARE(ReadAll(trash + "/files/a.png"), bytes);
    const QByteArray info = ReadAll(trash + "/info/a.png.trashinfo");
    QVERIFY2(info.startsWith("[Trash Info]\nPath=") && info.contains("a.png") &&
                 info.contains("DeletionDate="), info.constData());
    QCOMPARE(folder.Form->CurrentFile, folder.Pics + "/b.png");
  }

  void deleteAnsweredNoKeepsTheFile() {
    TFolder folder("b.png");
    auto box = AnswerNextBox(QMessageBox::No);
    folder.Form->Delete1->trigger();
    QVERIFY(Settle(*folder.Form));
    QVERIFY(box->Shown);
    QVERIFY(QFileInfo::exists(folder.Pics + "/b.png"));
    QCOMPARE(folder.Form->CurrentFile, folder.Pics + "/b.png");
  }

  void deleteOfAFileRemovedElsewhereMovesOn() {
    TFolder folder("b.png");
    // The form is not told of the removal and still has b.png as its current file. The question
    // comes as usual; no second box is expected, so none is arranged for.
    QFile::remove(folder.Pics + "/b.png");
    auto box = AnswerNextBox(QMessageBox::Yes);
    folder.Form->DeleteFile();
    QVERIFY(Settle(*folder.Form));
    QVERIFY(box->Shown);
    QCOMPARE(folder.Form->CurrentFile, folder.Pics + "/c.png");
  }

  void failedDeleteWarnsAndKeepsThePicture() {
    TFolder folder("b.png");
    // The Trash cannot be made under a data folder that is a file.
    const QString blocked = WriteBytes(folder.Dir.filePath("blocked"), "x");
    // Overrides the value set by the folder's own TDataHome until the test ends. It is declared
    // later and so destroyed first, which puts the two values back in the right order.
    TDataHome home(blocked);
    // Nothing may land in the working folder instead.
    const QString workingFolder = QDir::currentPath();
    QDir::setCurrent(folder.Dir.path());
    // The warning follows the question once that is answered.
    std::shared_ptr<TBoxSeen> warning;
    // The second wait starts from inside the first box, just before Yes is clicked. Started
    // together with the first, it could find the question instead of the warning. Until then
    // warning is null, which is why the check below tests the pointer first.
    auto question = AnswerNextBox(QMessageBox::Yes, [&] { warning = AnswerNextBox(QMessageBox::Ok); });
    folder.Form->DeleteFile();
    QVERIFY(Settle(*folder.Form));
    QVERIFY(question->Shown);
    QVERIFY(warning && warning->Shown);
    QCOMPARE(warning->Text, QString("Failed to delete file"));
    QCOMPARE(warning->Icon, QMessageBox::Warning);
    QCOMPARE(warning->Buttons, QList<QMessageBox::StandardButton>({QMessageBox::Ok}));
    QDir::setCurrent(workingFolder);
    QVERIFY(QFileInfo::exists(folder.Pics + "/b.png"));
    QCOMPARE(folder.Form->CurrentFile, folder.Pics + "/b.png");
    // The listing shows that nothing was left behind: no file moved into the working folder, and
    // no data folder, since the Trash was never made there.
    QCOMPARE(QDir(folder.Dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList({"blocked", "pics"}));
  }

  // Delete works on the picture on screen: a pasted, scanned or captured
  // picture has no file, and the file opened before it is not asked for.
  void deleteIgnoresAPictureThatCameFromNoFile_data() {
    // Qt Test runs the function below once for each row, and QFETCH reads that row's value.
    QTest::addColumn<QString>("source");
    QTest::newRow("pasted") << "pasted";
    QTest::newRow("scanned") << "scanned";
    QTest::newRow("captured") << "captured";
  }
  void deleteIgnoresAPictureThatCameFromNoFile() {
    QFETCH(QString, source);
    TFolder folder("b.png");
    TForm1& form = *folder.Form;
    QCOMPARE(form.CurrentFile, folder.Pics + "/b.png");
    if (source == "pasted") {
      QImage image(6, 6, QImage::Format_RGB32);
      image.fill(qRgb(1, 2, 3));
      QGuiApplication::clipboard()->setImage(image);
      form.PasteFromClipboard();
    } else if (source == "scanned") {
      TDisplayBitmap scan(6, 6);
      form.TwainTwainAcquire(std::move(scan));
    } else {
      TForm1::ScreenGrab = [] {
        QImage shot(6, 6, QImage::Format_RGB32);
        shot.fill(qRgb(9, 9, 9));
        return shot;
      };
      const bool grabbed = form.GrabScreenshot();
      // Reset before the check, because QVERIFY returns from the test on failure and the static
      // hook would then stay set for the tests that follow.
      TForm1::ScreenGrab = nullptr;
      QVERIFY(grabbed);
    }
    // The pictures in the folder are 3, 4 and 5 pixels wide, so a width of 6 can only be the new
    // picture.
    QCOMPARE(form.ImgView321->Bitmap().Width, 6);
    QVERIFY(!OpensModal([&] { QTest::keyClick(&form, Qt::Key_Delete); }));
    QVERIFY(!OpensModal([&] { form.Delete1->trigger(); }));
    QVERIFY(QFileInfo::exists(folder.Pics + "/b.png"));
    QCOMPARE(form.ImgView321->Bitmap().Width, 6);

    // Once a picture from a file is shown again, Delete asks for it.
    form.NextImage();
    QVERIFY(Settle(form));
    QCOMPARE(form.CurrentFile, folder.Pics + "/c.png");
    auto box = AnswerNextBox(QMessageBox::No);
    form.DeleteFile();
    QVERIFY(box->Shown);
    QVERIFY(box->Text.contains("c.png"));
  }

  void deleteWithoutAFileDoesNothing() {
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    form->ShowBuffer(Ramp(4, 4), "/x/a.png", "PNG");
    // The copy comes before ClearImage, since copying does nothing without a picture. The paste
    // then shows a picture while no file is current.
    form->CopyToClipboard();
    form->ClearImage("");  // as after starting without a file
    form->PasteFromClipboard();
    QVERIFY(!OpensModal([&] { QTest::keyClick(form.get(), Qt::Key_Delete); }));
  }

  void colourCount() {
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    // Nothing shown: no box.
    QVERIFY(!OpensModal([&] { form->Countusedcolors1->trigger(); }));

    form->ShowBuffer(Buffer(50, 40, 0xFF123456), "/x/one.png", "PNG");
    auto box = AnswerNextBox(QMessageBox::Ok);
    form->Countusedcolors1->trigger();
    QVERIFY(Settle(*form));
    QCOMPARE(box->Text, QString("Number of colors: 1"));
    QCOMPARE(box->Icon, QMessageBox::Information);
    QCOMPARE(box->Buttons, QList<QMessageBox::StandardButton>({QMessageBox::Ok}));

    // Alpha is not part of the colour; black and white are colours like any.
    TDisplayBitmap bitmap(4, 1);
    // The first two pixels differ only in alpha and count once; with black and white that makes 3
    // colours from 4 pixels. An empty bitmap has 0.
    bitmap.Bits = {0xFF123456, 0x00123456, 0x00000000, 0xFFFFFFFF};
    QCOMPARE(CountColors(bitmap), int64_t(3));
    QCOMPARE(CountColors(TDisplayBitmap()), int64_t(0));
  }

  void colourCountAgreesWithImageMagick() {
    if (QStandardPaths::findExecutable("identify").isEmpty()) {
      if (qEnvironmentVariableIsSet("CI")) QFAIL("identify is not installed (required when CI is set)");
      QSKIP("identify is not installed");
    }
    QTemporaryDir dir;
    // 3000 x 3000 random colours.
    const int side = 3000;
    QImage random(side, side, QImage::Format_RGB888);
    // The fixed seed gives the same picture on every run.
    QRandomGenerator generator(1234);
    // A row takes 3000 * 3 = 9000 bytes, which is 2250 whole 32-bit words, so the fill covers the
    // row exactly and does not run past it.
    for (int y = 0; y < side; ++y)
      generator.fillRange(reinterpret_cast<quint32*>(random.scanLine(y)), side * 3 / 4);
    const QString path = dir.filePath("random.bmp");
    QVERIFY(random.save(path, "BMP"));
    QProcess identify;
    identify.start("identify", {"-format", "%k", path});
    QVERIFY(identify.waitForFinished(120000));
    const QString expected = QString::fromLatin1(identify.readAllStandardOutput()).trimmed();
    // About 2^24 (1 - e^(-9000000 / 2^24)) distinct colours are expected.
    QVERIFY2(expected.toLongLong() > 6500000, qPrintable(expected));

    auto form = ShownForm(dir);
    TQBitmap buffer(side, side);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) buffer.SetPixel(x, y, random.pixel(x, y));
    form->ShowBuffer(buffer, path, "BMP");
    auto box = AnswerNextBox(QMessageBox::Ok);
    form->Countusedcolors1Click();
    QCOMPARE(box->Text, "Number of colors: " + expected);
  }
};

// Besides the tests, two helper modes for the clipboard across processes:
// --clipboard-read FILE saves the clipboard's picture as FILE;
// --clipboard-own FILE puts FILE's picture on the clipboard, says "ready" and
// keeps serving it until it is ended.
int main(int argc, char** argv) {
  // Qt reads the platform when the application object is created, so this has to come first. A
  // platform chosen by the caller is kept, and the helper processes inherit the setting.
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  if (argc == 3 && (QByteArray(argv[1]) == "--clipboard-read" ||
                    QByteArray(argv[1]) == "--clipboard-own")) {
    QApplication app(argc, argv);
    if (QByteArray(argv[1]) == "--clipboard-read") {
      const QImage image = QGuiApplication::clipboard()->image();
      return !image.isNull() && image.save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
    }
    QGuiApplication::clipboard()->setImage(QImage(QString::fromLocal8Bit(argv[2])));
    // std::endl also flushes. Output to a pipe is buffered, and without the flush the waiting test
    // might not see the word while this process stays in its event loop.
    std::cout << "ready" << std::endl;
    return app.exec();
  }
  TApplication app(argc, argv);
  app.setAttribute(Qt::AA_Use96Dpi, true);
  PictureToolsTest test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}
#include "PictureToolsTest.moc"
