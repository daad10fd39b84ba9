// Scanning: scans through SANE's test backend compared pixel by pixel with
// what scanimage gets from the same device, cancelling, and the program
// without the scanner library.
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

#include <dlfcn.h>

#include "ModalTestSupport.h"
#include "ViewerTestSupport.h"
#include "app/ImageView.h"
#include "app/ScanImage.h"
#include "app/Widgets.h"

using namespace lumeno;
using namespace lumeno::test;

namespace {

bool SaneAvailable() {
  void* handle = dlopen("libsane.so.1", RTLD_NOW | RTLD_LOCAL);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

#define REQUIRE_SANE()                                                                         \
  if (!SaneAvailable() || QStandardPaths::findExecutable("scanimage").isEmpty()) {             \
    if (!qEnvironmentVariableIsEmpty("CI")) QFAIL("libsane1 and sane-utils are required when CI is set"); \
    QSKIP("libsane1 or scanimage is not installed");                                           \
  }

// A private SANE configuration with only the test backend, set up with the
// given lines of test.conf. The library reads where its configuration is
// once per process, so every scan of the tests uses one folder, whose
// test.conf each case rewrites.
struct TSaneConfig {
  static QTemporaryDir& Folder() {
    static QTemporaryDir folder;
    return folder;
  }
  QTemporaryDir& Dir = Folder();
  explicit TSaneConfig(const QStringList& options) {
    WriteBytes(Dir.filePath("dll.conf"), "test\n");
    QByteArray conf = "number_of_devices 1\nresolution 75.0\n";
    for (const QString& line : options) conf += line.toUtf8() + "\n";
    WriteBytes(Dir.filePath("test.conf"), conf);
    qputenv("SANE_CONFIG_DIR", Dir.path().toLocal8Bit());
  }
  // The same device scanned by scanimage, as a PNM file, reduced to 8 bits
  // a sample by ImageMagick when it has 16.
  // scanimage itself now and then never ends a three-pass scan of the test
  // backend (seen about once in fifteen runs, in a shell too); a scan takes
  // milliseconds, so a stalled one is ended and tried again.
  QImage Scanimage() const {
    bool scanned = false;
    for (int attempt = 0; attempt < 4 && !scanned; ++attempt) {
      QProcess process;
      process.setStandardOutputFile(Dir.filePath("scan.pnm"));
      process.start("scanimage", {"-d", "test", "--format=pnm"});
      scanned = process.waitForFinished(15000) && process.exitCode() == 0;
      if (process.state() != QProcess::NotRunning) process.kill(), process.waitForFinished();
    }
    if (!scanned) return {};
    QImage image(Dir.filePath("scan.pnm"));
    if (image.isNull() || image.depth() > 32) {
      QProcess::execute("convert", {Dir.filePath("scan.pnm"), "-depth", "8", Dir.filePath("scan.png")});
      image = QImage(Dir.filePath("scan.png"));
    }
    return image.convertToFormat(QImage::Format_RGB32);
  }
};

// Answers the device choice with its first device; count gets the number
// of devices listed.
void PickFirstDevice(int* count = nullptr) {
  OnNextModal([count](QWidget* modal) {
    auto* list = modal->findChild<QListWidget*>("ScanSourceList");
    if (count) *count = list ? list->count() : -1;
    if (modal->objectName() == "ScanSourceDialog" && list && list->count() > 0)
      static_cast<QDialog*>(modal)->accept();
    else
      modal->close();
  });
}

// Runs act once the modal window of the given object name is open (within
// about 20 s).
void WhenModalNamed(const QString& name, std::function<void(QWidget*)> act, int triesLeft = 1000) {
  QTimer::singleShot(20, qApp, [name, act = std::move(act), triesLeft]() mutable {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->objectName() == name) act(modal);
    else if (triesLeft > 0) WhenModalNamed(name, std::move(act), triesLeft - 1);
  });
}

// Cancelling a scan in the middle stops the backend's reader thread; with
// SANE's test backend a later scan in the same process may then wait
// forever inside the library. Tests that cancel run in a process of their
// own: this program again, with only that test function.
// SANE's test backend itself now and then stalls a scan for good (scanimage
// does too, about once in fifteen scans): a program that runs out of time is
// run once more; one that fails fails.
bool RunAlone(const char* function, QString* output) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LUMENO_SCAN_TEST_ALONE", "1");
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QCoreApplication::applicationFilePath(), {function});
    const bool finished = process.waitForFinished(60000);
    if (!finished) process.kill(), process.waitForFinished();
    *output = QString::fromLocal8Bit(process.readAll());
    if (finished) return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  }
  return false;
}
#define RUN_ALONE()                                                              \
  if (qEnvironmentVariableIsEmpty("LUMENO_SCAN_TEST_ALONE")) {                   \
    QString output;                                                              \
    QVERIFY2(RunAlone(QTest::currentTestFunction(), &output), qPrintable(output)); \
    return;                                                                      \
  }

// What scanning must not change: the picture, the Save button, the status
// bar and the current file.
struct TState {
  PixelVector Bits;
  bool SaveEnabled;
  QString Size, Format, File;
  explicit TState(const TForm1& f)
      : Bits(f.ImgView321->Bitmap().Bits), SaveEnabled(f.Image4->isEnabled()),
        Size(f.Label4->text()), Format(f.Label5->text()), File(f.CurrentFile) {}
  bool operator==(const TState&) const = default;
};

}  // namespace

class ScanTest : public QObject {
  Q_OBJECT

 private:
  QStringList FErrors;  // errors that ended a command

 private slots:
  void initTestCase() {
    TApplication::ReportError = [this](const QString& text) { FErrors << text; };
  }
  void init() { FErrors.clear(); }
  void cleanup() { QVERIFY2(FErrors.isEmpty(), qPrintable(FErrors.join("; "))); }

  void scansThroughTheTestBackend_data() {
    QTest::addColumn<QStringList>("options");
    QTest::newRow("colour") << QStringList{"mode Color", "depth 8", "test-picture \"Color pattern\""};
    QTest::newRow("gray") << QStringList{"mode Gray", "depth 8", "test-picture \"Color pattern\""};
    QTest::newRow("line art") << QStringList{"mode Gray", "depth 1", "test-picture \"Color pattern\""};
    QTest::newRow("colour 16 bit") << QStringList{"mode Color", "depth 16", "test-picture \"Color pattern\""};
    QTest::newRow("three frames") << QStringList{"mode Color", "depth 8", "three-pass true",
                                                 "three-pass-order GBR", "test-picture \"Color pattern\""};
    QTest::newRow("padded rows") << QStringList{"mode Color", "depth 8", "ppl-loss 7",
                                                "test-picture \"Color pattern\""};
    QTest::newRow("hand scanner") << QStringList{"mode Gray", "depth 8", "hand-scanner true",
                                                 "test-picture \"Color pattern\""};
    QTest::newRow("small reads") << QStringList{"mode Color", "depth 8", "read-limit true", "read-limit-size 1000",
                                                "test-picture \"Color pattern\""};
  }
  void scansThroughTheTestBackend() {
    REQUIRE_SANE();
    QFETCH(QStringList, options);
    // scanimage writes the padding at the end of each row into its file:
    // padded rows are compared with the scan without padding, cut to width.
    const int loss = options.contains("ppl-loss 7") ? 7 : 0;
    QStringList scanimageOptions = options;
    scanimageOptions.removeAll("ppl-loss 7");
    QImage expected = TSaneConfig(scanimageOptions).Scanimage();
    QVERIFY(!expected.isNull());
    expected = expected.copy(0, 0, expected.width() - loss, expected.height());
    TSaneConfig config(options);

    QTemporaryDir dir;
    auto form = ShownForm(dir);
    form->OpenImage(WritePng(dir.filePath("a.png"), 5, 4), true);
    const TState before(*form);
    int listed = 0;
    PickFirstDevice(&listed);
    form->ScanImage1->trigger();
    QVERIFY(Settle(*form));
    QCOMPARE(listed, 1);

    const TDisplayBitmap& shown = form->ImgView321->Bitmap();
    QCOMPARE(QSize(shown.Width, shown.Height), expected.size());
    for (int y = 0; y < shown.Height; ++y)
      for (int x = 0; x < shown.Width; ++x)
        if (shown.Pixel(x, y) != expected.pixel(x, y))
          QFAIL(qPrintable(QString("pixel %1,%2: %3, scanimage %4").arg(x).arg(y)
                               .arg(shown.Pixel(x, y), 8, 16).arg(expected.pixel(x, y), 8, 16)));
    // The colour pattern is colour in colour modes, and gray otherwise.
    const bool colour = options.contains("mode Color");
    bool anyColour = false;
    for (uint32_t p : shown.Bits) anyColour = anyColour || qRed(p) != qGreen(p) || qGreen(p) != qBlue(p);
    QCOMPARE(anyColour, colour);

    // The status bar and the current file stay; Save is on.
    QVERIFY(form->Image4->isEnabled());
    QCOMPARE(form->Label4->text(), before.Size);
    QCOMPARE(form->Label5->text(), before.Format);
    QCOMPARE(form->CurrentFile, before.File);
  }

  void cancelledScansChangeNothing() {
    REQUIRE_SANE();
    RUN_ALONE();
    // Slow: about ten seconds for the whole page.
    TSaneConfig config({"mode Color", "depth 8", "resolution 300", "read-delay true",
                        "read-delay-duration 200000"});
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    form->OpenImage(WritePng(dir.filePath("a.png"), 5, 4), true);
    const TState before(*form);

    // Cancel in the device choice.
    OnNextModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    form->ScanImage1->trigger();
    QVERIFY(Settle(*form));
    QVERIFY(TState(*form) == before);

    // Cancel while scanning: the window keeps working meanwhile.
    PickFirstDevice();
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    bool sawProgress = false;
    WhenModalNamed("ScanProgressDialog", [&](QWidget* modal) {
      sawProgress = true;
      QTimer::singleShot(400, modal, [modal] {
        if (auto* cancel = modal->findChild<QPushButton*>("ScanCancelButton")) cancel->click();
      });
    });
    QElapsedTimer clock;
    clock.start();
    form->ScanImage1->trigger();
    QVERIFY(Settle(*form));
    QVERIFY(sawProgress);
    QVERIFY(ticks > 10);
    QVERIFY(clock.elapsed() < 5000);  // stopped, not scanned to the end
    QVERIFY(TState(*form) == before);
  }

  // A scanner's failure ends the command with the library's own text and
  // leaves the shown picture.
  void scannerFailureIsReported() {
    REQUIRE_SANE();
    RUN_ALONE();
    TSaneConfig config({"mode Color", "depth 8", "read-status-code \"SANE_STATUS_JAMMED\""});
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    form->OpenImage(WritePng(dir.filePath("a.png"), 5, 4), true);
    const TState before(*form);
    PickFirstDevice();
    // Called directly, the command's error reaches the caller instead of
    // the application's error report.
    try {
      form->ScanImage1->trigger();
      QVERIFY(Settle(*form));
    } catch (const std::exception& error) {
      FErrors << error.what();
    }
    QCOMPARE(FErrors, QStringList({"Document feeder jammed"}));
    FErrors.clear();
    QVERIFY(TState(*form) == before);
  }

  void withoutTheLibraryTheWarningAlone() {
    const std::string old = SaneLibraryName;
    SaneLibraryName = "libsane-not-installed.so.1";
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    form->OpenImage(WritePng(dir.filePath("a.png"), 5, 4), true);
    const TState before(*form);
    auto box = AnswerNextBox(QMessageBox::Ok);
    form->ScanImage1->trigger();
    QVERIFY(Settle(*form));
    SaneLibraryName = old;
    QVERIFY(box->Shown);
    QCOMPARE(box->Text, QString(SaneMissingText));
    QCOMPARE(box->Icon, QMessageBox::Warning);
    QCOMPARE(box->Buttons, QList<QMessageBox::StandardButton>({QMessageBox::Ok}));
    QVERIFY(TState(*form) == before);
    // Nothing else opened after the box.
    QVERIFY(!QApplication::activeModalWidget());
  }
};

LUMENO_GUI_TEST_MAIN(ScanTest)
#include "ScanTest.moc"
