// The image-format plug-in: any Qt program (image viewers, file managers'
// previews, paint programs) reads the pictures of the read table through
// QImageReader, decoded by the program's own read dispatcher.
#pragma once

#include <QImageIOHandler>
#include <QImageIOPlugin>

#include <memory>

#include "core/ImageBuffer.h"

namespace lumeno {

class LumenoImageHandler : public QImageIOHandler {
 public:
  bool canRead() const override;
  bool read(QImage* image) override;
  bool supportsOption(ImageOption option) const override;
  QVariant option(ImageOption option) const override;

  // The format a device's first bytes name (lower case, a key of the
  // plug-in), or empty; the device is only peeked at.
  static QByteArray FormatBySignature(QIODevice* device);

 private:
  // Reads the device and decodes it once; the picture is kept for read().
  bool Decode() const;

  mutable bool Decoded = false;
  mutable std::unique_ptr<TQBitmap> Picture;
};

class LumenoImagePlugin : public QImageIOPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "lumeno.json")

 public:
  Capabilities capabilities(QIODevice* device, const QByteArray& format) const override;
  QImageIOHandler* create(QIODevice* device, const QByteArray& format = QByteArray()) const override;
};

}  // namespace lumeno
