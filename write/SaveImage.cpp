#include "write/SaveImage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "read/ReadImage.h"

namespace lumeno {

namespace {

namespace fs = std::filesystem;

const SaveRow* WriterRow(const std::string& key) {
  const SaveRow* row = FindSaveRow(key);
  return row && row->Writer ? row : nullptr;
}

std::string WriteFailure(const std::string& path, int err) {
  return "Cannot write file \"" + path + "\": " + std::strerror(err);
}

// A name in the target's folder that no other save uses: hidden, with the
// target's name (cut short, so the name stays within the system's limit), the
// process and a counter.
std::string TempName(const fs::path& dir, const fs::path& target) {
  static std::atomic<unsigned> counter{0};
  std::string base = target.filename().string().substr(0, 100);
  return (dir / ("." + base + ".lumeno-" + std::to_string(::getpid()) + "-" +
                 std::to_string(counter++)))
      .string();
}

// Writes all bytes; 0 or the error number.
int WriteAll(int fd, const uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, std::min<size_t>(size - done, size_t(1) << 30));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += size_t(n);
  }
  return 0;
}

}  // namespace

bool CanSaveExtension(const std::string& upperExt) { return WriterRow(upperExt) != nullptr; }

ByteArr EncodeByExtension(const std::string& key, const TDisplayBitmap& picture) {
  const SaveRow* row = WriterRow(key);
  if (!row) throw SaveError("No writer for the file type \"" + key + "\"");
  if (picture.Empty()) throw SaveError("There is no picture to save");
  TQBitmap buffer;
  TQFile out(TQFile::MemoryPath, "w");
  try {
    row->Writer(picture, buffer, out);
  } catch (const PictureTooLarge&) {
    throw SaveError("The picture is too large to save as " + key);
  }
  return out.Bytes();
}

bool SaveByExtension(const std::string& fileName, const std::string& key,
                     const TDisplayBitmap& picture) {
  const ByteArr bytes = EncodeByExtension(key, picture);
  WriteFileSafely(fileName, bytes);
  return true;
}

void SaveByExtension(const TDisplayBitmap& picture, const std::string& path) {
  SaveByExtension(path, UpperExtension(path), picture);
}

void WriteFileSafely(const std::string& path, const uint8_t* data, size_t size) {
  if (path.empty()) throw SaveError("Cannot write a file without a name");
  fs::path target = path;
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(target, ec))) {
    fs::path real = fs::canonical(target, ec);
    if (!ec) target = real;  // a dangling link is replaced by the new file
  }
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");

  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) throw SaveError(WriteFailure(path, EISDIR));
  if (exists && !S_ISREG(old.st_mode)) {
    // A device or a pipe (/dev/stdout) cannot be replaced, and must not be:
    // the bytes go straight into it.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) throw SaveError(WriteFailure(path, errno));
    const int err = WriteAll(fd, data, size);
    ::close(fd);
    if (err) throw SaveError(WriteFailure(path, err));
    return;
  }

  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temp = TempName(dir, target);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt >= 100)) throw SaveError(WriteFailure(path, errno));
  }
  const auto fail = [&](int err) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    throw SaveError(WriteFailure(path, err));
  };

  if (exists && S_ISREG(old.st_mode)) {
    // The new file takes the old one's place: keep its permissions and, where
    // allowed, its owner.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) { /* not allowed: keep ours */ }
    if (::fchmod(fd, old.st_mode & 07777) != 0) fail(errno);
  }

  if (const int err = WriteAll(fd, data, size)) fail(err);
  if (::fsync(fd) != 0) fail(errno);
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) fail(errno);
  if (::rename(temp.c_str(), target.c_str()) != 0) fail(errno);

  // Make the new directory entry durable too; the file is in place already,
  // so a folder that cannot be synced is no failure of the save.
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}

}  // namespace lumeno
