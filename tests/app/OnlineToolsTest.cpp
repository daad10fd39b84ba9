// The online tools without the main window: what they refuse before any
// request, the desktop capture through a stand-in grab, and the screen
// saver's file. Requests to a server are tested through the window in
// WebServicesTest.
#include <QFile>

#include "ModalTestSupport.h"
#include "ViewerTestSupport.h"
#include "app/OnlineTools.h"
#include "app/ScreenSaver.h"
#include "app/Settings.h"
#include "app/WebServices.h"

using namespace lumeno;
using namespace lumeno::test;

class OnlineToolsTest : public QObject {
  Q_OBJECT

 private slots:
  // An address without http is refused with a message and no request; an
  // empty one silently.
  void addressesWithoutHttpAreRefused() {
    QWidget window;
    TWebSettings settings;
    settings.ScreenshotService = "http://127.0.0.1:1";  // never asked
    TOnlineTools tools(&window, settings);
    for (int video = 0; video < 2; ++video) {
      auto seen = AnswerNextBox(QMessageBox::Ok);
      auto picture = video ? tools.YoutubeScreenshot("ftp://site.test/a")
                           : tools.WebsiteScreenshot("www.site.test");
      QVERIFY(!picture);
      QVERIFY(seen->Shown);
      QVERIFY(seen->Text.startsWith("Unsupported protocol"));
      QVERIFY(!OpensModal([&] { QVERIFY(!tools.WebsiteScreenshot(QString())); }));
    }
  }

  void theDesktopIsGrabbedWhileTheWindowIsHidden() {
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        qEnvironmentVariable("XDG_SESSION_TYPE").compare("wayland", Qt::CaseInsensitive) == 0)
      QSKIP("a Wayland session lets no program read the screen");
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TWebSettings settings;
    TOnlineTools tools(&window, settings);
    bool hiddenWhileGrabbed = false;
    const TDisplayBitmap shot = tools.GrabScreen([&] {
      hiddenWhileGrabbed = window.isHidden();
      QImage image(3, 2, QImage::Format_ARGB32);
      image.fill(qRgba(10, 20, 30, 0));
      return image;
    });
    QVERIFY(hiddenWhileGrabbed);
    QVERIFY(window.isVisible());
    QCOMPARE(shot.Width, 3);
    QCOMPARE(shot.Height, 2);
    QCOMPARE(shot.Pixel(2, 1), 0xFF0A141Eu);  // the screen is opaque

    // A platform that refuses gives a null picture: a message, no bitmap.
    auto seen = AnswerNextBox(QMessageBox::Ok);
    QVERIFY(tools.GrabScreen([] { return QImage(); }).Empty());
    QVERIFY(seen->Shown && seen->Text.contains("cannot be captured"));
    QVERIFY(window.isVisible());
  }

  void theScreenSaverIsWrittenWholeOrNotAtAll() {
    QTemporaryDir dir;
    TDisplayBitmap picture(2, 2);
    const QByteArray player("MZ player");
    const QString path = dir.filePath("a.scr");
    QCOMPARE(TOnlineTools::SaveScreenSaver(path, player, picture), QString());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const ByteArr expected = ScreenSaverFile(player, picture);
    QCOMPARE(file.readAll(), QByteArray(reinterpret_cast<const char*>(expected.data()), qsizetype(expected.size())));
    file.close();

    // A folder that does not exist: the failure's text, nothing written.
    const QString missing = dir.filePath("no/such/b.scr");
    QVERIFY(!TOnlineTools::SaveScreenSaver(missing, player, picture).isEmpty());
    QVERIFY(!QFileInfo::exists(missing));
  }
};

LUMENO_GUI_TEST_MAIN(OnlineToolsTest)
#include "OnlineToolsTest.moc"
