#include "plugin/LumenoImagePlugin.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QSize>
#include <QVariant>

#include <algorithm>
#include <mutex>
#include <optional>
#include <new>

#include "core/ImageBuffer.h"
#include "plugin/PluginFormats.h"
#include "read/ReadImage.h"
#include "read/ReadTable.h"

namespace lumeno {

namespace {

// Set while this thread asks Qt which formats it reads without this
// plug-in: Qt then asks every plug-in again, and this one answers "none".
thread_local bool AskingQt = false;

// The formats that Qt itself or another plug-in reads. They are left to
// those handlers: Qt's PNG, JPEG and GIF readers know colour profiles,
// 16-bit samples, orientation and animation, and a specialised plug-in knows
// its format better than a reader of hundreds. This plug-in still reads
// them when Qt finds no other handler (a TIFF where Qt's TIFF plug-in is
// not installed), and the read dispatcher decodes them when they come under
// one of its own extensions.
bool ReadElsewhere(const QByteArray& format) {
  static std::once_flag once;
  static QSet<QByteArray> formats;
  std::call_once(once, [] {
    AskingQt = true;
    const QList<QByteArray> all = QImageReader::supportedImageFormats();
    AskingQt = false;
    formats = QSet<QByteArray>(all.begin(), all.end());
  });
  return formats.contains(format);
}

bool Reads(const QByteArray& format) {
  return CanReadExtension(std::string_view(format.constData(), size_t(format.size())));
}

}  // namespace

QByteArray LumenoImageHandler::FormatBySignature(QIODevice* device) {
  if (!device || !device->isReadable()) return {};
  const QByteArray head = device->peek(qint64(SniffBytes));
  const ReadRow* row = FindRowBySignature(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(head.constData()), size_t(head.size())));
  if (!row) return {};
  const std::string_view ext = FirstExtension(*row);
  return QByteArray(ext.data(), qsizetype(ext.size())).toLower();
}

bool LumenoImageHandler::canRead() const {
  // Once read, the device holds nothing more for this handler.
  if (Decoded) return Picture != nullptr;
  if (!device()) return false;
  if (Reads(format())) return true;
  const QByteArray sniffed = FormatBySignature(device());
  if (sniffed.isEmpty()) return false;
  const_cast<LumenoImageHandler*>(this)->setFormat(sniffed);
  return true;
}

bool LumenoImageHandler::Decode() const {
  Decoded = true;
  QIODevice* d = device();
  if (!d || !d->isReadable()) return false;

  // The extension picks the reader: the format Qt gives (the file name's
  // extension or the one the program asked for), else the signature.
  QByteArray key = format();
  if (!Reads(key)) key = FormatBySignature(d);
  const std::string ext = key.toUpper().toStdString();
  // A file keeps its path, so the readers find their companion files (a
  // palette beside the picture); other devices read as standard input.
  std::string path = "-";
  if (const auto* file = qobject_cast<const QFile*>(d)) path = QFile::encodeName(file->fileName()).toStdString();

  // The same caps as for a file on disk, checked before anything is read
  // where the device knows its size.
  const int64_t cap = MaxFileSizeFor(ext);
  if (!d->isSequential() && d->size() - d->pos() > cap) return false;
  try {
    // Up to one byte more than the cap: that byte tells a stream that is
    // too long without reading all of it.
    ByteArr bytes;
    if (!d->isSequential()) bytes.reserve(size_t(std::max<qint64>(d->size() - d->pos(), 0)));
    char chunk[65536];
    while (int64_t(bytes.size()) <= cap) {
      const qint64 want = std::min<qint64>(qint64(sizeof chunk), cap + 1 - int64_t(bytes.size()));
      const qint64 got = d->read(chunk, want);
      if (got < 0) return false;
      if (got == 0) {
        // A file or buffer has ended; a pipe or socket may still deliver.
        if (!d->isSequential() || !d->waitForReadyRead(30000)) break;
        continue;
      }
      bytes.insert(bytes.end(), chunk, chunk + got);
    }
    if (bytes.empty() || int64_t(bytes.size()) > cap) return false;
    TQFile f = TQFile::FromBytes(std::move(bytes));
    // Qt's allocation limit (in MiB, 0 for none) holds the decode itself:
    // a picture beyond it is refused by the readers' size check before its
    // pixels are allocated, at 4 bytes a pixel as in the image handed over.
    // Qt 5 has no such limit; the readers' own guards still hold.
    std::optional<TPixelLimitScope> limit;
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    const int limitMiB = QImageReader::allocationLimit();
    if (limitMiB > 0) limit.emplace(int64_t(limitMiB) * 1024 * 1024 / 4);
#endif
    // The dispatcher's result code has no counterpart in Qt: a picture or
    // none.
    return ReadImageStream(path, ext, f, Picture) == ResultOk;
  } catch (const std::bad_alloc&) {
    Picture.reset();
    return false;
  }
}

bool LumenoImageHandler::read(QImage* image) {
  if (!Decoded) Decode();
  if (!Picture) return false;
  // The decode was held to Qt's allocation limit; Qt checks the picture it
  // receives once more here.
  std::unique_ptr<TQBitmap> picture = std::move(Picture);
  const QSize size(picture->Width, picture->Height);
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
  QImage out;
  if (!allocateImage(size, QImage::Format_ARGB32, &out)) return false;
#else
  QImage out(size, QImage::Format_ARGB32);
  if (out.isNull()) return false;
#endif
  // TQBitmap's pixels are 32-bit ARGB values, the same as Format_ARGB32's.
  for (int y = 0; y < picture->Height; ++y)
    picture->GetRow(y, reinterpret_cast<uint32_t*>(out.scanLine(y)));
  *image = std::move(out);
  return true;
}

bool LumenoImageHandler::supportsOption(ImageOption option) const {
  return option == Size || option == ImageFormat;
}

QVariant LumenoImageHandler::option(ImageOption option) const {
  if (option == ImageFormat) return QImage::Format_ARGB32;
  if (option != Size) return {};
  // No reader can tell a picture's size without decoding it, so the size
  // comes from the decode that read() then uses.
  if (!Decoded) Decode();
  if (!Picture) return {};
  return QSize(Picture->Width, Picture->Height);
}

QImageIOPlugin::Capabilities LumenoImagePlugin::capabilities(QIODevice* device,
                                                             const QByteArray& format) const {
  const QByteArray key = format.toLower();
  if (key.isEmpty()) {
    // Known by content: a file whose name says nothing (or something no
    // handler takes) and which starts with a signature this plug-in knows.
    if (!device || !device->isReadable()) return {};
    const QByteArray sniffed = LumenoImageHandler::FormatBySignature(device);
    if (sniffed.isEmpty() || ReadElsewhere(sniffed)) return {};
    return CanRead;
  }
  if (!Reads(key)) return {};
  // Without a device Qt asks what the plug-in reads at all: every key.
  if (!device) return AskingQt ? Capabilities() : Capabilities(CanRead);
  if (!device->isReadable() || ReadElsewhere(key)) return {};
  return CanRead;
}

QImageIOHandler* LumenoImagePlugin::create(QIODevice* device, const QByteArray& format) const {
  auto* handler = new LumenoImageHandler;
  handler->setDevice(device);
  handler->setFormat(format.toLower());
  return handler;
}

}  // namespace lumeno
