// Printing the shown picture: the fitting arithmetic on numbers, a page
// printed to a PDF file and rendered back, and the command's guards.
#include <QLineEdit>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>

#include "ModalTestSupport.h"
#include "ViewerTestSupport.h"
#include "app/ImageView.h"
#include "app/PrintImage.h"

using namespace lumeno;
using namespace lumeno::test;

namespace {

#define REQUIRE_TOOL(name)                                                                   \
  if (QStandardPaths::findExecutable(name).isEmpty()) {                                      \
    if (!qEnvironmentVariableIsEmpty("CI")) QFAIL(name " is not installed (required when CI is set)"); \
    QSKIP(name " is not installed");                                                         \
  }

// The program's output; ok tells whether it ran and succeeded.
QString Run(const QString& program, const QStringList& arguments, bool* ok = nullptr) {
  QProcess process;
  process.start(program, arguments);
  const bool done = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
                    process.exitCode() == 0;
  if (ok) *ok = done;
  return QString::fromUtf8(process.readAllStandardOutput());
}

// A picture of two halves, red on the left and blue on the right.
TQBitmap Halves(int width, int height) {
  TQBitmap buffer(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) buffer.SetPixel(x, y, x < width / 2 ? 0xFFFF0000 : 0xFF0000FF);
  return buffer;
}

bool Near(QRgb pixel, QRgb expected, int tolerance = 40) {
  return std::abs(qRed(pixel) - qRed(expected)) <= tolerance &&
         std::abs(qGreen(pixel) - qGreen(expected)) <= tolerance &&
         std::abs(qBlue(pixel) - qBlue(expected)) <= tolerance;
}

// The bounding box of the pixels that are not white.
QRect InkBox(const QImage& image) {
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (!Near(image.pixel(x, y), qRgb(255, 255, 255), 60)) box |= QRect(x, y, 1, 1);
  return box;
}

// Checks a PDF printed from a w x h Halves picture: one page in the
// picture's orientation, and its rendering shows the picture where
// PrintRect puts it, with the margin around it.
void CheckPrintedPdf(const QString& pdf, int w, int h) {
  const QString info = Run("pdfinfo", {pdf});
  QVERIFY2(info.contains(QRegularExpression("Pages:\\s+1\\n")), qPrintable(info));
  const auto size = QRegularExpression("Page size:\\s+([\\d.]+) x ([\\d.]+) pts").match(info);
  QVERIFY(size.hasMatch());
  const double pageW = size.captured(1).toDouble(), pageH = size.captured(2).toDouble();
  QCOMPARE(pageW > pageH, w > h);

  // The same printer set-up gives the printable area in device units.
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageOrientation(w > h ? QPageLayout::Landscape : QPageLayout::Portrait);
  const QRect paper = printer.pageLayout().paintRectPixels(printer.resolution());
  const QRect target = PrintRect(paper.size(), QSize(w, h)).translated(paper.topLeft());

  const int dpi = 50;
  const QString prefix = QFileInfo(pdf).path() + "/page";
  bool rendered = false;
  Run("pdftoppm", {"-png", "-r", QString::number(dpi), "-singlefile", pdf, prefix}, &rendered);
  QVERIFY(rendered);
  const QImage page(prefix + ".png");
  QVERIFY(!page.isNull());
  const double k = double(dpi) / printer.resolution();
  const QRect expected(qRound(target.left() * k), qRound(target.top() * k), qRound(target.width() * k),
                       qRound(target.height() * k));
  const QRect ink = InkBox(page);
  QVERIFY2(std::abs(ink.left() - expected.left()) <= 2 && std::abs(ink.top() - expected.top()) <= 2 &&
               std::abs(ink.right() - expected.right()) <= 2 &&
               std::abs(ink.bottom() - expected.bottom()) <= 2,
           qPrintable(QString("ink %1,%2 %3x%4, expected %5,%6 %7x%8")
                          .arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())
                          .arg(expected.x()).arg(expected.y()).arg(expected.width()).arg(expected.height())));
  // Centred: the free space left and right (and above and below) is equal.
  QVERIFY(std::abs(ink.left() - (page.width() - 1 - ink.right())) <= 2);
  QVERIFY(std::abs(ink.top() - (page.height() - 1 - ink.bottom())) <= 2);
  // The picture itself, not only a box: red left, blue right.
  const QPoint centre = expected.center();
  QVERIFY(Near(page.pixel(centre.x() - expected.width() / 4, centre.y()), qRgb(255, 0, 0)));
  QVERIFY(Near(page.pixel(centre.x() + expected.width() / 4, centre.y()), qRgb(0, 0, 255)));
}

}  // namespace

class PrintTest : public QObject {
  Q_OBJECT

 private slots:
  void placement_data() {
    QTest::addColumn<QSize>("page");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("small picture enlarged") << QSize(4800, 6600) << QSize(100, 100) << QRect(100, 1000, 4600, 4600);
    QTest::newRow("large picture reduced") << QSize(4800, 6600) << QSize(9200, 4600) << QRect(100, 2150, 4600, 2300);
    QTest::newRow("height decides") << QSize(6600, 4800) << QSize(100, 200) << QRect(2150, 100, 2300, 4600);
    // 400 x 1 at 2.5: 2.5 rounds to 2, 7.5 (400 x 3) to 8: halves go to even.
    QTest::newRow("half rounds down to even") << QSize(1200, 1200) << QSize(400, 1) << QRect(100, 599, 1000, 2);
    QTest::newRow("half rounds up to even") << QSize(1200, 1200) << QSize(400, 3) << QRect(100, 596, 1000, 8);
    // (1001 - 400) / 2 = 300.5 truncates to 300.
    QTest::newRow("odd free space truncates") << QSize(1001, 1001) << QSize(2, 1) << QRect(100, 300, 801, 400);
    QTest::newRow("empty picture") << QSize(4800, 6600) << QSize(0, 0) << QRect();
    QTest::newRow("page within the margin") << QSize(150, 300) << QSize(10, 10) << QRect(74, 149, 1, 1);
  }
  void placement() {
    QFETCH(QSize, page);
    QFETCH(QSize, picture);
    QFETCH(QRect, expected);
    QCOMPARE(PrintRect(page, picture), expected);
  }

  void orientation() {
    QVERIFY(PrintLandscape(QSize(1000, 500)));
    QVERIFY(!PrintLandscape(QSize(500, 1000)));
    QVERIFY(!PrintLandscape(QSize(700, 700)));
  }

  void printsOnePageToPdf_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("landscape 1000 x 500") << 1000 << 500;
    QTest::newRow("portrait 50 x 100, enlarged") << 50 << 100;
    QTest::newRow("square") << 40 << 40;
  }
  void printsOnePageToPdf() {
    REQUIRE_TOOL("pdftoppm");
    REQUIRE_TOOL("pdfinfo");
    QFETCH(int, width);
    QFETCH(int, height);
    QTemporaryDir dir;
    TDisplayBitmap bitmap(width, height);
    const TQBitmap halves = Halves(width, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) bitmap.SetPixel(x, y, halves.GetPixel(x, y));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setOutputFileName(dir.filePath("out.pdf"));
    QVERIFY(PrintBitmap(printer, bitmap));
    QCOMPARE(printer.docName(), QString("Lumeno Desktop"));
    QCOMPARE(printer.pageLayout().orientation() == QPageLayout::Landscape, width > height);
    CheckPrintedPdf(dir.filePath("out.pdf"), width, height);
  }

  void nothingToPrintWithoutPicture() {
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    QVERIFY(form->PrintImage1->isEnabled());
    QVERIFY(!OpensModal([&] { QTest::keyClick(form.get(), Qt::Key_P, Qt::ControlModifier); }));
    QVERIFY(!OpensModal([&] { form->PrintImage1->trigger(); }));
    QTemporaryFile file;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("none.pdf"));
    QVERIFY(!PrintBitmap(printer, TDisplayBitmap()));
    QVERIFY(!QFileInfo::exists(dir.filePath("none.pdf")));
  }

  // Ctrl+P opens the print dialog; cancelling it prints nothing and leaves
  // the picture; choosing a PDF file in it prints the picture there.
  void printDialogToPdfFile() {
    REQUIRE_TOOL("pdftoppm");
    REQUIRE_TOOL("pdfinfo");
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    form->ShowBuffer(Halves(300, 120), "/x/a.png", "PNG");
    const TDisplayBitmap shown = form->ImgView321->Bitmap();

    bool sawDialog = false;
    OnNextModal([&](QWidget* modal) {
      sawDialog = qobject_cast<QPrintDialog*>(modal) != nullptr;
      modal->close();
    });
    QTest::keyClick(form.get(), Qt::Key_P, Qt::ControlModifier);
    QVERIFY(Settle(*form));
    QVERIFY(sawDialog);
    QCOMPARE(form->ImgView321->Bitmap().Bits, shown.Bits);

    const QString pdf = dir.filePath("dialog.pdf");
    QString problem = "no dialog";
    OnNextModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<QPrintDialog*>(modal);
      if (!dialog) return modal->close(), void();
      // The dialog's own printer choice: a PDF file of A4 paper.
      auto* name = dialog->findChild<QLineEdit*>("filename");
      if (!name) return problem = "no file name field", dialog->reject();
      dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
      dialog->printer()->setPageSize(QPageSize(QPageSize::A4));
      name->setText(pdf);
      problem.clear();
      dialog->accept();
    });
    form->PrintImage1->trigger();
    QVERIFY(Settle(*form));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(QFileInfo::exists(pdf));
    CheckPrintedPdf(pdf, 300, 120);
  }
};

LUMENO_GUI_TEST_MAIN(PrintTest)
#include "PrintTest.moc"
