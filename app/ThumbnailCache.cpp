#include "app/ThumbnailCache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QUrl>

#include "app/ImageView.h"

namespace lumeno {

namespace {

// The modification time as the cache writes it: whole seconds.
QString MTimeOf(const QFileInfo& file) {
  return QString::number(file.lastModified().toSecsSinceEpoch());
}

}  // namespace

QString ThumbnailCacheFolder() {
  QString base = qEnvironmentVariable("XDG_CACHE_HOME");
  if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + "/.cache";
  return base + "/thumbnails";
}

QString ThumbnailUri(const QString& path) {
  return QString::fromLatin1(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded());
}

QString CachedThumbnailPath(const QString& path, const char* size) {
  const QByteArray md5 = QCryptographicHash::hash(ThumbnailUri(path).toUtf8(), QCryptographicHash::Md5).toHex();
  return ThumbnailCacheFolder() + '/' + size + '/' + QString::fromLatin1(md5) + ".png";
}

bool LoadCachedThumbnail(const QString& path, TDisplayBitmap& picture) {
  const QFileInfo file(path);
  if (!file.isFile()) return false;
  const QString uri = ThumbnailUri(path);
  const QString mtime = MTimeOf(file);
  for (const char* size : {"normal", "large"}) {
    QImageReader reader(CachedThumbnailPath(path, size), "png");
    // An entry is small; anything else is not one of the cache's.
    const QSize dimensions = reader.size();
    if (!dimensions.isValid() || dimensions.width() > 256 || dimensions.height() > 256) continue;
    // The keys may follow the pixels in the file: they are looked at once
    // the small picture is read.
    const QImage read = reader.read();
    if (read.isNull() || read.text("Thumb::URI") != uri || read.text("Thumb::MTime") != mtime) continue;
    // A size, where the entry holds one, must match too: a file rewritten
    // within the same second is caught by it.
    const QString bytes = read.text("Thumb::Size");
    if (!bytes.isEmpty() && bytes != QString::number(file.size())) continue;
    picture = BitmapOfImage(read);
    return true;
  }
  return false;
}

bool StoreCachedThumbnail(const QString& path, const TDisplayBitmap& picture) {
  if (picture.Empty() || picture.Width > CachedThumbnailSide || picture.Height > CachedThumbnailSide) return false;
  const QFileInfo file(path);
  if (!file.isFile()) return false;
  const QString folder = ThumbnailCacheFolder() + "/normal";
  // The cache's own pictures are not thumbnailed into it.
  if (file.absoluteFilePath().startsWith(ThumbnailCacheFolder() + '/')) return false;
  if (!QDir().mkpath(folder)) return false;
  QFile::setPermissions(ThumbnailCacheFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QImage image(reinterpret_cast<const uchar*>(picture.Bits.data()), picture.Width, picture.Height,
               picture.Width * 4, QImage::Format_ARGB32);
  QImage entry = image.copy();
  entry.setText("Thumb::URI", ThumbnailUri(path));
  entry.setText("Thumb::MTime", MTimeOf(file));
  entry.setText("Thumb::Size", QString::number(file.size()));
  entry.setText("Software", "Lumeno Desktop");
  const QString target = CachedThumbnailPath(path, "normal");
  QSaveFile out(target);
  if (!out.open(QIODevice::WriteOnly)) return false;
  QImageWriter writer(&out, "png");
  if (!writer.write(entry)) {
    out.cancelWriting();
    return false;
  }
  out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  return out.commit();
}

}  // namespace lumeno
