// The grid and the shared thumbnail cache: entries made as file managers
// make them, used when current, ignored when stale or when the view choices
// differ from the defaults.
#include <QCryptographicHash>
#include <QImage>
#include <QImageReader>

#include "app/PictureLoader.h"
#include "app/ThumbnailCache.h"
#include "ViewerTestSupport.h"

using namespace lumeno;
using namespace lumeno::test;

namespace {

// An entry as another program would write it: a picture of one colour.
void WriteEntry(const QString& picture, QRgb color, const QString& mtime) {
  QImage entry(128, 96, QImage::Format_RGB32);
  entry.fill(color);
  entry.setText("Thumb::URI", ThumbnailUri(picture));
  // The time comes in as text, so a test can write an entry that matches its picture or a stale
  // one such as "12345".
  entry.setText("Thumb::MTime", mtime);
  // init() removes the whole cache folder, so the path must be made again before the save can
  // succeed.
  QDir().mkpath(ThumbnailCacheFolder() + "/normal");
  QVERIFY(entry.save(CachedThumbnailPath(picture, "normal"), "PNG"));
}

QString MTime(const QString& path) { return QString::number(QFileInfo(path).lastModified().toSecsSinceEpoch()); }

}  // namespace

class ThumbnailCacheTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls init() before each test function, so a check that no entry exists cannot be
  // upset by an earlier test.
  void init() { QDir(ThumbnailCacheFolder()).removeRecursively(); }

  void namesFollowTheFreedesktopRules() {
    // The space becomes %20 and ü its two UTF-8 bytes, C3 BC, while the slashes stay.
    QCOMPARE(ThumbnailUri("/tmp/a b/ü.png"), QString("file:///tmp/a%20b/%C3%BC.png"));
    const QByteArray md5 = QCryptographicHash::hash("file:///tmp/x.png", QCryptographicHash::Md5).toHex();
    QCOMPARE(CachedThumbnailPath("/tmp/x.png", "normal"),
             ThumbnailCacheFolder() + "/normal/" + QString::fromLatin1(md5) + ".png");
    // init() deletes this folder with all it holds, so it has to lie under the cache home set in
    // the environment.
    QVERIFY(ThumbnailCacheFolder().startsWith(qEnvironmentVariable("XDG_CACHE_HOME")));
  }

  void aGridThumbnailLeavesAnEntry() {
    QTemporaryDir dir;
    const QString picture = WritePng(dir.filePath("wide.png"), 400, 100);
    TDisplayBitmap cell;
    QVERIFY(DecodeThumbnail(picture, TReadOptions(), false, cell));
    QCOMPARE(QSize(cell.Width, cell.Height), QSize(ThumbWidth, ThumbHeight));
    const QString entry = CachedThumbnailPath(picture, "normal");
    const QImage shown(entry);
    // The entry keeps the picture's proportions: 400 x 100 scaled by 128 / 400 = 0.32 gives 128 x
    // 32, whereas the cell above fills the grid's whole box.
    QCOMPARE(shown.size(), QSize(128, 32));
    QCOMPARE(shown.text("Thumb::URI"), ThumbnailUri(picture));
    QCOMPARE(shown.text("Thumb::MTime"), MTime(picture));
    QCOMPARE(shown.text("Thumb::Size"), QString::number(QFileInfo(picture).size()));
    // Readable by the user only, in folders only the user enters.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther;
    QVERIFY(!(QFile::permissions(entry) & others));
    QVERIFY(QFile::permissions(entry) & QFileDevice::ReadOwner);
    QVERIFY(!(QFile::permissions(ThumbnailCacheFolder() + "/normal") & (QFileDevice::ReadOther | QFileDevice::ReadGroup)));
    // The entry shows the picture: its ramp runs from dark to bright red.
    QVERIFY(qRed(shown.pixel(2, 16)) < 30 && qRed(shown.pixel(125, 16)) > 225);
  }

  void aCurrentEntryIsUsedAStaleOneIsNot() {
    QTemporaryDir dir;
    const QString picture = WritePng(dir.filePath("p.png"), 60, 40, qRgb(0, 0, 255));
    // The picture is blue and its entry red, so the colour of the cell tells which of the two it
    // was made from.
    WriteEntry(picture, qRgb(255, 0, 0), MTime(picture));
    TDisplayBitmap cell;
    QVERIFY(DecodeThumbnail(picture, TReadOptions(), false, cell));
    // The point is the middle of the 100 x 80 cell, and the mask drops alpha so that the colour
    // alone is compared.
    QCOMPARE(cell.Pixel(50, 40) & 0xFFFFFF, 0xFF0000u);

    // Another time: the picture is decoded, and its entry made anew.
    WriteEntry(picture, qRgb(255, 0, 0), "12345");
    QVERIFY(DecodeThumbnail(picture, TReadOptions(), false, cell));
    QCOMPARE(cell.Pixel(50, 40) & 0xFFFFFF, 0x0000FFu);
    // The time in the entry is now the file's own instead of 12345, which shows that the stale
    // entry was written over.
    QCOMPARE(QImage(CachedThumbnailPath(picture, "normal")).text("Thumb::MTime"), MTime(picture));
  }

  void otherViewChoicesNeitherUseNorMakeEntries() {
    QTemporaryDir dir;
    const QString picture = WritePng(dir.filePath("p.png"), 60, 40, qRgb(0, 0, 255));
    TReadOptions options;
    options.BlendInterlaced = false;
    TDisplayBitmap cell;
    QVERIFY(DecodeThumbnail(picture, options, false, cell));
    QVERIFY(!QFile::exists(CachedThumbnailPath(picture, "normal")));
    QVERIFY(DecodeThumbnail(picture, TReadOptions(), true, cell));
    QVERIFY(!QFile::exists(CachedThumbnailPath(picture, "normal")));
    // A matching red entry is put in place on purpose: the cell must still come out blue, decoded
    // from the picture.
    WriteEntry(picture, qRgb(255, 0, 0), MTime(picture));
    QVERIFY(DecodeThumbnail(picture, options, false, cell));
    QCOMPARE(cell.Pixel(50, 40) & 0xFFFFFF, 0x0000FFu);
  }

  void theGridFillsFromTheCache() {
    QTemporaryDir dir;
    const QString a = WritePng(dir.filePath("a.png"), 60, 40, qRgb(0, 0, 255));
    // Green is found in the entry and not in the blue picture, so a green cell can have come from
    // the cache alone.
    WriteEntry(a, qRgb(0, 255, 0), MTime(a));
    auto form = ShownForm(dir, {dir.path()});
    QVERIFY(Settle(*form));
    bool found = false;
    for (const TFileEntry& entry : form->Browser.FileList)
      if (entry.Path == a) {
        found = true;
        QCOMPARE(entry.Thumb.State, uint8_t(TThumb::HasThumb));
        QCOMPARE(entry.Thumb.Thumbnail.Pixel(50, 40) & 0xFFFFFF, 0x00FF00u);
      }
    // Without this the test would pass with nothing compared if the list had no entry for the
    // picture.
    QVERIFY(found);
  }
};

LUMENO_GUI_TEST_MAIN(ThumbnailCacheTest)
#include "ThumbnailCacheTest.moc"
