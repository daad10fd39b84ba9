// Save As: the dialog's file types, the extension choosing the writer, and
// what a refused or failed save leaves behind.
#include <QComboBox>
#include <QFileDialog>
#include <QImageReader>
#include <QLineEdit>
#include <QSettings>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "ModalTestSupport.h"
#include "ViewerTestSupport.h"
#include "app/ImageView.h"
#include "app/SaveAs.h"
#include "app/Widgets.h"
#include "core/DisplayConversion.h"
#include "write/SaveImage.h"

using namespace lumeno;
using namespace lumeno::test;

namespace {

// A picture whose every pixel differs from its neighbours, opaque.
TQBitmap Ramp(int width, int height) {
  TQBitmap buffer(width, height);
  // The steps 7, 5 and 3 are smaller than 256 and not multiples of it, so moving one pixel changes
  // red or green even where a channel wraps: at x = 36 red is 252, at x = 37 it is 259 % 256 = 3.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      buffer.SetPixel(x, y, 0xFF000000u | uint32_t(x * 7 % 256) << 16 | uint32_t(y * 5 % 256) << 8 |
                                uint32_t((x + y) * 3 % 256));
  return buffer;
}

QByteArray ReadAll(const QString& path) {
  // A file that can't be opened gives the same empty array as an empty file, so compare the result
  // with content that is known not to be empty.
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray Bytes(const ByteArr& bytes) {
  // This constructor copies the bytes, so the result stays valid after a temporary ByteArr passed
  // in is gone.
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// Collects what the window reports instead of showing message boxes.
struct TReports {
  QStringList Texts;
  // The handler holds a pointer to this object, so declare it before the form in a test: locals
  // are destroyed in reverse order, and the form is then gone before the default handler comes
  // back.
  TReports() { TApplication::ReportError = [this](const QString& text) { Texts << text; }; }
  ~TReports() { TApplication::ReportError = &TApplication::ShowErrorBox; }
};

}  // namespace

// A slot ending in _data fills the table for the slot of the same name, which Qt Test runs once
// per row. The slots share no members: those that save make their own folder, window and report
// collector, so they can run in any order. Expected bytes come from calling EncodeByExtension on
// the bitmap the window shows, which ties a saved file to one writer and one set of options.
class SaveAsTest : public QObject {
  Q_OBJECT

 private slots:
  void fileTypesComeFromTheSaveTableInTheirOrder() {
    const QStringList all = SaveDialogFilters();
    // The 69 types users know, then the writers added since, marked.
    const QStringList added = all.mid(69);
    // value(0) gives an empty string for an empty list, so a table without added writers fails the
    // comparison instead of indexing out of range.
    QCOMPARE(added.value(0), QString("PI1 - Degas low resolution (Atari ST) [added] (*.pi1)"));
    for (const QString& filter : added) QVERIFY2(filter.contains(" [added] (*."), qPrintable(filter));
    const QStringList filters = all.mid(0, 69);
    for (const QString& filter : filters) QVERIFY2(!filter.contains("[added]"), qPrintable(filter));
    QCOMPARE(filters.mid(0, 4),
             QStringList({"BMP - Windows Bitmap (*.bmp)", "JPG - JPEG/JFIF (*.jpg)",
                          "PNG - Portable Network Graphics (*.png)", "GIF - CompuServe GIF (*.gif)"}));
    // These 65 keys and the four types compared above make up the 69, so a type added to or taken
    // out of that part of the table shifts the entries and fails here.
    const QStringList keys =
        QString("PNM PGM PBM HRZ 565 AAI AVS B_W BB4 BRU CDU CSV CUT CWG DA4 DD DIS DOL DOO DRG DRZ "
                "GBR GHG GIG GP HED HGB HTM IIM IPH IPI IPT ISH KFX KOA MAX MBG MTV NGG NLM NOL OCP "
                "OTB P41 P64 PAT PCX PG PI PI3 PMG PSA PSB PSC PSD RAD RPM RWL SAR SKP TXT VST WRL "
                "XBM XGA")
            .split(' ');
    for (int i = 0; i < keys.size(); ++i) {
      const QString& filter = filters[4 + i];
      // The " - " after the key keeps a short key from matching a longer one: "PI - " does not
      // match the entry that starts "PI3 - ".
      QVERIFY2(filter.startsWith(keys[i] + " - "), qPrintable(filter));
      QVERIFY2(filter.endsWith("(*." + keys[i].toLower() + ")"), qPrintable(filter));
    }
    QCOMPARE(filters[4 + keys.indexOf("KOA")], QString("KOA - Koala Painter (*.koa)"));
    // Keys without an entry are still written when typed.
    QVERIFY(!filters.join(' ').contains("*.gr9"));
  }

  void extensionChoosesTheWriter_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");  // as Qt's reader names it; empty: own writer
    QTest::addColumn<QString>("key");        // the writer whose bytes are expected
    QTest::newRow(".JPG") << "p.JPG" << QByteArray("jpeg") << "JPG";
    QTest::newRow(".jpeg") << "p.jpeg" << QByteArray("jpeg") << "JPG";
    // This row joins an alias with mixed case: the file is named p.Jpe, but the bytes expected are
    // those of the JPG writer.
    QTest::newRow(".jpe") << "p.Jpe" << QByteArray("jpeg") << "JPG";
    QTest::newRow(".png") << "p.png" << QByteArray("png") << "PNG";
    QTest::newRow(".Bmp") << "p.Bmp" << QByteArray("bmp") << "BMP";
    QTest::newRow(".gif") << "p.gif" << QByteArray("gif") << "GIF";
    QTest::newRow(".gr9 (no entry in the dialog)") << "p.gr9" << QByteArray() << "GR9";
    QTest::newRow(".Koa") << "p.Koa" << QByteArray() << "KOA";
    QTest::newRow(".b_w") << "p.b_w" << QByteArray() << "B_W";
  }
  void extensionChoosesTheWriter() {
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QFETCH(QString, key);
    TReports reports;
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    form->ShowBuffer(Ramp(40, 30), dir.filePath("shown.png"), "PNG");
    const QString target = dir.filePath(name);
    QVERIFY(form->SaveAs(target));
    QCOMPARE(reports.Texts, QStringList());
    const QByteArray written = ReadAll(target);
    // The encoder is run a second time for the expected bytes, so this holds only while a writer
    // gives the same output for the same picture.
    QCOMPARE(written, Bytes(EncodeByExtension(key.toStdString(), form->ImgView321->Bitmap())));
    if (!format.isEmpty()) {
      // The comparison above would also pass if the writer itself were wrong, so Qt's reader
      // checks the format and the size independently, for the rows that name a format.
      QImageReader reader(target);
      QCOMPARE(reader.format(), format);
      QCOMPARE(reader.size(), QSize(40, 30));
    }
    // The shown picture is not changed by a save.
    QCOMPARE(form->ImgView321->Bitmap().Bits, BufferToBitmap(Ramp(40, 30)).Bits);
  }

  // Fixed colours unless "Fitted colours" is chosen; the choice is kept.
  void fittedColoursAreAViewChoice() {
    TReports reports;
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    form->ShowBuffer(Ramp(320, 200), dir.filePath("shown.png"), "PNG");
    const TDisplayBitmap& shown = form->ImgView321->Bitmap();
    QVERIFY(!form->FittedColors1->isChecked());
    QVERIFY(form->SaveAs(dir.filePath("fixed.koa")));
    QCOMPARE(ReadAll(dir.filePath("fixed.koa")), Bytes(EncodeByExtension("KOA", shown)));
    // Triggering the action toggles its check mark, as a click in the menu does; the save that
    // follows must pick the choice up from there.
    form->FittedColors1->trigger();
    QVERIFY(form->FittedColors1->isChecked());
    QVERIFY(form->SaveAs(dir.filePath("fitted.koa")));
    EncodeOptions fit;
    fit.Colors = ColorChoice::Fit;
    QCOMPARE(ReadAll(dir.filePath("fitted.koa")), Bytes(EncodeByExtension("KOA", shown, fit)));
    // Without this check the test would also pass if the encoder ignored the colour option and
    // gave the same bytes both times.
    QVERIFY(ReadAll(dir.filePath("fitted.koa")) != ReadAll(dir.filePath("fixed.koa")));
    form->Settings.Save();
    // Reading the file through plain QSettings pins the stored key and value; the new TSettings
    // below then shows that loading restores the choice from disk and not from the form's memory.
    QCOMPARE(QSettings(form->Settings.Path, QSettings::IniFormat).value("LumenoD/FittedColors").toInt(), 1);
    TSettings again(form->Settings.Path);
    QVERIFY(again.Load());
    QVERIFY(again.ViewChoices.FittedColors);
  }

  void pngKeepsThePixels() {
    TReports reports;
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    form->ShowBuffer(Ramp(33, 17), dir.filePath("shown.png"), "PNG");
    QVERIFY(form->SaveAs(dir.filePath("out.png")));
    // ARGB32 gives the pixels the 0xAARRGGBB layout that the shown bitmap is compared in, whatever
    // format the PNG was loaded as.
    const QImage back = QImage(dir.filePath("out.png")).convertToFormat(QImage::Format_ARGB32);
    const TDisplayBitmap& shown = form->ImgView321->Bitmap();
    for (int y = 0; y < 17; ++y)
      for (int x = 0; x < 33; ++x) QCOMPARE(uint32_t(back.pixel(x, y)), shown.Pixel(x, y));
  }

  void unknownExtensionIsRefusedAndTheTargetUntouched_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // The message quotes the extension in capitals however it was typed, so p.tif is reported as
    // "TIF".
    QTest::newRow(".tif") << "p.tif" << "No writer for the file type \"TIF\"";
    QTest::newRow(".TIFF") << "p.TIFF" << "No writer for the file type \"TIFF\"";
    QTest::newRow("no extension") << "p" << "the file name has no extension";
    QTest::newRow("trailing dot") << "p." << "the file name has no extension";
  }
  void unknownExtensionIsRefusedAndTheTargetUntouched() {
    QFETCH(QString, name);
    QFETCH(QString, message);
    TReports reports;
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    form->ShowBuffer(Ramp(8, 8), dir.filePath("shown.png"), "PNG");
    const QString existing = WriteBytes(dir.filePath(name), "old content");
    QVERIFY(!form->SaveAs(existing));
    // The count is checked first because a failed QCOMPARE leaves the function, so Texts[0] below
    // is not reached with an empty list.
    QCOMPARE(reports.Texts.size(), 1);
    QVERIFY2(reports.Texts[0].contains(message), qPrintable(reports.Texts[0]));
    QCOMPARE(ReadAll(existing), QByteArray("old content"));
    // A name that does not exist is not created either.
    QFile::remove(existing);
    QVERIFY(!form->SaveAs(existing));
    QVERIFY(!QFileInfo::exists(existing));
  }

  void nothingShownWritesNothing() {
    TReports reports;
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    QVERIFY(!OpensModal([&] { QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier); }));
    // The extension has a writer here, so the refusal comes from the missing picture alone.
    QVERIFY(!form->SaveAs(dir.filePath("p.png")));
    // After a picture failed to open the view is cleared: nothing to save.
    form->OpenImage(WriteBytes(dir.filePath("bad.png"), "not a picture"), true);
    QVERIFY(!form->Image4->isEnabled());
    QVERIFY(!form->SaveAs(dir.filePath("p.bmp")));
    // The pattern p.* leaves out bad.png, which the test wrote itself, and matches both refused
    // targets.
    QCOMPARE(QDir(dir.path()).entryList({"p.*"}, QDir::Files), QStringList());
    // Saving with nothing shown is refused silently, unlike an unknown extension, which gives one
    // report.
    QCOMPARE(reports.Texts, QStringList());
  }

  void failedSaveReportsAndKeepsTheOldFile_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("reason");
    // Root may write to a folder whatever its permission bits say, so this row would not fail as
    // expected and is left out for that user.
    if (::geteuid() != 0) QTest::newRow("read-only folder") << "readonly" << QString(std::strerror(EACCES));
    // A file size limit fails the write as a full disk does, also for root.
    QTest::newRow("file size limit") << "fsize" << QString(std::strerror(EFBIG));
    QTest::newRow("missing folder") << "missing" << QString(std::strerror(ENOENT));
  }
  void failedSaveReportsAndKeepsTheOldFile() {
    QFETCH(QString, how);
    QFETCH(QString, reason);
    TReports reports;
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    form->ShowBuffer(Ramp(200, 150), dir.filePath("shown.png"), "PNG");
    QDir(dir.path()).mkdir("pics");
    const QString folder = dir.filePath(how == "missing" ? "gone" : "pics");
    const QString target = folder + "/old.bmp";
    if (how != "missing") WriteBytes(target, "the old picture");

    bool saved = true;
    if (how == "readonly") {
      // Read and execute without write lets the folder be entered and listed, but no file can be
      // created or renamed in it. The write bit returns before any check, because a failed check
      // leaves the function and the temporary folder must still be removable.
      QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
      saved = form->SaveAs(target);
      QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    } else if (how == "fsize") {
      rlimit old{};
      ::getrlimit(RLIMIT_FSIZE, &old);
      // Going over the file size limit raises SIGXFSZ, which ends the process by default. Ignored,
      // the write fails with EFBIG instead, the reason this row expects.
      const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
      rlimit small = old;
      // Only the soft limit is lowered. The hard limit stays, so a process without privileges can
      // raise the soft one again afterwards. The 30000 pixels of the picture need far more than
      // 4096 bytes as a bitmap.
      small.rlim_cur = 4096;
      ::setrlimit(RLIMIT_FSIZE, &small);
      saved = form->SaveAs(target);
      ::setrlimit(RLIMIT_FSIZE, &old);
      // Limit and signal handler belong to the whole process, so both are put back before the
      // checks; otherwise later tests and the test log would run under them.
      std::signal(SIGXFSZ, oldHandler);
    } else {
      saved = form->SaveAs(target);
    }
    QVERIFY(!saved);
    QCOMPARE(reports.Texts.size(), 1);
    QVERIFY2(reports.Texts[0].contains(reason), qPrintable(reports.Texts[0]));
    QVERIFY2(reports.Texts[0].contains(target), qPrintable(reports.Texts[0]));
    if (how != "missing") {
      QCOMPARE(ReadAll(target), QByteArray("the old picture"));
      // No half-written file is left beside it.
      QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({"old.bmp"}));
    }
    // The picture is still shown after the failure, so the command stays enabled and the user can
    // try another place.
    QVERIFY(form->Image4->isEnabled());
  }

  void theDialogSavesTheChosenName() {
    TReports reports;
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    form->ShowBuffer(Ramp(40, 30), dir.filePath("shown.png"), "PNG");
    QStringList filters;
    QString defaultSuffix;
    // Answers the dialog with a name, after choosing a file type (-1: keep).
    // With asked, the dialog's question (replace the file?) is answered with
    // No, which leaves the dialog open: it is cancelled then.
    std::shared_ptr<TBoxSeen> question;
    auto answer = [&](const QString& name, int type, bool asked = false) {
      // This only arms the handler; it runs later, inside the modal dialog that Image4Click opens.
      // By then answer has returned, so its parameters are captured by value, while the test's own
      // locals are captured by reference.
      OnNextModal([&, name, type, asked](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) {
          modal->close();
          return;
        }
        filters = dialog->nameFilters();
        defaultSuffix = dialog->defaultSuffix();
        if (type >= 0) {
          // These are the object names inside Qt's own file dialog; a native dialog of the
          // platform has no such child widgets.
          auto* combo = dialog->findChild<QComboBox*>("fileTypeCombo");
          combo->setCurrentIndex(type);
          // As a choice with the mouse: the dialog listens to both signals.
          emit combo->activated(type);
          emit combo->textActivated(combo->currentText());
        }
        // The name is set after the type, because Qt's save dialog may replace the extension of a
        // name already entered when the file type changes.
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(name);
        // The question appears inside accept(), which does not return until it is answered, so the
        // answer has to be armed beforehand.
        if (asked) question = AnswerNextBox(QMessageBox::No);
        // accept() is a slot (protected in the file dialog): as the Save button runs it.
        QMetaObject::invokeMethod(dialog, "accept");
        if (dialog->isVisible()) dialog->reject();
      });
    };

    // The type follows the default extension when the name has none.
    answer("first", -1);
    form->Image4Click();
    QCOMPARE(filters, SaveDialogFilters());
    QCOMPARE(defaultSuffix, QString("bmp"));
    QCOMPARE(QImageReader(dir.filePath("first.bmp")).format(), QByteArray("bmp"));

    // A name without extension takes the selected type's.
    const int koala = int(filters.indexOf("KOA - Koala Painter (*.koa)"));
    answer("second", koala);
    form->Image4Click();
    QCOMPARE(ReadAll(dir.filePath("second.koa")),
             Bytes(EncodeByExtension("KOA", form->ImgView321->Bitmap())));

    // A typed extension wins over the selected type.
    answer("third.png", koala);
    form->Image4Click();
    QCOMPARE(QImageReader(dir.filePath("third.png")).format(), QByteArray("png"));
    QVERIFY(!QFileInfo::exists(dir.filePath("third.koa")));
    // The exact list also shows that each save made one file, with no second copy under another
    // extension. entryList sorts by name, hence the fixed order.
    QCOMPARE(QDir(dir.path()).entryList({"first*", "second*", "third*"}, QDir::Files),
             QStringList({"first.bmp", "second.koa", "third.png"}));

    // Replacing a file is asked first; No keeps it.
    WriteBytes(dir.filePath("kept.png"), "old");
    answer("kept.png", -1, true);
    form->Image4Click();
    QVERIFY(question->Shown);
    QVERIFY2(question->Text.contains("already exists"), qPrintable(question->Text));
    QCOMPARE(ReadAll(dir.filePath("kept.png")), QByteArray("old"));
    QCOMPARE(reports.Texts, QStringList());
  }
};

LUMENO_GUI_TEST_MAIN(SaveAsTest)
#include "SaveAsTest.moc"
