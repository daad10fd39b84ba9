/*
 * Turns a file path into a decoded picture with its upright turn, or into a small thumbnail. Whole
 * pictures can be decoded on pool threads: Start numbers each request, runs the decode in a worker
 * and posts the result to FReceiver, whose thread then calls ready. A result whose number is no
 * longer FPending is dropped there without a call. Thumbnails take a separate, synchronous path
 * that returns to its caller and may go through the shared cache.
 */
#include "app/PictureLoader.h"

#include <QFile>
#include <QObject>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <vector>

#include "app/MainWindow.h"
#include "app/ThumbnailCache.h"
#include "app/ViewChoices.h"
#include "core/DisplayConversion.h"
#include "core/Resample.h"
#include "read/ReadCandidates.h"
#include "read/ReadImage.h"

namespace lumeno {

Orientation UprightTurn(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return Orientation::Normal;
  // A failed seek or read counts as zero bytes, so the code parsing the tag sees a short read
  // instead of an error.
  const TReadAt read = [&file](uint64_t offset, uint8_t* out, size_t n) -> size_t {
    if (!file.seek(qint64(offset))) return 0;
    const qint64 got = file.read(reinterpret_cast<char*>(out), qint64(n));
    return got < 0 ? 0 : size_t(got);
  };
  uint8_t head[4] = {};
  if (read(0, head, 4) != 4) return Orientation::Normal;
  const Orientation recorded = ExifOrientation(read);
  // TIFF pictures come through libtiff's RGBA reader, which mirrors by the
  // tag already; JPEG pictures come as stored.
  const bool tiff = (head[0] == 'I' && head[1] == 'I') || (head[0] == 'M' && head[1] == 'M');
  return tiff ? TiffRemainder(recorded) : recorded;
}

namespace {

// A small decoded picture turned upright (thumbnails).
TQBitmap TurnedBuffer(const TQBitmap& buffer, Orientation turn) {
  // The buffer is passed without a move, because its aspect values are still needed below.
  const TDisplayBitmap turned = Oriented(BufferToBitmap(buffer), turn);
  TQBitmap out(turned.Width, turned.Height);
  for (int y = 0; y < turned.Height; ++y)
    for (int x = 0; x < turned.Width; ++x) out.SetPixel(x, y, turned.Pixel(x, y));
  // A quarter turn also turns the pixels' shape: 2:1 pixels become 1:2.
  out.AspectX = SwapsSides(turn) ? buffer.AspectY : buffer.AspectX;
  out.AspectY = SwapsSides(turn) ? buffer.AspectX : buffer.AspectY;
  return out;
}

}  // namespace

// Failures come back in the result: a code for those the reader reports or for lack of memory, a
// text in Error for other exceptions. ShowDecoded looks at Error first.
TDecodedPicture DecodePicture(const QString& path, const TReadOptions& options) {
  TDecodedPicture result;
  result.LocalPath = QFile::encodeName(path).toStdString();
  try {
    result.Code = ReadImageFile(result.LocalPath, std::string(), result.Buffer, options, &result.Report);
  } catch (const std::bad_alloc&) {
    // bad_alloc is itself a std::exception, so this handler has to come before the general one.
    result.Code = ResultTooLarge;
    result.Report.MaxSide = GuardSquareSide();
  } catch (const std::exception& error) {
    result.Error = QString::fromUtf8(error.what());
  }
  if (result.Code != ResultOk) result.Buffer.reset();
  // The pixels stay as the reader gave them; ShowBuffer applies the turn.
  if (result.Buffer) result.Upright = UprightTurn(path);
  return result;
}

// Tries the other candidates in a circle, beginning after the current reader, so repeated calls
// step through all formats that read the file. With candidates A, B, C, D and B current, the order
// is C, D, A.
TDecodedPicture DecodeAnotherFormat(const QString& path, const TReadOptions& options, ReaderFn current) {
  TDecodedPicture result;
  result.LocalPath = QFile::encodeName(path).toStdString();
  // Stands when no other candidate reads the file; TryAnotherFormat1Click then leaves the view
  // alone.
  result.Code = ResultUnsupported;
  try {
    std::vector<TReadCandidate> candidates;
    {
      // The block closes this stream before the candidates are tried, each of which is given the
      // path.
      TQFile f = TQFile::OpenWindowed(result.LocalPath);
      candidates = ListReadCandidates(result.LocalPath, std::string(), f);
    }
    const auto at = std::find_if(candidates.begin(), candidates.end(),
                                 [&](const TReadCandidate& c) { return c.Reader == current; });
    // A current reader that is not in the list, such as null, starts the circle at the first
    // candidate.
    const size_t start = at == candidates.end() ? 0 : size_t(at - candidates.begin()) + 1;
    for (size_t k = 0; k < candidates.size(); ++k) {
      const TReadCandidate& c = candidates[(start + k) % candidates.size()];
      if (c.Reader == current) continue;
      // A fresh report for each attempt keeps a failed one's details out of the result.
      TReadReport report;
      if (ReadImageFileAs(result.LocalPath, std::string(), c, result.Buffer, options, &report) == ResultOk) {
        result.Code = ResultOk;
        result.Report = report;
        break;
      }
    }
  } catch (const StreamError&) {
    result.Code = ResultCantOpen;
  } catch (const std::bad_alloc&) {
    result.Code = ResultTooLarge;
    result.Report.MaxSide = GuardSquareSide();
  } catch (const std::exception& error) {
    result.Error = QString::fromUtf8(error.what());
  }
  if (result.Code != ResultOk) result.Buffer.reset();
  return result;
}

TDisplayBitmap ThumbnailOf(const TQBitmap& buffer, bool pixelAspect) {
  if (!pixelAspect) return BufferToThumbnail(buffer, ThumbWidth, ThumbHeight);
  // The picture as the view shows it, fitted into the thumbnail's box with
  // its proportions kept.
  const TPixelStretch stretch = PixelStretch(buffer.AspectX, buffer.AspectY);
  // At least 1, so that the divisions below never meet zero.
  const double shownW = std::max(1.0, buffer.Width * stretch.X);
  const double shownH = std::max(1.0, buffer.Height * stretch.Y);
  const double f = std::min(ThumbWidth / shownW, ThumbHeight / shownH);
  // Rounding can reach 0 for very flat pictures: in a box of 100 x 80, one shown as 1000 x 2 gets
  // f = 0.1 and height 0.2, which the clamp lifts to 1.
  const int w = std::clamp(int(std::lround(shownW * f)), 1, ThumbWidth);
  const int h = std::clamp(int(std::lround(shownH * f)), 1, ThumbHeight);
  return Resample(ViewOf(buffer), w, h, ResampleKernel::Mitchell);
}

bool DecodeThumbnail(const QString& path, const TReadOptions& options, bool pixelAspect,
                     TDisplayBitmap& thumbnail) {
  // The entries of the shared cache show pictures as they are read by
  // default: only a grid with the default choices uses and makes them.
  const bool shared = options == TReadOptions{} && !pixelAspect;
  try {
    if (shared) {
      TDisplayBitmap cached;
      if (LoadCachedThumbnail(path, cached)) {
        // An entry keeps the picture's proportions; stretching it to the cell matches what
        // ThumbnailOf gives without pixelAspect.
        thumbnail = Resample(cached, ThumbWidth, ThumbHeight, ResampleKernel::Mitchell);
        return true;
      }
    }
    // The cell stretches the picture to ThumbWidth x ThumbHeight; a cache
    // entry fits it into 128 x 128. A JPEG is decoded only as large as the
    // two need.
    const ThumbnailBox cell{ThumbWidth, ThumbHeight, false};
    const ThumbnailBox entry{CachedThumbnailSide, CachedThumbnailSide, true};
    std::unique_ptr<TQBitmap> buffer;
    const ResultCode code = ReadImageForThumbnail(QFile::encodeName(path).toStdString(), std::string(),
                                                  shared ? entry : cell, buffer, options);
    if (code != ResultOk || !buffer) return false;
    const Orientation turn = UprightTurn(path);
    // Turned before both uses below, so cache entries are stored upright and a cache hit needs no
    // turn.
    if (turn != Orientation::Normal) *buffer = TurnedBuffer(*buffer, turn);
    thumbnail = ThumbnailOf(*buffer, pixelAspect);
    if (shared) {
      const auto [w, h] = entry.SizeFor(buffer->Width, buffer->Height);
      StoreCachedThumbnail(path, Resample(BufferToBitmap(*buffer), w, h, ResampleKernel::Mitchell));
    }
    return true;
  } catch (const std::exception&) {
    // A file that breaks its reader stays without thumbnail; the others
    // still get theirs.
    return false;
  }
}

TPictureLoader::TPictureLoader()
    : FPool(std::make_unique<QThreadPool>()), FReceiver(std::make_unique<QObject>()) {
  // A running decode cannot be stopped, so the extra threads let a new request start while up to
  // two overtaken ones finish.
  FPool->setMaxThreadCount(3);
}

// Waits for running decodes, however long they take. Results already posted are discarded by Qt
// together with FReceiver, so their lambdas never run on a destroyed loader.
TPictureLoader::~TPictureLoader() {
  // The workers post their results to FReceiver: they end before it does.
  FPool->clear();
  FPool->waitForDone();
}

// Path and options are copied into the job, so later changes to the settings do not reach a
// running decode.
void TPictureLoader::Request(const QString& path, const TReadOptions& options, TReady ready) {
  Start([path, options] { return DecodePicture(path, options); }, std::move(ready));
}

void TPictureLoader::RequestAnotherFormat(const QString& path, const TReadOptions& options, ReaderFn current,
                                          TReady ready) {
  Start([path, options, current] { return DecodeAnotherFormat(path, options, current); }, std::move(ready));
}

void TPictureLoader::Start(std::function<TDecodedPicture()> decode, TReady ready) {
  const int request = ++FRequests;
  FPending = request;
  // A request that has not started yet is overtaken already.
  FPool->clear();
  QObject* receiver = FReceiver.get();
  // The worker only carries the request number along; it is compared with FPending on the
  // receiver's thread, which needs no lock when requests are made there too.
  FPool->start([this, receiver, request, decode = std::move(decode), ready = std::move(ready)]() {
    // Shared, because the posted lambda's own captures are const and a picture held by value could
    // not be moved out to ready.
    auto picture = std::make_shared<TDecodedPicture>(decode());
    QMetaObject::invokeMethod(
        receiver,
        [this, request, picture, ready]() {
          // If request 5 starts while 4 is decoding, 4 arrives to find FPending at 5 and its ready
          // is never called.
          if (request != FPending) return;
          // Cleared before the call, since ready may start a new request whose number must not be
          // wiped.
          FPending = 0;
          ready(std::move(*picture));
        },
        Qt::QueuedConnection);
  });
}

}  // namespace lumeno
