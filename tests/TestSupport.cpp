/*
 * Turns bytes in memory into decoded bitmaps or result codes, and runs shell commands whose output
 * comes back as strings. Shell work goes through RunCommand: RunCli and FindTool build a quoted
 * line for it, and each call captures into its own TempDir, so calls share no files.
 */
#include "TestSupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "read/ReadImage.h"

namespace lumeno::test {

std::unique_ptr<TQBitmap> DecodeAs(const Bytes& bytes, const std::string& ext, ResultCode* code) {
  TQFile f = TQFile::FromBytes(bytes);
  std::unique_ptr<TQBitmap> bmp;
  const ResultCode c = ReadImageStream("/no/such/folder/picture." + ext, "", f, bmp);
  if (code) *code = c;
  return bmp;
}

ResultCode CodeAs(const Bytes& bytes, const std::string& ext) {
  ResultCode code;
  DecodeAs(bytes, ext, &code);
  return code;
}


TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "lumeno-test-XXXXXX").string();
  // mkdtemp overwrites the six X characters in place, so tmpl must be writable and Dir is set only
  // afterwards.
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  Dir = tmpl;
}

TempDir::~TempDir() {
  // The error_code overloads report failures here instead of throwing out of the destructor; a
  // failed removal passes silently.
  std::error_code ec;
  // A test may have made files read-only; give write access back first.
  for (auto it = std::filesystem::recursive_directory_iterator(Dir, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  // The iterator yields only what lies inside Dir, so the folder itself needs its own call.
  std::filesystem::permissions(Dir, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(Dir, ec);
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Closes the quotes around each apostrophe: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

CommandResult RunCommand(const std::string& commandLine) {
  TempDir tmp;
  const std::string out = tmp.File("out"), err = tmp.File("err");
  // In a line such as "a; b" the redirections apply to b alone.
  const std::string full = commandLine + " >" + Quote(out) + " 2>" + Quote(err);
  CommandResult r;
  const int raw = std::system(full.c_str());
  // Exit code 3 gives 3; a shell ended by a signal gives -1.
  r.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  auto slurp = [](const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  r.Out = slurp(out);
  r.Err = slurp(err);
  return r;
}

CommandResult RunCli(const std::string& arguments) {
  return RunCommand(Quote(LUMENO_CLI) + " " + arguments);
}

std::string FindTool(const std::string& name) {
  const CommandResult r = RunCommand("command -v " + Quote(name));
  if (r.Status != 0) return {};
  std::string p = r.Out;
  while (!p.empty() && (p.back() == '\n' || p.back() == '\r')) p.pop_back();
  return p;
}

// CI set to an empty string counts as unset.
bool UnderCi() {
  const char* ci = std::getenv("CI");
  return ci && *ci;
}

}  // namespace lumeno::test
