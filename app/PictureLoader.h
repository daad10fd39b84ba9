// Decoding pictures away from the window's thread. A decode may take long (a
// big photo, a hostile file); the window hands it to a worker and goes on
// answering keys. These functions run on any thread: they touch nothing of
// the window and take the reading choices by value.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <string>

#include "core/DisplayBitmap.h"
#include "core/Orientation.h"
#include "core/ImageBuffer.h"
#include "read/ReadOptions.h"
#include "core/ResultCode.h"
#include "read/ReadImage.h"

class QObject;
class QThreadPool;

namespace lumeno {

struct TDecodedPicture {
  ResultCode Code = ResultCantOpen;
  std::unique_ptr<TQBitmap> Buffer;
  std::string LocalPath;  // the path in the file system's encoding
  TReadReport Report;     // what the message of a failure names
  // The text of an error the decoder raised; the window reports it as it
  // reports every error of a command.
  QString Error;
  // How the decoded rows are turned to be seen upright: a camera's JPEG or
  // TIFF records it in its Exif orientation tag.
  Orientation Upright = Orientation::Normal;
};

// The turn that shows the picture decoded from path upright: its Exif
// orientation for a JPEG or TIFF file, else none.
Orientation UprightTurn(const QString& path);

// Decodes path for the view.
TDecodedPicture DecodePicture(const QString& path, const TReadOptions& options);

// Decodes path through the next format that reads it after current (the
// reader that shows it now; nullptr: none), in the order of
// ListReadCandidates, coming round to the start; the report names the format.
// Code 1 when no other format reads it.
TDecodedPicture DecodeAnotherFormat(const QString& path, const TReadOptions& options, ReaderFn current);

// The thumbnail of a decoded picture: stretched to the thumbnail's box, or
// fitted into it with its proportions kept when pixelAspect is on.
TDisplayBitmap ThumbnailOf(const TQBitmap& buffer, bool pixelAspect);

// Decodes path as a thumbnail; false (and no thumbnail) when it does not
// decode, also when its decoder raised an error.
bool DecodeThumbnail(const QString& path, const TReadOptions& options, bool pixelAspect,
                     TDisplayBitmap& thumbnail);

// The view's decodes on worker threads: a few threads, so that a picture
// asked for need not wait for a slow one that was overtaken. Every request
// has a number; only the last one's result is handed on.
class TPictureLoader {
 public:
  using TReady = std::function<void(TDecodedPicture&&)>;
  TPictureLoader();
  // Requests not started are dropped; those under way are waited for.
  ~TPictureLoader();
  TPictureLoader(const TPictureLoader&) = delete;
  TPictureLoader& operator=(const TPictureLoader&) = delete;

  // Decodes path on a worker; ready runs on the thread that made the loader
  // with the result, unless a newer request or Drop came meanwhile.
  void Request(const QString& path, const TReadOptions& options, TReady ready);
  // The same through the next format after current (DecodeAnotherFormat).
  void RequestAnotherFormat(const QString& path, const TReadOptions& options, ReaderFn current,
                            TReady ready);
  // The request under way is not handed on when it ends.
  void Drop() { FPending = 0; }
  // True while a request waits for its result.
  bool Pending() const { return FPending != 0; }

 private:
  void Start(std::function<TDecodedPicture()> decode, TReady ready);
  std::unique_ptr<QThreadPool> FPool;
  std::unique_ptr<QObject> FReceiver;
  int FRequests = 0;
  int FPending = 0;  // 0: none
};

}  // namespace lumeno
