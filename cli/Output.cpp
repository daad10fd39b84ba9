// What an output name means: the save key of its extension, and where the
// encoded file goes: a new file that replaces the target safely
// (core/SafeFile.h), standard output ("-"), or a thumbnail host's empty file.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "cli/Commands.h"
#include "core/FileNames.h"
#include "core/SafeFile.h"
#include "write/SaveImage.h"

namespace lumeno::cli {

std::string OutputKey(const std::string& ext) {
  const std::string key = UpperAscii(ext);
  // .ppm is what netpbm calls the colour anymap; the save table knows it as
  // PNM.
  return key == "PPM" ? "PNM" : key;
}

std::unique_ptr<TSaveFile> WriteOutput(const TDisplayBitmap& picture, const std::string& key,
                                       const EncodeOptions& options, const Target& to) {
  const std::string& target = to.Path;
  if (IsStandardStream(target)) {
    TQFile out = TQFile::ToDescriptor(STDOUT_FILENO, "standard output");
    EncodeByExtension(key, picture, options, out);
    return nullptr;
  }
  if (to.MakeFolder) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ec);
  }
  struct stat given {};
  if (to.FillEmptyFile && ::stat(target.c_str(), &given) == 0 && S_ISREG(given.st_mode) && given.st_size == 0) {
    WriteFileInPlace(target, EncodeByExtension(key, picture, options));
    return nullptr;
  }
  auto file = std::make_unique<TSaveFile>(target);
  EncodeByExtension(key, picture, options, file->Stream());
  return file;
}

}  // namespace lumeno::cli
