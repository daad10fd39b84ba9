/*
 * Finds the writer for a key, runs it into a stream and turns size and stream errors into
 * SaveError. Both routes end in the stream overload: the in-memory one hands it a memory stream
 * and takes the bytes, the saving one hands it a TSaveFile's stream and publishes once it returns.
 */
#include "write/SaveImage.h"

#include "core/FileNames.h"

namespace lumeno {

namespace {

const SaveRow* WriterRow(const std::string& key) {
  const SaveRow* row = FindSaveRow(key);
  // A row with a null Writer counts as unknown, so callers may call row->Writer after testing the
  // row alone.
  return row && row->Writer ? row : nullptr;
}

}  // namespace

bool CanSaveExtension(const std::string& upperExt) { return WriterRow(upperExt) != nullptr; }

ByteArr EncodeByExtension(const std::string& key, const TDisplayBitmap& picture) {
  return EncodeByExtension(key, picture, EncodeOptions{});
}

void EncodeByExtension(const std::string& key, const TDisplayBitmap& picture,
                       const EncodeOptions& options, TQFile& out) {
  const SaveRow* row = WriterRow(key);
  if (!row) throw SaveError("No writer for the file type \"" + key + "\"");
  if (picture.Empty()) throw SaveError("There is no picture to save");
  TQBitmap buffer;
  const TWriteOptionsScope scope(options);
  try {
    row->Writer(picture, buffer, out);
    // Inside the try, so that a stream error raised by the flush also becomes a SaveError.
    out.Flush();
  } catch (const PictureTooLarge&) {
    throw SaveError("The picture is too large to save as " + key);
  } catch (const StreamWriteError& e) {
    throw SaveError(e.what());
  } catch (const StreamError& e) {
    // A standard encoder refusing the picture (a side GIF or JPEG cannot
    // hold), or an output file that does not take the bytes.
    throw SaveError("Cannot save as " + key + ": " + e.what());
  }
}

ByteArr EncodeByExtension(const std::string& key, const TDisplayBitmap& picture,
                          const EncodeOptions& options) {
  TQFile out(TQFile::MemoryPath, "w");
  EncodeByExtension(key, picture, options, out);
  return out.TakeBytes();
}

bool SaveByExtension(const std::string& fileName, const std::string& key,
                     const TDisplayBitmap& picture, const EncodeOptions& options) {
  // Refused keys and empty pictures touch nothing, not even the folder.
  if (!WriterRow(key)) throw SaveError("No writer for the file type \"" + key + "\"");
  if (picture.Empty()) throw SaveError("There is no picture to save");
  TSaveFile file(fileName);
  EncodeByExtension(key, picture, options, file.Stream());
  // An exception from the encode skips this step, so an incomplete file is never published.
  file.Publish();
  return true;
}

void SaveByExtension(const TDisplayBitmap& picture, const std::string& path) {
  // A path ending in ".koa" must yield "KOA", because keys match exactly.
  SaveByExtension(path, UpperExtension(path), picture);
}

}  // namespace lumeno
