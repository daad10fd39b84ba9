// The image-format plug-in as Qt programs use it: QImageReader finds it
// under a library path, and a picture read through it has the pixels
// lumeno-cli gives for the same file.
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "desktop/FileTypes.h"
#include "plugin/PluginFormats.h"

namespace {

using Bytes = QByteArray;

void Be16(Bytes& b, int v) { b.append(char(v >> 8)).append(char(v)); }
void Be32(Bytes& b, uint32_t v) { Be16(b, int(v >> 16)), Be16(b, int(v & 0xFFFF)); }

// An uncompressed IFF ILBM of width x height with the given number of
// planes; pixel (x, y) has colour index (x / 8 + y) mod 2^planes, and
// colour i of the map is (i * 16, 255 - i * 16, i * 8).
Bytes Ilbm(int width, int height, int planes) {
  Bytes bmhd;
  Be16(bmhd, width), Be16(bmhd, height), Be16(bmhd, 0), Be16(bmhd, 0);
  bmhd.append(char(planes)).append(char(0)).append(char(0)).append(char(0));
  Be16(bmhd, 0), bmhd.append(char(1)).append(char(1)), Be16(bmhd, width), Be16(bmhd, height);
  Bytes cmap;
  for (int i = 0; i < (1 << planes); ++i)
    cmap.append(char(i * 16)).append(char(255 - i * 16)).append(char(i * 8));
  const int rowBytes = (width + 15) / 16 * 2;
  Bytes body;
  for (int y = 0; y < height; ++y)
    for (int p = 0; p < planes; ++p)
      for (int b = 0; b < rowBytes; ++b) {
        int bits = 0;
        for (int i = 0; i < 8; ++i) {
          const int index = ((b * 8 + i) / 8 + y) % (1 << planes);
          bits = bits << 1 | ((index >> p) & 1);
        }
        body.append(char(bits));
      }
  Bytes form = "ILBM";
  for (const auto& [id, data] : {std::pair{"BMHD", bmhd}, {"CMAP", cmap}, {"BODY", body}}) {
    form.append(id);
    Be32(form, uint32_t(data.size()));
    form.append(data);
    if (data.size() % 2) form.append(char(0));
  }
  Bytes file = "FORM";
  Be32(file, uint32_t(form.size()));
  return file + form;
}

// A Degas low-resolution picture: resolution word 0, sixteen palette
// entries of 3 bits a channel, then 200 rows of 20 groups of four plane
// words. Pixel (x, y) has colour index (x + 3 * y) mod 16.
Bytes DegasLow() {
  Bytes file;
  Be16(file, 0);
  for (int i = 0; i < 16; ++i) Be16(file, (i & 7) << 8 | (7 - (i & 7)) << 4 | (i >> 1));
  for (int y = 0; y < 200; ++y)
    for (int group = 0; group < 20; ++group)
      for (int p = 0; p < 4; ++p) {
        int word = 0;
        for (int i = 0; i < 16; ++i) word = word << 1 | ((((group * 16 + i) + 3 * y) % 16 >> p) & 1);
        Be16(file, word);
      }
  return file;
}

void WriteFile(const QString& path, const Bytes& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  QCOMPARE(f.write(bytes), bytes.size());
}

// Runs lumeno-cli; fails the test when it does not succeed.
void Cli(const QStringList& args) {
  QProcess cli;
  cli.start(LUMENO_CLI, args);
  QVERIFY(cli.waitForFinished(60000));
  QVERIFY2(cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0,
           cli.readAllStandardError().constData());
}

QImage Argb(const QImage& image) { return image.convertToFormat(QImage::Format_ARGB32); }

// A stream that cannot seek nor tell its size, as a pipe: the handler must
// read it to its end and know it by what it has peeked at.
class SequentialBytes : public QIODevice {
 public:
  explicit SequentialBytes(QByteArray bytes) : Data(std::move(bytes)) { open(ReadOnly); }
  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override { return Data.size() - At + QIODevice::bytesAvailable(); }

 protected:
  qint64 readData(char* out, qint64 max) override {
    // A few bytes at a time, as a pipe delivers them.
    const qint64 n = std::min<qint64>({max, Data.size() - At, 4000});
    std::copy_n(Data.constData() + At, n, out);
    At += n;
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QByteArray Data;
  qint64 At = 0;
};

}  // namespace

class ImagePluginTest : public QObject {
  Q_OBJECT

  QTemporaryDir Dir;
  QString File(const QString& name) const { return Dir.filePath(name); }

 private slots:
  void initTestCase() {
    QCoreApplication::addLibraryPath(LUMENO_PLUGIN_PATH);
    QVERIFY(Dir.isValid());
    // A Koala picture made by the program's own writer from a colour ramp.
    QImage ramp(320, 200, QImage::Format_RGB32);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) ramp.setPixel(x, y, qRgb(x * 255 / 320, y * 255 / 200, 90));
    QVERIFY(ramp.save(File("ramp.png")));
    Cli({"convert", File("ramp.png"), File("picture.koa")});
    WriteFile(File("picture.pi1"), DegasLow());
    WriteFile(File("picture.iff"), Ilbm(100, 60, 4));
  }

  void readsThePixelsOfTheCli_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("Koala") << "picture.koa";
    QTest::newRow("Degas") << "picture.pi1";
    QTest::newRow("IFF") << "picture.iff";
  }
  void readsThePixelsOfTheCli() {
    QFETCH(QString, name);
    const QString png = File(name + ".png");
    Cli({"convert", File(name), png});
    QImage expected(png);
    QVERIFY(!expected.isNull());

    QImageReader reader(File(name));
    QCOMPARE(reader.size(), expected.size());
    const QImage got = reader.read();
    QVERIFY2(!got.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(got.format(), QImage::Format_ARGB32);
    QCOMPARE(got, Argb(expected));
    // Not a blank picture on both sides: the ramp and the fixtures' colours.
    QVERIFY(got.pixel(0, 0) != got.pixel(got.width() - 1, got.height() - 1));
  }

  void realFilesOpenAsInTheViewer() {
    // A Doodle saved without its unused tail (9026 bytes) and a packed
    // Drazlace under .drl, real files that the viewer opens: the plug-in
    // shows them as their golden pictures; the packed file also by its
    // signature alone.
    for (const char* name : {"ddc64_computer.dd", "raytrace.drl"}) {
      const QString file = QString(LUMENO_TEST_DATA) + "/golden/c64/" + name;
      const QImage expected(file + ".png");
      QVERIFY(!expected.isNull());
      const QImage got(file);
      QVERIFY2(!got.isNull(), name);
      QCOMPARE(got, Argb(expected));
    }
    QFile packed(QString(LUMENO_TEST_DATA) + "/golden/c64/raytrace.drl");
    QVERIFY(packed.open(QIODevice::ReadOnly));
    QBuffer unnamed;
    unnamed.setData(packed.readAll());
    QVERIFY(unnamed.open(QIODevice::ReadOnly));
    QImageReader reader(&unnamed);
    QCOMPARE(reader.read(), Argb(QImage(QString(LUMENO_TEST_DATA) + "/golden/c64/raytrace.drl.png")));
  }

  void fixturesDecodeToTheirOwnColours() {
    // IFF pixels (8, 0) and (0, 1) have index 1: (16, 239, 8).
    const QImage iff(File("picture.iff"));
    QCOMPARE(iff.size(), QSize(100, 60));
    QCOMPARE(iff.pixel(8, 0), qRgb(16, 239, 8));
    QCOMPARE(iff.pixel(0, 1), qRgb(16, 239, 8));
    // Degas pixels 0 and 16 of a row share index 0; pixel 1 has index 1,
    // the 3-bit colour (1, 6, 0).
    const QImage degas(File("picture.pi1"));
    QCOMPARE(degas.size(), QSize(320, 200));
    QCOMPARE(degas.pixel(16, 0), degas.pixel(0, 0));
    QVERIFY(degas.pixel(1, 0) != degas.pixel(0, 0));
    QVERIFY(qGreen(degas.pixel(1, 0)) > qRed(degas.pixel(1, 0)));
    QCOMPARE(qBlue(degas.pixel(1, 0)), 0);
  }

  void readsFromAnyDevice() {
    // By the format the program names, and by the IFF signature alone; from
    // a buffer and from a stream.
    const Bytes iff = Ilbm(100, 60, 4);
    const QImage byFile(File("picture.iff"));
    for (const QByteArray& format : {QByteArray("iff"), QByteArray("lbm"), QByteArray()}) {
      QBuffer buffer;
      buffer.setData(iff);
      QVERIFY(buffer.open(QIODevice::ReadOnly));
      QImageReader reader(&buffer, format);
      QCOMPARE(reader.read(), byFile);
    }
    SequentialBytes iffStream(iff);
    QCOMPARE(QImageReader(&iffStream).read(), byFile);

    QFile koa(File("picture.koa"));
    QVERIFY(koa.open(QIODevice::ReadOnly));
    SequentialBytes koalaStream(koa.readAll());
    QCOMPARE(QImageReader(&koalaStream, "koa").read(), QImage(File("picture.koa")));
  }

  void leavesQtsOwnFormatsToQt() {
    // Qt reads PNG itself (its reader keeps an opaque picture RGB32); the
    // same bytes under an extension of the program still open, through the
    // read dispatcher, which recognises the PNG signature.
    const QImage png(File("ramp.png"));
    QCOMPARE(png.format(), QImage::Format_RGB32);
    QVERIFY(QFile::copy(File("ramp.png"), File("ramp.neo")));
    const QImage neo(File("ramp.neo"));
    QCOMPARE(neo.format(), QImage::Format_ARGB32);
    QCOMPARE(neo, Argb(png));
  }

  void listsEveryExtensionOfTheReadTable() {
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    const std::vector<std::string> extensions = lumeno::PluginExtensions();
    QVERIFY(extensions.size() > 200);
    for (const std::string& ext : extensions)
      QVERIFY2(formats.contains(QByteArray::fromStdString(ext)), ext.c_str());
    for (const char* ext : {"koa", "pi1", "iff", "lbm", "neo", "b&w", "8xi"})
      QVERIFY2(formats.contains(ext), ext);
    // A row the program reads nothing of yet is not offered.
    QVERIFY(!formats.contains("psp"));
  }

  // Programs that look formats up by type (Gwenview, KIO's thumbnailer)
  // find each key under the MIME type the installed MIME package gives its
  // files.
  void namesTheMimeTypeOfEveryKey() {
    const QList<QByteArray> types = QImageReader::supportedMimeTypes();
    for (const char* type : {"image/x-lumeno-koa", "image/x-lumeno-pi1", "image/x-lumeno-neo"})
      QVERIFY2(types.contains(type), type);
    for (const std::string& ext : lumeno::PluginExtensions()) {
      const lumeno::TFileType type = lumeno::FileTypeOf(ext);
      QVERIFY2(types.contains(QByteArray::fromStdString(type.MimeType)), type.MimeType.c_str());
      QVERIFY2(QImageReader::imageFormatsForMimeType(QByteArray::fromStdString(type.MimeType))
                   .contains(QByteArray::fromStdString(ext)),
               ext.c_str());
    }
    QCOMPARE(QImageReader::imageFormatsForMimeType("image/x-lumeno-koa"),
             (QList<QByteArray>{"koa"}));
    QVERIFY(!types.contains(""));

    // The MIME package defines every type of the program's own that a key
    // names.
    QFile package(LUMENO_MIME_PACKAGE);
    QVERIFY(package.open(QIODevice::ReadOnly));
    const QByteArray xml = package.readAll();
    for (const std::string& ext : lumeno::PluginExtensions()) {
      const lumeno::TFileType type = lumeno::FileTypeOf(ext);
      if (!type.Own) continue;
      QByteArray name = QByteArray::fromStdString(type.MimeType);
      name.replace("&", "&amp;");
      QVERIFY2(xml.contains("<mime-type type=\"" + name + "\">"), name.constData());
    }
  }

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
  // Qt 5 has no allocation limit.
  void refusesAPictureOverTheAllocationLimit() {
    // 1024 x 1024 at 4 bytes a pixel is 4 MiB: over a 1 MB limit, under
    // the default one.
    WriteFile(File("large.iff"), Ilbm(1024, 1024, 1));
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(1);
    QImageReader refused(File("large.iff"));
    const QImage none = refused.read();
    QImageReader::setAllocationLimit(limit);
    QVERIFY(none.isNull());
    QCOMPARE(refused.error(), QImageReader::InvalidDataError);

    QImageReader allowed(File("large.iff"));
    QCOMPARE(allowed.read().size(), QSize(1024, 1024));
  }
#endif

  void badFilesFailWithoutAPicture_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty Koala") << "empty.koa" << QByteArray();
    QTest::newRow("IFF cut before its type") << "cut.iff" << Ilbm(100, 60, 4).left(8);
    QTest::newRow("IFF of another type") << "other.iff" << QByteArray("FORM\0\0\0\x04" "8SVX", 12);
    QTest::newRow("Degas of 10 bytes") << "short.pi1" << QByteArray(10, '\x01');
  }
  void badFilesFailWithoutAPicture() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    WriteFile(File(name), bytes);
    QImageReader reader(File(name));
    QVERIFY(reader.read().isNull());
    QVERIFY(!reader.canRead());
  }
};

QTEST_GUILESS_MAIN(ImagePluginTest)
#include "ImagePluginTest.moc"
