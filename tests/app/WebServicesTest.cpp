// The online commands against a small HTTP server on 127.0.0.1 that the test
// starts: update check, website screenshot, video thumbnail, screen-saver
// files; the desktop screenshot and the About panel.
#include <QBuffer>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QUrlQuery>

#include <algorithm>

#include "ModalTestSupport.h"
#include "ViewerTestSupport.h"
#include "app/AboutPanel.h"
#include "app/ImageView.h"
#include "app/ScreenSaver.h"
#include "app/WebServices.h"
#include "app/Widgets.h"

using namespace lumeno;
using namespace lumeno::test;

namespace {

// The server: a request for /a/b.c is answered with the file a_b.c of its
// folder (404 when there is none). a_b.c.stall makes it accept the request
// and send nothing; a_b.c.nolength sends the file without announcing its
// length. Every request is logged as a JSON line: method, path, body.
const char* ServerScript = R"PY(
import http.server, json, os, sys, time
folder = sys.argv[1]
class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass
    def answer(self, method):
        length = int(self.headers.get('Content-Length') or 0)
        body = self.rfile.read(length).decode('latin-1') if length else ''
        with open(os.path.join(folder, 'requests.log'), 'a') as log:
            log.write(json.dumps({'method': method, 'path': self.path, 'body': body}) + '\n')
        name = os.path.join(folder, self.path.split('?')[0].lstrip('/').replace('/', '_'))
        if os.path.exists(name + '.stall'):
            time.sleep(60)
            return
        if not os.path.isfile(name):
            self.send_error(404)
            return
        with open(name, 'rb') as f:
            data = f.read()
        self.send_response(200)
        self.send_header('Content-Type', 'application/octet-stream')
        if not os.path.exists(name + '.nolength'):
            self.send_header('Content-Length', str(len(data)))
        self.end_headers()
        self.wfile.write(data)
    def do_GET(self):
        self.answer('GET')
    def do_POST(self):
        self.answer('POST')
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";

// One logged request, as the script wrote it to its JSON line.
struct TRequest {
  QString Method;
  // Path holds the query too and keeps its percent-encoding, so tests can compare exactly what
  // went over the wire.
  QString Path;
  // Empty when the request announced no content length, as the script then reads no body.
  QString Body;
};

// Runs the script as a child process and talks to it through files alone. Serve and Stall put
// files into the www folder, the script looks there anew for each request, and Requests reads back
// the log it appends to. Dir is declared before Process, so the folder is removed last, after the
// process object is gone.
class TWebServer {
 public:
  QTemporaryDir Dir;
  QProcess Process;
  // Stays 0 until the script has printed its port, and 0 is what Running takes as not started.
  int Port = 0;

  // Starts the script and reads the port from its first output line. The script binds port 0, so
  // the system picks a free one and parallel test runs do not collide. It is stored beside www,
  // not in it, so that Reset does not delete it.
  TWebServer() {
    const QString script = Dir.filePath("server.py");
    WriteBytes(script, ServerScript);
    // Made before the process starts, so Reset and Serve have a folder to work on even when
    // python3 cannot be started.
    QDir(Dir.path()).mkpath("www");
    Process.start("python3", {script, Dir.filePath("www")});
    // Leaving here keeps Port at 0, which REQUIRE_SERVER turns into a skip or a failure.
    if (!Process.waitForStarted(5000)) return;
    QElapsedTimer waited;
    // Waits for a whole line, not just some bytes, for about 10 seconds at most and in slices of
    // 200 ms.
    waited.start();
    while (!Process.canReadLine() && waited.elapsed() < 10000) Process.waitForReadyRead(200);
    // After a time-out the line is empty and toInt gives 0, so a silent interpreter counts as not
    // running.
    Port = Process.readLine().trimmed().toInt();
  }
  // The script serves forever and has to be killed. The wait lets the process end before its
  // folder is removed.
  ~TWebServer() {
    Process.kill();
    Process.waitForFinished(3000);
  }
  bool Running() const { return Port > 0; }
  // Forgets the answers and the requests of the test before.
  void Reset() {
    // The log lies in the same folder as the answers and the marker files, so one sweep clears
    // them all. The script opens the log for each request and so creates it again when needed.
    QDir www(Dir.filePath("www"));
    for (const QString& name : www.entryList(QDir::Files)) www.remove(name);
  }
  // Has no slash at the end, so paths that begin with one can be appended directly.
  QString Base() const { return "http://127.0.0.1:" + QString::number(Port); }
  // Answers requests for path with bytes.
  void Serve(const QString& path, const QByteArray& bytes, bool announceLength = true) {
    // Must give the same name as the script does: /blog/viewer_update.php becomes
    // blog_viewer_update.php. The path is passed without a query, since the script cuts the query
    // off before it looks for the file.
    const QString name = Dir.filePath("www/" + path.mid(1).replace('/', '_'));
    WriteBytes(name, bytes);
    // The marker lasts until Reset, so serving the same path again with announceLength true does
    // not take it away.
    if (!announceLength) WriteBytes(name + ".nolength", "");
  }
  // The marker alone is enough, because the script looks for it before it looks for an answer
  // file. The request is still logged, then held for 60 seconds.
  void Stall(const QString& path) {
    WriteBytes(Dir.filePath("www/" + path.mid(1).replace('/', '_') + ".stall"), "");
  }
  // Parses the log into requests, in the order they were logged.
  QList<TRequest> Requests() const {
    QFile log(Dir.filePath("www/requests.log"));
    QList<TRequest> requests;
    // Without any request there is no log file, and the empty list is what the tests for commands
    // that send nothing rely on.
    if (!log.open(QIODevice::ReadOnly)) return requests;
    for (const QByteArray& line : log.readAll().split('\n')) {
      // The log ends with a line feed, so the split leaves an empty last piece.
      if (line.isEmpty()) continue;
      const QJsonObject o = QJsonDocument::fromJson(line).object();
      requests << TRequest{o["method"].toString(), o["path"].toString(), o["body"].toString()};
    }
    return requests;
  }
};

// A macro and not a function, because QFAIL and QSKIP return from the function they stand in. It
// therefore belongs directly in the body of a test, before the server is used. With CI set, a
// missing interpreter fails the test instead of skipping it.
#define REQUIRE_SERVER(server)                                                            \
  if (!(server).Running()) {                                                            \
    if (qEnvironmentVariableIsSet("CI")) QFAIL("python3 is not available (required when CI is set)"); \
    QSKIP("python3 is not available");                                                    \
  }

// Writes the web settings into the settings file of a window made in dir.
void WriteWebSettings(const QTemporaryDir& dir, const QString& base, int timeoutMs = 0,
                      const QString& digest = QString()) {
  // The same file name as ShownForm hands to the window, so both must be given the same folder.
  QSettings ini(dir.filePath("LumenoD.ini"), QSettings::IniFormat);
  ini.setValue(SiteAddressKey, base);
  // One server can play both services because their paths differ: /blog/ for the site, /lumeno/
  // for the page screenshots.
  ini.setValue(ScreenshotServiceKey, base);
  // A time-out of 0 or an empty digest writes no key at all, so the program sees an unset value
  // and not a zero or an empty one.
  if (timeoutMs > 0) ini.setValue(NetTimeoutKey, timeoutMs);
  if (!digest.isEmpty()) ini.setValue(PlayerSha256Key, digest);
  ini.sync();
}

// Quality 95 keeps the JPEG loss small, so that two decoders agree closely. PNG stays lossless at
// any quality.
QByteArray Encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format, 95);
  return bytes;
}

// A blue field whose top left quarter is red. For 64 x 48 the red part spans x 0 to 31 and y 0 to
// 23. A mirrored or turned picture, or one with red and blue swapped, does not match it.
QImage Pattern(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(0x20, 0x90, 0xD0));
  for (int y = 0; y < height / 2; ++y)
    for (int x = 0; x < width / 2; ++x) image.setPixel(x, y, qRgb(0xE0, 0x40, 0x30));
  return image;
}

// Compares the shown picture with image, each channel within tolerance.
bool ShowsImage(const TForm1& form, const QImage& image, int tolerance) {
  const TDisplayBitmap& shown = form.ImgView321->Bitmap();
  // The sizes are compared first, so the loop below reads no pixel outside the shown picture.
  if (shown.Width != image.width() || shown.Height != image.height()) return false;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      // Alpha is left out of the comparison. A tolerance of 0 asks for equal colours, 2 lets 0x90
      // pass as 0x8E to 0x92.
      const QRgb a = shown.Pixel(x, y), b = image.pixel(x, y);
      if (std::abs(qRed(a) - qRed(b)) > tolerance || std::abs(qGreen(a) - qGreen(b)) > tolerance ||
          std::abs(qBlue(a) - qBlue(b)) > tolerance)
        return false;
    }
  return true;
}

// Error reports and browser calls, recorded for one test.
struct TRecorder {
  // Texts passed to ReportError, oldest first. Message boxes do not land here; AnswerNextBox and
  // OpensModal watch for those.
  QStringList Reports;
  QList<QUrl> Opened;
  TRecorder() {
    // Both hooks are global and capture this, so only one recorder may live at a time. Declared
    // before the window, it is destroyed after it and also catches what the window reports while
    // closing.
    TApplication::ReportError = [this](const QString& text) { Reports << text; };
    OpenInBrowser = [this](const QUrl& url) {
      Opened << url;
      // Tells the caller that a browser was opened, so the command takes its normal course.
      return true;
    };
  }
  ~TRecorder() {
    TApplication::ReportError = &TApplication::ShowErrorBox;
    // Goes back to the refusing hook that initTestCase sets, not to a real browser, so that later
    // tests stay without one as well.
    OpenInBrowser = [](const QUrl&) { return false; };
  }
};

// A port on 127.0.0.1 where nothing listens.
int ClosedPort() {
  // Binding port 0 makes the system choose a free port. Once the probe is closed, a connection
  // there is refused at once, so the failure does not have to wait for a time-out.
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const int port = probe.serverPort();
  probe.close();
  return port;
}

// The picture shown before a command, which a failing command keeps.
TQBitmap Before() { return Buffer(7, 5, 0xFF112233); }

}  // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot it is named after. The tests share the server process and the
// global hooks. Init empties the server's folder before every test and every row, and a TRecorder
// puts its hooks back when it goes out of scope.
class WebServicesTest : public QObject {
  Q_OBJECT

  // One server for all tests: starting the interpreter takes a while.
  std::unique_ptr<TWebServer> Server;

 private slots:
  void initTestCase() {
    // No test opens a browser.
    OpenInBrowser = [](const QUrl&) { return false; };
    // A failed start is not reported here. Each test that needs the server asks with
    // REQUIRE_SERVER, so the others still run.
    Server = std::make_unique<TWebServer>();
  }

  // Also runs between the rows of one test, so the request counts start from zero for each row.
  void init() { Server->Reset(); }

  void cleanupTestCase() { Server.reset(); }

  void theMenuItemsAreEnabled() {
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    for (QAction* item : {form->DesktopScreenshot1, form->WebsiteScreenshot1,
                          form->YoutubeScreenshot1, form->CreateScreenSaver1, form->Website1,
                          form->About1})
      QVERIFY2(item->isEnabled(), qPrintable(item->objectName()));
  }

  void theAddressesComeFromTheSettings() {
    QTemporaryDir dir;
    // Without settings: https defaults.
    TWebSettings defaults = LoadWebSettings(dir.filePath("none.ini"));
    // Only the scheme is checked, so the default hosts can change without touching this test.
    QVERIFY(defaults.SiteAddress.startsWith("https://"));
    QVERIFY(defaults.ScreenshotService.startsWith("https://"));
    QCOMPARE(defaults.TimeoutMs, 15000);
    QVERIFY(defaults.PlayerSha256.isEmpty());

    // The address ends in a slash on purpose: the addresses below must not contain a double one.
    WriteWebSettings(dir, "https://site.test/", 0);
    const TWebSettings settings = LoadWebSettings(dir.filePath("LumenoD.ini"));
    QCOMPARE(UpdateCheckAddress(settings, "2.2").toEncoded(),
             QByteArray("https://site.test/blog/viewer_update.php?v=2.2"));
    QCOMPARE(MakersPageAddress(settings).toEncoded(), QByteArray("https://site.test/blog/viewer"));
    QCOMPARE(PlayerAddress(settings).toEncoded(),
             QByteArray("https://site.test/blog/Glimmerex.exe"));
    QCOMPARE(ScreenshotServiceAddress(settings).toEncoded(),
             QByteArray("https://site.test/lumeno/index.php"));
    // The video address is percent-encoded whole, its own query included.
    QCOMPARE(ThumbnailLookupAddress(settings, "https://v.test/watch?v=a+b&t=1 s").toEncoded(),
             QByteArray("https://site.test/blog/youtube_thumb.php?url="
                        "https%3A%2F%2Fv.test%2Fwatch%3Fv%3Da%2Bb%26t%3D1%20s"));
    // The plus sign has to become %2B, since a form decoder reads a bare + as a space. The & must
    // be encoded too, or it would begin a second field.
    QCOMPARE(ScreenshotForm("http://p.test/?q=a+b&c"),
             QByteArray("url=http%3A%2F%2Fp.test%2F%3Fq%3Da%2Bb%26c"));
  }

  void theUpdateCheckHasThreeOutcomes_data() {
    QTest::addColumn<QByteArray>("answer");
    // When false, no file is served and the script answers 404.
    QTest::addColumn<bool>("served");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("icon");
    const QString upToDate = "Your version is up-to-date";
    const QString newer = "New version is available. Do you want to download?";
    const QString noAnswer = "Could not connect to the server";
    QTest::newRow("UpToDate") << QByteArray("UpToDate") << true << upToDate
                              << int(QMessageBox::Information);
    // Line ends around the word are ignored, as a script or an editor on the server easily adds
    // one.
    QTest::newRow("UpToDate and CR LF") << QByteArray("UpToDate\r\n") << true << upToDate
                                        << int(QMessageBox::Information);
    QTest::newRow("UpToDate and LF") << QByteArray("UpToDate\n") << true << upToDate
                                     << int(QMessageBox::Information);
    QTest::newRow("another text") << QByteArray("2.3\n") << true << newer
                                  << int(QMessageBox::Question);
    // The comparison respects case: any text other than the exact word counts as a newer version.
    QTest::newRow("other case") << QByteArray("uptodate") << true << newer
                                << int(QMessageBox::Question);
    QTest::newRow("empty answer") << QByteArray() << true << noAnswer
                                  << int(QMessageBox::Critical);
    // The answer is trimmed before it is tested for emptiness, so this counts as no answer and not
    // as a newer version.
    QTest::newRow("white space only") << QByteArray(" \r\n") << true << noAnswer
                                      << int(QMessageBox::Critical);
    QTest::newRow("not found") << QByteArray() << false << noAnswer
                               << int(QMessageBox::Critical);
  }

  void theUpdateCheckHasThreeOutcomes() {
    QFETCH(QByteArray, answer);
    QFETCH(bool, served);
    QFETCH(QString, text);
    QFETCH(int, icon);
    TWebServer& server = *Server;
    REQUIRE_SERVER(server);
    TRecorder recorder;
    QTemporaryDir dir;
    WriteWebSettings(dir, server.Base());
    if (served) server.Serve("/blog/viewer_update.php", answer);
    auto form = ShownForm(dir);
    // The update button sits on the About panel, so that is opened first.
    form->About1Click();
    // Set up before the click, because the box is shown and answered while the click is still
    // being handled.
    auto seen = AnswerNextBox(QMessageBox::Yes);
    form->Panel8->clicked();
    QVERIFY(seen->Shown);
    QCOMPARE(seen->Text, text);
    QCOMPARE(int(seen->Icon), icon);
    // Exactly one request: the check neither repeats itself nor fetches the page it offers.
    QCOMPARE(server.Requests().size(), 1);
    QCOMPARE(server.Requests()[0].Path, QString("/blog/viewer_update.php?v=2.2"));
    // Yes to a newer version opens the maker's page.
    if (icon == QMessageBox::Question) {
      // Only the question offers a choice. The other two outcomes have a lone OK button and must
      // leave the browser alone.
      QCOMPARE(seen->Buttons.size(), 2);
      QCOMPARE(recorder.Opened, QList<QUrl>{QUrl(server.Base() + "/blog/viewer")});
    } else {
      QVERIFY(recorder.Opened.isEmpty());
      QCOMPARE(seen->Buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
    }
    QVERIFY(recorder.Reports.isEmpty());
  }

  void theUpdateCheckWithoutServerCannotConnect() {
    TRecorder recorder;
    QTemporaryDir dir;
    // No REQUIRE_SERVER here, as the test wants a port without a server and so runs without
    // python3 too.
    WriteWebSettings(dir, "http://127.0.0.1:" + QString::number(ClosedPort()));
    auto form = ShownForm(dir);
    form->About1Click();
    auto seen = AnswerNextBox(QMessageBox::Ok);
    form->Panel8Click();
    QCOMPARE(seen->Text, QString("Could not connect to the server"));
    // The update check tells of a lost connection in its own box. The screenshot commands send
    // theirs to ReportError instead.
    QVERIFY(recorder.Reports.isEmpty());
  }

  void aStalledServerEndsAtTheTimeOutWhileTheWindowWorks() {
    TWebServer& server = *Server;
    REQUIRE_SERVER(server);
    TRecorder recorder;
    QTemporaryDir dir;
    // Short enough to keep the test quick, yet far below the 60 seconds for which the script holds
    // the request.
    WriteWebSettings(dir, server.Base(), 700);
    server.Stall("/blog/viewer_update.php");
    auto form = ShownForm(dir);
    form->About1Click();
    // A 20 ms timer can fire about 35 times in 700 ms. Asking for 10 leaves room for a slow
    // machine, while a command that blocked the event loop would give almost none.
    int ticks = 0;
    QTimer ui;
    QObject::connect(&ui, &QTimer::timeout, [&] { ++ticks; });
    ui.start(20);
    auto seen = AnswerNextBox(QMessageBox::Ok);
    QElapsedTimer clock;
    clock.start();
    form->Panel8Click();
    // The lower bound of 600 allows for an imprecise timer. The upper one of 30000 is half the
    // time the script sleeps, so an answer from the server cannot be mistaken for the time-out.
    const qint64 took = clock.elapsed();
    QCOMPARE(seen->Text, QString("Could not connect to the server"));
    // The request waited for its time-out, not for the server (a minute).
    QVERIFY2(took >= 600 && took < 30000, qPrintable(QString::number(took)));
    // The window's timers ran all the while.
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
  }

  // Destroys the window while one of its own commands is still on the stack, waiting in an event
  // loop. The command has to notice this and return without a box and without a report.
  void closingTheWindowWhileARequestWaitsIsSafe() {
    TWebServer& server = *Server;
    REQUIRE_SERVER(server);
    TRecorder recorder;
    QTemporaryDir dir;
    // Longer than the 15 seconds allowed below, so a command that merely ran into its time-out
    // would fail the test.
    WriteWebSettings(dir, server.Base(), 20000);
    server.Stall("/blog/viewer_update.php");
    server.Stall("/lumeno/index.php");
    // Round 0 runs the update check, round 1 the website screenshot, each with a new window.
    for (int command = 0; command < 2; ++command) {
      std::unique_ptr<TForm1> form = ShownForm(dir);
      form->About1Click();
      // Fires inside the event loop that the command runs while it waits. The 300 ms give the
      // request time to get under way.
      QTimer::singleShot(300, [&] { form.reset(); });
      QElapsedTimer clock;
      clock.start();
      bool boxShown = OpensModal([&] {
        if (command == 0) form->Panel8Click();
        else form->WebsiteScreenshot("http://page.test/");
      });
      QVERIFY(!form);
      QVERIFY(!boxShown);
      QVERIFY(clock.elapsed() < 15000);
    }
    QVERIFY(recorder.Reports.isEmpty());
    // The global mark of a waiting request must be cleared as well, although the window that began
    // it is gone.
    QVERIFY(!WebRequestWaiting());
  }

  void aPageAddressWithoutHttpSendsNothing() {
    TWebServer& server = *Server;
    REQUIRE_SERVER(server);
    TRecorder recorder;
    QTemporaryDir dir;
    WriteWebSettings(dir, server.Base());
    auto form = ShownForm(dir);
    // Through the input box, as the menu asks.
    QString title, label;
    std::shared_ptr<TBoxSeen> seen;
    // The handler has to be in place before the command is triggered, as the input box holds up
    // the code that opened it.
    OnNextModal([&](QWidget* modal) {
      auto* input = qobject_cast<QInputDialog*>(modal);
      // Any other dialog is closed, so that a wrong one makes the checks fail and does not hang
      // the test.
      if (!input) {
        modal->close();
        return;
      }
      title = input->windowTitle();
      label = input->labelText();
      input->setTextValue("www.example.org");
      // Armed before accept, because accepting the input leads straight to the message box.
      seen = AnswerNextBox(QMessageBox::Ok);
      input->accept();
    });
    form->WebsiteScreenshot1->trigger();
    QVERIFY(Settle(*form));
    QCOMPARE(title, QString("Enter URL to a webpage"));
    QCOMPARE(label, QString("URL"));
    // The pointer is null if the input box never came, so it is tested before it is used.
    QVERIFY(seen && seen->Shown);
    QCOMPARE(seen->Text, QString("Unsupported protocol. Supported are https:// and http://"));
    // The video command says the same and sends nothing either.
    seen = AnswerNextBox(QMessageBox::Ok);
    // Calls the command directly, past the input box. This address lacks a scheme too.
    form->YoutubeScreenshot("youtu.be/abc");
    QCOMPARE(seen->Text, QString("Unsupported protocol. Supported are https:// and http://"));
    QVERIFY(server.Requests().isEmpty());
    // Cancel stops without a word: a box that came would be closed and seen.
    QObject watch;
    bool boxShown = false;
    OnNextModal([&](QWidget* modal) {
      if (auto* input = qobject_cast<QInputDialog*>(modal)) title = input->windowTitle();
      // The watch for a second dialog is set before this one closes, or a box that follows at once
      // could be missed.
      OnNextModal([&](QWidget* next) {
        boxShown = true;
        next->close();
      }, 25, &watch);
      modal->close();
    });
    form->YoutubeScreenshot1->trigger();
    QVERIFY(Settle(*form));
    // Gives a late box time to appear; without the pause the check below would prove little.
    QTest::qWait(600);
    QVERIFY(!boxShown);
    QCOMPARE(title, QString("Enter URL to a Youtube video"));
    QVERIFY(server.Requests().isEmpty());
    QVERIFY(recorder.Reports.isEmpty());
  }

  void pictureAnswersBecomeTheShownPicture_data() {
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<bool>("video");
    QTest::newRow("page, PNG") << QByteArray("PNG") << false;
    QTest::newRow("page, JPEG") << QByteArray("JPEG") << false;
    QTest::newRow("video, JPEG") << QByteArray("JPEG") << true;
    QTest::newRow("video, PNG") << QByteArray("PNG") << true;
  }

  void pictureAnswersBecomeTheShownPicture() {
    QFETCH(QByteArray, format);
    QFETCH(bool, video);
    TWebServer& server = *Server;
    REQUIRE_SERVER(server);
    TRecorder recorder;
    QTemporaryDir dir;
    WriteWebSettings(dir, server.Base());
    const QImage picture = Pattern(64, 48);
    const QByteArray bytes = Encoded(picture, format.constData());
    auto form = ShownForm(dir);
    // Gives the window a known picture and file name, so that the checks at the end can tell what
    // the command changed and what it left.
    form->ShowBuffer(Before(), "/pics/before.png", "PNG");
    const QString caption = form->StatusPanel->Caption();
    // Holds a plus, an ampersand and a space, which come out wrong if the address is not encoded
    // exactly once.
    const QString address = "https://v.test/watch?v=a+b&t=1 s";
    if (video) {
      // The video command works in two steps: the first answer is the address of the picture, the
      // second the picture itself. The CR LF at the end must be stripped before the address is
      // used.
      server.Serve("/blog/youtube_thumb.php", (server.Base() + "/thumbs/a.jpg\r\n").toUtf8());
      server.Serve("/thumbs/a.jpg", bytes);
      QVERIFY(!OpensModal([&] { form->YoutubeScreenshot(address); }));
      const QList<TRequest> requests = server.Requests();
      QCOMPARE(requests.size(), 2);
      QCOMPARE(requests[0].Method, QString("GET"));
      QCOMPARE(requests[0].Path,
               QString("/blog/youtube_thumb.php?url="
                       "https%3A%2F%2Fv.test%2Fwatch%3Fv%3Da%2Bb%26t%3D1%20s"));
      QCOMPARE(requests[1].Path, QString("/thumbs/a.jpg"));
    } else {
      server.Serve("/lumeno/index.php", bytes);
      QVERIFY(!OpensModal([&] { form->WebsiteScreenshot(address); }));
      const QList<TRequest> requests = server.Requests();
      QCOMPARE(requests.size(), 1);
      QCOMPARE(requests[0].Method, QString("POST"));
      // One form field, url, holding the address as typed.
      const QUrlQuery fields(requests[0].Body);
      // More than one field would mean that the & of the address was sent unencoded.
      QCOMPARE(fields.queryItems().size(), 1);
      QCOMPARE(fields.queryItemValue("url", QUrl::FullyDecoded), address);
    }
    // The same pixels as another decoder gives (JPEG is lossy).
    QVERIFY(ShowsImage(*form, QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32),
                       format == "PNG" ? 0 : 2));
    QVERIFY(form->Image4->isEnabled());
    // The current file and the status bar still name the file opened last.
    QCOMPARE(form->CurrentFile, QString("/pics/before.png"));
    QCOMPARE(form->StatusPanel->Caption(), caption);
    // Still the size of the 7 x 5 picture, although one of 64 x 48 is now shown: the label goes
    // with the file opened last.
    QCOMPARE(form->Label4->text(), QString("7x5"));
    QVERIFY(recorder.Reports.isEmpty());
  }

  void badAnswersShowEror_data() {
    QTest::addColumn<bool>("video");
    QTest::addColumn<QByteArray>("lookup");
    QTest::addColumn<QByteArray>("picture");
    // How many requests the server must see. A count of 1 in a video row means that the lookup
    // answer was turned down and no picture was asked for.
    QTest::addColumn<int>("requests");
    const QByteArray garbage("<html><body>Service unavailable</body></html>");
    QTest::newRow("page, garbage") << false << QByteArray() << garbage << 1;
    // The signature takes 8 bytes and the header chunk 25, so 40 bytes hold a valid header with
    // the size but no pixel data. Reading the size alone is not enough to accept a picture.
    QTest::newRow("page, truncated PNG")
        << false << QByteArray() << Encoded(Pattern(30, 30), "PNG").left(40) << 1;
    QTest::newRow("video, plain text") << true << QByteArray("no such video\n") << QByteArray() << 1;
    QTest::newRow("video, empty text") << true << QByteArray() << QByteArray() << 1;
    // The text contains http and ends in .jpg, so only a look at the scheme itself can reject it.
    QTest::newRow("video, a file address")
        << true << QByteArray("file:///etc/http.jpg") << QByteArray() << 1;
    // SERVER stands for the base address, whose port is known only once the script runs.
    QTest::newRow("video, garbage picture") << true << QByteArray("SERVER/thumbs/a.jpg") << garbage
                                            << 2;
  }

  void badAnswersShowEror() {
    QFETCH(bool, video);
    QFETCH(QByteArray, lookup);
    QFETCH(QByteArray, picture);
    QFETCH(int, requests);
    TWebServer& server = *Server;
    REQUIRE_SERVER(server);
    TRecorder recorder;
    QTemporaryDir dir;
    WriteWebSettings(dir, server.Base());
    lookup.replace("SERVER", server.Base().toUtf8());
    auto form = ShownForm(dir);
    form->ShowBuffer(Before(), "/pics/before.png", "PNG");
    // A copy, not a reference, so it keeps the old pixels whatever the command does to the view.
    const TDisplayBitmap before = form->ImgView321->Bitmap();
    auto seen = AnswerNextBox(QMessageBox::Ok);
    if (video) {
      server.Serve("/blog/youtube_thumb.php", lookup);
      server.Serve("/thumbs/a.jpg", picture);
      form->YoutubeScreenshot("https://v.test/watch?v=1");
    } else {
      server.Serve("/lumeno/index.php", picture);
      form->WebsiteScreenshot("https://page.test/");
    }
    QCOMPARE(seen->Text, QString("Eror"));
    QCOMPARE(server.Requests().size(), requests);
    // A failed command must leave the shown picture exactly as it was.
    QCOMPARE(form->ImgView321->Bitmap().Bits, before.Bits);
    QVERIFY(recorder.Reports.isEmpty());
  }

  void anAnswerLargerThanTheCapIsRefused_data() {
    QTest::addColumn<bool>("announced");
    QTest::newRow("length announced") << true;
    QTest::newRow("length not announced") << false;
  }

  // Tests both sides of the limit, with and without an announced length. Without one, the size
  // shows only while the data arrives, so a check of the header alone would not do.
  void anAnswerLargerThanTheCapIsRefused() {
    QFETCH(bool, announced);
    TWebServer& server = *Server;
    REQUIRE_SERVER(server);
    TRecorder recorder;
    QTemporaryDir dir;
    WriteWebSettings(dir, server.Base());
    // A PNG that would decode, padded beyond the cap.
    QByteArray big = Encoded(Pattern(40, 40), "PNG");
    // One byte more than the cap. The zeros follow the end of the PNG, where a decoder stops, so
    // only the size can be the reason for a refusal.
    big.append(QByteArray(MaxPictureAnswer + 1 - big.size(), '\0'));
    server.Serve("/lumeno/index.php", big, announced);
    auto form = ShownForm(dir);
    form->ShowBuffer(Before(), "/pics/before.png", "PNG");
    const TDisplayBitmap before = form->ImgView321->Bitmap();
    QVERIFY(!OpensModal([&] { form->WebsiteScreenshot("https://page.test/"); }));
    // Goes to ReportError and not to a box, hence the OpensModal check just before.
    QCOMPARE(recorder.Reports, QStringList{"The answer of the server is too big"});
    QCOMPARE(form->ImgView321->Bitmap().Bits, before.Bits);

    // An answer of exactly the cap is taken.
    recorder.Reports.clear();
    // Drops the extra byte, which makes the answer exactly MaxPictureAnswer long.
    big.chop(1);
    server.Serve("/lumeno/index.php", big, announced);
    QVERIFY(!OpensModal([&] { form->WebsiteScreenshot("https://page.test/"); }));
    QVERIFY(recorder.Reports.isEmpty());
    // The picture from before is 7 wide, so 40 proves that the new one was taken.
    QCOMPARE(form->ImgView321->Bitmap().Width, 40);
  }

  void aNetworkFailureIsReportedAndKeepsThePicture() {
    TRecorder recorder;
    QTemporaryDir dir;
    WriteWebSettings(dir, "http://127.0.0.1:" + QString::number(ClosedPort()));
    auto form = ShownForm(dir);
    form->ShowBuffer(Before(), "/pics/before.png", "PNG");
    const TDisplayBitmap before = form->ImgView321->Bitmap();
    QVERIFY(!OpensModal([&] { form->WebsiteScreenshot("https://page.test/"); }));
    QVERIFY(!OpensModal([&] { form->YoutubeScreenshot("https://v.test/"); }));
    // One report from each command, and neither opened a box.
    QCOMPARE(recorder.Reports.size(), 2);
    QVERIFY(!recorder.Reports[0].isEmpty());
    QCOMPARE(form->ImgView321->Bitmap().Bits, before.Bits);
  }

  void theScreenSaverFileIsPlayerPictureAndLength() {
    TWebServer& server = *Server;
    REQUIRE_SERVER(server);
    TRecorder recorder;
    QTemporaryDir dir;
    QByteArray player("MZ");
    // Fills the player up to 1000 bytes with changing values, so lost, shifted or converted bytes
    // show up in the comparison.
    for (int i = 0; i < 998; ++i) player.append(char(i * 7));
    // In upper case on purpose: toHex gives lower case, and the setting must be accepted in
    // either.
    const QString digest =
        QCryptographicHash::hash(player, QCryptographicHash::Sha256).toHex().toUpper();
    WriteWebSettings(dir, server.Base(), 0, digest);
    server.Serve("/blog/Glimmerex.exe", player);
    auto form = ShownForm(dir);
    // Red grows by 20 with each column and green by 20 with each row, up to 180. Every pixel is
    // different, so swapped axes or rows would be found.
    TQBitmap picture(10, 10);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) picture.SetPixel(x, y, 0xFF000000u | uint32_t(x * 20) << 16 | uint32_t(y * 20) << 8 | 0x40);
    form->ShowBuffer(picture, "/pics/p.png", "PNG");

    QStringList filters;
    QString suffix;
    OnNextModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      if (!dialog) {
        modal->close();
        return;
      }
      filters = dialog->nameFilters();
      suffix = dialog->defaultSuffix();
      // Finds the name field inside Qt's own file dialog. The name is typed without a suffix, and
      // the file read below is saver.scr, so the default suffix must have been added.
      dialog->findChild<QLineEdit*>("fileNameEdit")->setText(dir.filePath("saver"));
      // Called through the meta-object because accept is protected in QFileDialog.
      QMetaObject::invokeMethod(dialog, "accept");
    });
    form->CreateScreenSaver1->trigger();
    QVERIFY(Settle(*form));
    QCOMPARE(filters, QStringList{"Screen Saver (*.scr)"});
    QCOMPARE(suffix, QString("scr"));
    QVERIFY(recorder.Reports.isEmpty());

    QFile file(dir.filePath("saver.scr"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The parts are the player, the picture and a length of 4 bytes: 1000 + 454 + 4 = 1458. The
    // picture is 54 bytes of headers and 10 * 10 * 4 = 400 bytes of pixels.
    QCOMPARE(bytes.size(), player.size() + 454 + 4);
    QCOMPARE(bytes.left(player.size()), player);
    // Reads four bytes as a little-endian number. The casts to uint8_t come first, as a char above
    // 127 may be negative and would fill the upper bits with ones.
    auto u32 = [&](qsizetype at) {
      return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
             uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
    };
    // The length stands last, so the picture can be found from the end of the file without knowing
    // the player's size: 1458 - 4 - 454 = 1000.
    QCOMPARE(u32(bytes.size() - 4), 454u);
    const qsizetype bmp = player.size();
    QCOMPARE(bytes.mid(bmp, 2), QByteArray("BM"));
    QCOMPARE(u32(bmp + 2), 454u);  // file size
    QCOMPARE(u32(bmp + 6), 0u);    // reserved
    QCOMPARE(u32(bmp + 10), 54u);  // data offset
    QCOMPARE(u32(bmp + 14), 40u);
    QCOMPARE(u32(bmp + 18), 10u);
    // A negative height is how a BMP says that its first row is the top one.
    QCOMPARE(int32_t(u32(bmp + 22)), -10);  // top-down rows
    // Two fields of 16 bits read as one number: 1 plane in the low half, 32 bits per pixel in the
    // high half.
    QCOMPARE(u32(bmp + 26), 1u | 32u << 16);
    QCOMPARE(u32(bmp + 30), 0u);
    QCOMPARE(u32(bmp + 34), 400u);
    for (int field = 0; field < 4; ++field) QCOMPARE(u32(bmp + 38 + 4 * field), 0u);
    // Pixels from the top row down, blue, green, red, alpha each.
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) {
        // Rows of 32-bit pixels need no padding, so the offset is simple: pixel (9, 0) starts 54 +
        // 36 = 90 bytes into the picture.
        const qsizetype at = bmp + 54 + (y * 10 + x) * 4;
        QCOMPARE(uint8_t(bytes[at]), uint8_t(0x40));
        QCOMPARE(uint8_t(bytes[at + 1]), uint8_t(y * 20));
        QCOMPARE(uint8_t(bytes[at + 2]), uint8_t(x * 20));
        QCOMPARE(uint8_t(bytes[at + 3]), uint8_t(0xFF));
      }
    // ImageMagick reads the picture part as the picture.
    const QString magick = QStandardPaths::findExecutable("convert");
    // Without the tool the test ends here with the byte checks done, unless CI is set, where it
    // fails.
    if (magick.isEmpty()) {
      if (qEnvironmentVariableIsSet("CI")) QFAIL("convert is not installed (required when CI is set)");
      return;
    }
    WriteBytes(dir.filePath("part.bmp"), bytes.mid(bmp, 454));
    QProcess convert;
    convert.start(magick, {dir.filePath("part.bmp"), dir.filePath("part.png")});
    QVERIFY(convert.waitForFinished(30000) && convert.exitCode() == 0);
    const QImage read(dir.filePath("part.png"));
    QCOMPARE(read.size(), QSize(10, 10));
    // At (9, 0) red is 9 * 20 = 180 = 0xB4 and green is 0; at (0, 9) it is the other way round.
    // Rows read from the bottom up would fail both checks. The mask drops alpha.
    QCOMPARE(read.pixel(9, 0) & 0xFFFFFF, 0xB40040u);
    QCOMPARE(read.pixel(0, 9) & 0xFFFFFF, 0x00B440u);
  }

  void aPlayerThatIsNotTheExpectedOneIsRefused_data() {
    QTest::addColumn<QString>("digest");
    QTest::addColumn<bool>("served");
    // The right digest for the served bytes. Only the row with the failing download uses it, so
    // there the digest cannot be the cause of the refusal.
    const QByteArray good = QCryptographicHash::hash("MZ player", QCryptographicHash::Sha256).toHex();
    QTest::newRow("other digest")
        << QString(QCryptographicHash::hash("MZ other", QCryptographicHash::Sha256).toHex())
        << true;
    // A missing digest refuses the player; it does not switch the check off.
    QTest::newRow("no digest set") << QString() << true;
    QTest::newRow("not a digest") << QString("yes") << true;
    QTest::newRow("download fails") << QString(good) << false;
  }

  void aPlayerThatIsNotTheExpectedOneIsRefused() {
    QFETCH(QString, digest);
    QFETCH(bool, served);
    TWebServer& server = *Server;
    REQUIRE_SERVER(server);
    TRecorder recorder;
    QTemporaryDir dir;
    WriteWebSettings(dir, server.Base(), 0, digest);
    if (served) server.Serve("/blog/Glimmerex.exe", "MZ player");
    auto form = ShownForm(dir);
    form->ShowBuffer(Buffer(10, 10), "/pics/p.png", "PNG");
    auto seen = AnswerNextBox(QMessageBox::Ok);
    form->CreateScreenSaver1Click();
    QCOMPARE(seen->Text, QString("Could not download required compontents"));
    QCOMPARE(seen->Buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
    // The player is asked for once in every row, also when the digest is missing or malformed.
    QCOMPARE(server.Requests().size(), 1);
    // No Save dialog came, nothing was written.
    QVERIFY(!form->SaveDialog2);
    QCOMPARE(QDir(dir.path()).entryList({"*.scr"}, QDir::Files).size(), 0);
    QVERIFY(recorder.Reports.isEmpty());
  }

  void theDesktopScreenshotShowsTheScreen() {
    // Under the offscreen platform there is no real screen to read, so the test is skipped.
    if (QGuiApplication::platformName() != "xcb") QSKIP("needs an X server");
    TRecorder recorder;
    QTemporaryDir dir;
    // Another window, under the viewer's window.
    QWidget other;
    // Without a frame the window's own colour fills the whole geometry, right up to the corner
    // tested below.
    other.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    other.setAutoFillBackground(true);
    QPalette pal = other.palette();
    pal.setColor(QPalette::Window, QColor(0x30, 0xC0, 0x60));
    other.setPalette(pal);
    other.setGeometry(300, 400, 200, 120);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    auto form = ShownForm(dir);
    form->raise();
    // The viewer must cover the other window completely. Otherwise its colour in the shot would
    // not prove that the viewer was out of the way during the capture.
    QVERIFY(form->geometry().contains(QRect(300, 400, 200, 120)));
    QTest::qWait(100);
    form->ShowBuffer(Before(), "/pics/before.png", "PNG");
    // Disabled by hand, so that finding it enabled later shows that the command did it.
    form->Image4->setEnabled(false);

    QVERIFY(!OpensModal([&] { form->DesktopScreenshot1->trigger(); }));
    QVERIFY(form->isVisible());
    QVERIFY(form->Image4->isEnabled());
    const TDisplayBitmap& shot = form->ImgView321->Bitmap();
    const QSize screen = QGuiApplication::primaryScreen()->size();
    QCOMPARE(QSize(shot.Width, shot.Height), screen);
    // The centre of the other window: 300 + 100 and 400 + 60. The next point lies one pixel inside
    // its top left corner and would reveal a shifted capture.
    QCOMPARE(shot.Pixel(400, 460), 0xFF30C060u);
    QCOMPARE(shot.Pixel(301, 401), 0xFF30C060u);
    QCOMPARE(form->CurrentFile, QString("/pics/before.png"));
  }

  // A black desktop is a picture like any other: the capture is shown.
  void anAllBlackScreenIsAPicture() {
    if (QGuiApplication::platformName() != "xcb") QSKIP("needs an X server");
    TRecorder recorder;
    QTemporaryDir dir;
    // A black window over the whole screen, under the viewer's window.
    QWidget black;
    black.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    black.setAutoFillBackground(true);
    QPalette pal = black.palette();
    pal.setColor(QPalette::Window, Qt::black);
    black.setPalette(pal);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Covers the whole screen, so that every pixel of the capture has a known colour.
    black.setGeometry(screen);
    black.show();
    QVERIFY(QTest::qWaitForWindowExposed(&black));
    auto form = ShownForm(dir);
    form->raise();
    QTest::qWait(100);
    form->ShowBuffer(Before(), "/pics/before.png", "PNG");
    form->Image4->setEnabled(false);

    QVERIFY(!OpensModal([&] { form->DesktopScreenshot1->trigger(); }));
    QVERIFY(form->isVisible());
    QVERIFY(form->Image4->isEnabled());
    const TDisplayBitmap& shot = form->ImgView321->Bitmap();
    QCOMPARE(QSize(shot.Width, shot.Height), screen.size());
    // Every pixel counts, also those where the viewer was, so a viewer left in the capture fails
    // this too.
    QVERIFY(std::all_of(shot.Bits.begin(), shot.Bits.end(),
                        [](uint32_t p) { return p == 0xFF000000u; }));
    // The shown picture is now the capture and no longer the file opened before.
    QVERIFY(!form->ShowsCurrentFile);
  }

  // A platform that refuses to read the screen answers with an empty grab:
  // that, not the colours, says the capture failed.
  void aRefusedCaptureGivesAMessageAndKeepsThePicture() {
    TRecorder recorder;
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    form->ShowBuffer(Before(), "/pics/before.png", "PNG");
    const TDisplayBitmap before = form->ImgView321->Bitmap();
    // Replaces the grab with one that returns a null image, which works on any platform.
    TForm1::ScreenGrab = [] { return QImage(); };
    auto seen = AnswerNextBox(QMessageBox::Ok);
    const bool grabbed = form->GrabScreenshot();
    // Cleared before the checks, because a failing QVERIFY returns at once and would leave the
    // hook in place for later tests.
    TForm1::ScreenGrab = nullptr;
    QVERIFY(!grabbed);
    QVERIFY(seen->Shown);
    QVERIFY(seen->Text.contains("cannot be captured"));
    QVERIFY(form->isVisible());
    QCOMPARE(form->ImgView321->Bitmap().Bits, before.Bits);
    QCOMPARE(form->CurrentFile, QString("/pics/before.png"));
  }

  void theAboutPanel() {
    TRecorder recorder;
    QTemporaryDir dir;
    WriteWebSettings(dir, "https://www.site.test");
    auto form = ShownForm(dir);
    // Opens another panel first, so that the checks below show the About panel taking its place.
    form->Keyboardshortcuts1Click();
    form->About1->trigger();
    QVERIFY(Settle(*form));
    QVERIFY(form->AboutPanel->isVisible());
    QVERIFY(!form->KeysPanel->isVisible());
    QVERIFY(!form->RegisterPanel->isVisible());
    QCOMPARE(form->AboutPanel->size(), QSize(585, 369));
    QCOMPARE(form->Label3->text(), QString("version 2.2"));
    QCOMPARE(form->Panel6->Caption(), QString("OK"));
    QCOMPARE(form->Panel8->Caption(), QString("UPDATE?"));
    QVERIFY(form->Memo1->isReadOnly());
    const QString terms = form->Memo1->toPlainText();
    QVERIFY(terms.contains("freeware"));
    QVERIFY(terms.contains("without warranty"));
    // The label shows the site from the settings without its scheme.
    QCOMPARE(form->Label6->text(), QString("www.site.test"));
    QCOMPARE(form->Label6->cursor().shape(), Qt::PointingHandCursor);

    // The link turns red under the mouse and black again when it leaves.
    auto color = [&] { return form->Label6->palette().color(QPalette::WindowText); };
    QCOMPARE(color(), QColor(Qt::black));
    // Sent straight to the label, so the test does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(form->Label6, &enter);
    QCOMPARE(color(), QColor(Qt::red));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(form->Label6, &leave);
    QCOMPARE(color(), QColor(Qt::black));
    QTest::mouseClick(form->Label6, Qt::LeftButton);
    QCOMPARE(recorder.Opened, QList<QUrl>{QUrl("https://www.site.test/blog/viewer")});
    // The menu item must lead to the same page as the link, as a second entry in the recorder.
    form->Website1->trigger();
    QVERIFY(Settle(*form));
    QCOMPARE(recorder.Opened.size(), 2);
    QCOMPARE(recorder.Opened[1], QUrl("https://www.site.test/blog/viewer"));

    QTest::mouseClick(form->Panel6, Qt::LeftButton);
    QVERIFY(!form->AboutPanel->isVisible());
    // Opening another panel hides the About panel.
    form->About1Click();
    form->Registerformats1Click();
    QVERIFY(!form->AboutPanel->isVisible());
  }

  void aSiteThatIsNoWebAddressIsNeverOpened() {
    TRecorder recorder;
    QTemporaryDir dir;
    // A scheme other than http or https, which must not reach the browser hook.
    WriteWebSettings(dir, "file:///etc");
    auto form = ShownForm(dir);
    form->Website1Click();
    QVERIFY(recorder.Opened.isEmpty());
    auto seen = AnswerNextBox(QMessageBox::Ok);
    form->About1Click();
    form->Panel8Click();
    // The update check treats such an address like a server that cannot be reached.
    QCOMPARE(seen->Text, QString("Could not connect to the server"));
  }
};

// Defines main. The moc output is included after it because the Q_OBJECT class is defined in this
// source file and not in a header.
LUMENO_GUI_TEST_MAIN(WebServicesTest)
#include "WebServicesTest.moc"
