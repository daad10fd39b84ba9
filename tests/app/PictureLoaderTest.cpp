// The view's decoding on worker threads without the window: the request
// asked for last is the only one handed on, a dropped one never is, and a
// file that does not decode comes back with its result code.
#include "ViewerTestSupport.h"
#include "app/PictureLoader.h"

using namespace lumeno;
using namespace lumeno::test;

class PictureLoaderTest : public QObject {
  Q_OBJECT

 private slots:
  void theLastRequestWins() {
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < 6; ++i) paths << WritePng(dir.filePath(QString("p%1.png").arg(i)), 40 + i, 30);
    TPictureLoader loader;
    QStringList ready;
    int width = 0;
    for (const QString& path : paths)
      loader.Request(path, TReadOptions{}, [&, path](TDecodedPicture&& picture) {
        ready << path;
        QCOMPARE(picture.Code, ResultOk);
        width = picture.Buffer ? picture.Buffer->Width : -1;
      });
    QVERIFY(loader.Pending());
    QTRY_VERIFY(!loader.Pending());
    QTest::qWait(100);  // an overtaken result would come meanwhile
    QCOMPARE(ready, QStringList{paths.last()});
    QCOMPARE(width, 45);
  }

  void aDroppedRequestIsNeverHandedOn() {
    QTemporaryDir dir;
    const QString path = WritePng(dir.filePath("a.png"), 300, 200);
    TPictureLoader loader;
    int ready = 0;
    loader.Request(path, TReadOptions{}, [&](TDecodedPicture&&) { ++ready; });
    loader.Drop();
    QVERIFY(!loader.Pending());
    QTest::qWait(300);
    QCOMPARE(ready, 0);
  }

  void aFailureComesWithItsCode() {
    QTemporaryDir dir;
    const QString path = WriteBytes(dir.filePath("broken.png"), "\x89PNG\r\n\x1a\n broken");
    TPictureLoader loader;
    ResultCode code = ResultOk;
    bool buffer = true;
    loader.Request(path, TReadOptions{}, [&](TDecodedPicture&& picture) {
      code = picture.Code;
      buffer = bool(picture.Buffer);
    });
    QTRY_VERIFY(!loader.Pending());
    QVERIFY(code != ResultOk);
    QVERIFY(!buffer);
    // The same through the missing file.
    loader.Request(dir.filePath("none.png"), TReadOptions{}, [&](TDecodedPicture&& picture) { code = picture.Code; });
    QTRY_VERIFY(!loader.Pending());
    QVERIFY(code != ResultOk);
  }
};

LUMENO_GUI_TEST_MAIN(PictureLoaderTest)
#include "PictureLoaderTest.moc"
