// Decoding pictures away from the window's thread. A decode may take long (a
// big photo, a hostile file); the window hands it to a worker and goes on
// answering keys. These functions run on any thread: they touch nothing of
// the window and take the reading choices by value.
#pragma once

#include <QString>

#include <memory>
#include <string>

#include "core/DisplayBitmap.h"
#include "core/ImageBuffer.h"
#include "read/ReadOptions.h"
#include "core/ResultCode.h"
#include "read/ReadImage.h"

namespace lumeno {

struct TDecodedPicture {
  ResultCode Code = ResultCantOpen;
  std::unique_ptr<TQBitmap> Buffer;
  std::string LocalPath;  // the path in the file system's encoding
  TReadReport Report;     // what the message of a failure names
  // The text of an error the decoder raised; the window reports it as it
  // reports every error of a command.
  QString Error;
};

// Decodes path for the view.
TDecodedPicture DecodePicture(const QString& path, const TReadOptions& options);

// The thumbnail of a decoded picture: stretched to the thumbnail's box, or
// fitted into it with its proportions kept when pixelAspect is on.
TDisplayBitmap ThumbnailOf(const TQBitmap& buffer, bool pixelAspect);

// Decodes path as a thumbnail; false (and no thumbnail) when it does not
// decode, also when its decoder raised an error.
bool DecodeThumbnail(const QString& path, const TReadOptions& options, bool pixelAspect,
                     TDisplayBitmap& thumbnail);

}  // namespace lumeno
