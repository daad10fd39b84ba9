#include "core/SafeFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>

namespace lumeno {

namespace {

namespace fs = std::filesystem;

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

// The process whose save made name, when name has the form TempName gives
// (".NAME.lumeno-PID-N", NAME not empty, the numbers in decimal as written);
// 0 for any other name.
pid_t TempNameOwner(std::string_view name) {
  static constexpr std::string_view Mark = ".lumeno-";
  const size_t mark = name.rfind(Mark);
  // NAME is the target's name cut to 100 bytes.
  if (name.empty() || name[0] != '.' || mark == std::string_view::npos || mark < 2 || mark > 101) return 0;
  const std::string_view numbers = name.substr(mark + Mark.size());
  const size_t dash = numbers.find('-');
  if (dash == std::string_view::npos) return 0;
  const auto decimal = [](std::string_view digits) {
    return !digits.empty() && digits.size() <= 10 && (digits == "0" || digits[0] != '0') &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  const std::string_view pid = numbers.substr(0, dash), counter = numbers.substr(dash + 1);
  if (!decimal(pid) || !decimal(counter)) return 0;
  const long long value = std::stoll(std::string(pid));
  return value > 0 && value <= INT_MAX ? pid_t(value) : 0;
}

bool ProcessRuns(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// Where the file system has no unnamed files, a save killed before its end
// (kill -9, a power cut) leaves its hidden file behind, and nothing else
// would ever remove it. A save into a folder removes the hidden files of
// saves whose process no longer runs: only regular files whose name has
// exactly the form of TempName, never a file of the user's, nor the hidden
// file of a save under way in this or another running process. A folder is
// looked through at most once a minute, so that a batch into one folder does
// not read the folder for every file.
void RemoveLeftoverTempFiles(const fs::path& dir) {
  struct stat folder {};
  if (::stat(dir.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) return;
  {
    static std::mutex mutex;
    static std::map<std::string, std::chrono::steady_clock::time_point> swept;
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard<std::mutex> lock(mutex);
    auto [at, fresh] = swept.try_emplace(dir.string(), now);
    if (!fresh && now - at->second < std::chrono::minutes(1)) return;
    at->second = now;
  }
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  const int fd = ::dirfd(d);
  while (const dirent* entry = ::readdir(d)) {
    const pid_t owner = TempNameOwner(entry->d_name);
    if (owner == 0 || ProcessRuns(owner)) continue;
    struct stat st {};
    if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    ::unlinkat(fd, entry->d_name, 0);
  }
  ::closedir(d);
}

std::atomic<bool> unnamedFilesWanted{true};

// The file a save writes before it replaces the target. Where the file
// system allows it, the file has no name while it is written (O_TMPFILE):
// a save that fails, or a program that is killed, leaves nothing behind. It
// gets a name only when it is complete, by linking it (through
// /proc/self/fd) straight to the target when there is none, else to a
// hidden name that is renamed over the target at once. Elsewhere it is a
// hidden file from the start, removed again on every way out but success.
class NewFile {
 public:
  int Fd = -1;

  NewFile(fs::path dir, fs::path target) : Dir(std::move(dir)), Target(std::move(target)) {}
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile() {
    if (Fd >= 0) ::close(Fd);
    if (!Name.empty()) ::unlink(Name.c_str());
  }

  const fs::path& Folder() const { return Dir; }
  void Retarget(fs::path target) { Target = std::move(target); }

  // 0 or the error number.
  int Open() {
    // An unnamed file can only be given a name through /proc.
    static const bool canLink = ::access("/proc/self/fd", F_OK) == 0;
    if (canLink && unnamedFilesWanted) {
      Fd = ::open(Dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
      if (Fd >= 0) return 0;
      // Kernels or file systems without unnamed files say so in one of these
      // ways; any other error is the folder's own.
      if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    }
    for (int attempt = 0;; ++attempt) {
      Name = TempName(Dir, Target);
      Fd = ::open(Name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (Fd >= 0) return 0;
      const int err = errno;
      Name.clear();
      if (err != EEXIST || attempt >= 100) return err;
    }
  }

  // Puts the complete, synced file in the target's place; 0 or the error
  // number. Afterwards nothing is left to clean up.
  int Publish(bool targetExists) {
    if (!Name.empty()) {
      if (const int err = Close()) return err;
      return RenameOverTarget();
    }
    // The file is on the disk already (fsync), so closing it can no longer
    // lose data; it is closed only once it has its place.
    if (!targetExists && Link(Target.string()) == 0) {
      Close();
      return 0;
    }
    // No call replaces a file with an unnamed one: a hidden name first,
    // renamed over the target right away.
    for (int attempt = 0;; ++attempt) {
      const std::string name = TempName(Dir, Target);
      const int err = Link(name);
      if (err == 0) {
        Name = name;
        break;
      }
      if (err != EEXIST || attempt >= 100) return err;
    }
    const int err = RenameOverTarget();
    Close();
    return err;
  }

 private:
  fs::path Dir, Target;
  std::string Name;  // the hidden name while the file has one; removed unless published

  int Link(const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(Fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0
                                                                                              : errno;
  }

  int Close() {
    const int closed = ::close(Fd);
    Fd = -1;
    return closed == 0 ? 0 : errno;
  }

  int RenameOverTarget() {
    if (::rename(Name.c_str(), Target.c_str()) != 0) return errno;
    Name.clear();
    return 0;
  }
};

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

void UseUnnamedFiles(bool use) { unnamedFilesWanted = use; }

namespace {

// Where the bytes for path go: the file itself, or the file a symbolic link
// points to (a dangling link is replaced by the new file).
struct SaveTarget {
  fs::path File, Folder;
  bool Exists = false;
  struct stat Old {};
};

SaveTarget ResolveTarget(const std::string& path) {
  if (path.empty()) throw SaveError("Cannot write a file without a name");
  SaveTarget t;
  t.File = path;
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(t.File, ec))) {
    fs::path real = fs::canonical(t.File, ec);
    if (!ec) t.File = real;
  }
  t.Folder = t.File.has_parent_path() ? t.File.parent_path() : fs::path(".");
  t.Exists = ::stat(t.File.c_str(), &t.Old) == 0;
  if (t.Exists && S_ISDIR(t.Old.st_mode)) throw SaveError(WriteFailure(path, EISDIR));
  return t;
}

// A device or a pipe (/dev/stdout) cannot be replaced, and must not be: the
// bytes go straight into it.
bool IsStreamTarget(const SaveTarget& t) { return t.Exists && !S_ISREG(t.Old.st_mode); }

bool SameFolder(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return a == b || fs::equivalent(a, b, ec);
}

}  // namespace

// The new file behind a TSaveFile, or the device written straight into.
struct TSaveFile::Pending {
  std::optional<NewFile> File;
  int DeviceFd = -1;
  ~Pending() {
    if (DeviceFd >= 0) ::close(DeviceFd);
  }
  int Fd() const { return File ? File->Fd : DeviceFd; }
};

TSaveFile::TSaveFile(const std::string& path)
    : Path(path), File(std::make_unique<Pending>()), Out(TQFile(TQFile::MemoryPath, "w")) {
  const SaveTarget t = ResolveTarget(path);
  if (IsStreamTarget(t)) {
    File->DeviceFd = ::open(t.File.c_str(), O_WRONLY | O_CLOEXEC);
    if (File->DeviceFd < 0) throw SaveError(WriteFailure(path, errno));
  } else {
    // A file the user may not write is refused before anything is made.
    if (t.Exists && ::faccessat(AT_FDCWD, t.File.c_str(), W_OK, AT_EACCESS) != 0)
      throw SaveError(WriteFailure(path, errno));
    RemoveLeftoverTempFiles(t.Folder);
    File->File.emplace(t.Folder, t.File);
    if (const int err = File->File->Open()) throw SaveError(WriteFailure(path, err));
  }
  Out = TQFile::ToDescriptor(File->Fd(), path);
}

TSaveFile::~TSaveFile() = default;

void TSaveFile::Publish() { PublishAs(Path); }

void TSaveFile::Sync() {
  if (!File) throw SaveError("Cannot write file \"" + Path + "\" twice from one save");
  try {
    Out.Flush();
  } catch (const StreamError& e) {
    throw SaveError(e.what());
  }
  if (!File->File) return;  // a device: nothing to sync
  if (::fsync(File->Fd()) != 0) throw SaveError(WriteFailure(Path, errno));
  FSynced = true;
}

bool SyncFolder(const std::string& folder) {
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return false;
  const bool ok = ::fsync(dirFd) == 0;
  ::close(dirFd);
  return ok;
}

void TSaveFile::PublishAs(const std::string& path, bool syncFolder) {
  if (!File) throw SaveError("Cannot write file \"" + path + "\" twice from one save");
  try {
    Out.Flush();
  } catch (const StreamError& e) {
    throw SaveError(e.what());
  }
  if (!File->File) return;  // a device: the bytes are in it already
  const SaveTarget t = ResolveTarget(path);
  if (IsStreamTarget(t) || !SameFolder(t.Folder, File->File->Folder())) {
    // The file cannot be moved there: its bytes are copied, a chunk at a
    // time, into a save of their own at that place.
    struct stat st {};
    if (::fstat(File->Fd(), &st) != 0) throw SaveError(WriteFailure(path, errno));
    TSaveFile there(path);
    ByteArr chunk(TQFile::StreamChunk);
    for (off_t at = 0; at < st.st_size;) {
      const ssize_t n = ::pread(File->Fd(), chunk.data(), chunk.size(), at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw SaveError(WriteFailure(path, n == 0 ? EIO : errno));
      try {
        there.Stream().WriteBlock(chunk.data(), size_t(n));
      } catch (const StreamError& e) {
        throw SaveError(e.what());
      }
      at += n;
    }
    there.Publish();
    File.reset();
    return;
  }
  NewFile& file = *File->File;
  file.Retarget(t.File);
  if (t.Exists) {
    // A file the user may not write is not the user's to replace.
    if (::faccessat(AT_FDCWD, t.File.c_str(), W_OK, AT_EACCESS) != 0) throw SaveError(WriteFailure(path, errno));
    // The new file takes the old one's place: keep its permissions and, where
    // allowed, its owner.
    if (::fchown(file.Fd, t.Old.st_uid, t.Old.st_gid) != 0) { /* not allowed: keep ours */ }
    if (::fchmod(file.Fd, t.Old.st_mode & 07777) != 0) throw SaveError(WriteFailure(path, errno));
  }
  // The bytes are on the disk before the file gets its name: a file synced
  // already (Sync, nothing written since) is not synced again.
  if (!FSynced && ::fsync(file.Fd) != 0) throw SaveError(WriteFailure(path, errno));
  if (const int err = file.Publish(t.Exists)) throw SaveError(WriteFailure(path, err));
  File.reset();

  // Make the new directory entry durable too; the file is in place already,
  // so a folder that cannot be synced is no failure of the save.
  if (syncFolder) SyncFolder(t.Folder);
}

void WriteFileSafely(const std::string& path, const uint8_t* data, size_t size) {
  const SaveTarget t = ResolveTarget(path);
  if (IsStreamTarget(t)) {
    const int fd = ::open(t.File.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) throw SaveError(WriteFailure(path, errno));
    const int err = WriteAll(fd, data, size);
    ::close(fd);
    if (err) throw SaveError(WriteFailure(path, err));
    return;
  }
  TSaveFile file(path);
  try {
    file.Stream().WriteBlock(data, size);
  } catch (const StreamError& e) {
    throw SaveError(e.what());
  }
  file.Publish();
}

void WriteFileInPlace(const std::string& path, const uint8_t* data, size_t size) {
  if (path.empty()) throw SaveError("Cannot write a file without a name");
  const bool existed = ::access(path.c_str(), F_OK) == 0;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw SaveError(WriteFailure(path, errno));
  int err = WriteAll(fd, data, size);
  if (::close(fd) != 0 && !err) err = errno;
  if (err) {
    if (!existed) ::unlink(path.c_str());
    throw SaveError(WriteFailure(path, err));
  }
}

}  // namespace lumeno
