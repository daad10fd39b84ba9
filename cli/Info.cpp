#include <cstdio>
#include <memory>
#include <string>

#include "cli/Commands.h"
#include "core/FileNames.h"
#include "read/ReadImage.h"

namespace lumeno::cli {

namespace {

// The length of the well-formed UTF-8 sequence at s[i], or 0 when the bytes
// there are not one (a stray continuation byte, a cut or overlong sequence,
// a UTF-16 surrogate, or a value above U+10FFFF).
size_t Utf8SequenceAt(const std::string& s, size_t i) {
  const auto byte = [&](size_t k) { return k < s.size() ? uint8_t(s[k]) : uint8_t(0); };
  const uint8_t c = byte(i);
  const auto cont = [&](size_t k) { return (byte(k) & 0xC0) == 0x80; };
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return cont(i + 1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    const uint8_t c1 = byte(i + 1);
    if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F)) return 0;
    return cont(i + 1) && cont(i + 2) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    const uint8_t c1 = byte(i + 1);
    if ((c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 > 0x8F)) return 0;
    return cont(i + 1) && cont(i + 2) && cont(i + 3) ? 4 : 0;
  }
  return 0;
}

}  // namespace

// text as a JSON string. File names on Linux are bytes, not always UTF-8: a
// byte that is not part of well-formed UTF-8 becomes \udcXX (XX the byte),
// the form Python's json module and os.fsencode turn back into the same
// bytes, so the output stays valid UTF-8 and no name is lost.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  char hex[8];
  for (size_t i = 0; i < text.size();) {
    const uint8_t c = uint8_t(text[i]);
    const size_t n = Utf8SequenceAt(text, i);
    if (n == 0) {
      std::snprintf(hex, sizeof hex, "\\udc%02x", c);
      out += hex;
      ++i;
      continue;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      std::snprintf(hex, sizeof hex, "\\u%04x", c);
      out += hex;
    } else {
      out.append(text, i, n);
    }
    i += n;
  }
  return out + "\"";
}

// Per file: FILE<TAB>WIDTHxHEIGHT<TAB>EXT for a readable one, the message of
// a failed one on stderr; or with --json one JSON object per line for every
// file, failed ones included:
//   {"path": ..., "width": W, "height": H, "format": "KOA", "code": 0, "message": ""}
// (width and height null when the file was not read). The status is that of
// the last failure.
int CmdInfo(const Args& args) {
  bool json = false;
  std::string format;
  Args files;
  const int split = SplitArguments(args, format, files, [&](const Args& a, size_t& i) {
    if (a[i] != "--json") return OwnOption::No;
    json = true;
    return OwnOption::Taken;
  });
  if (split != ExitOk) return split;
  if (files.empty()) return Usage();
  int status = ExitOk;
  for (const std::string& path : files) {
    const std::string ext = format.empty() ? UpperExtension(path) : format;
    std::unique_ptr<TQBitmap> bmp;
    if (json) {
      TReadReport report;
      const ResultCode code = ReadInput(path, format, bmp, nullptr, &report);
      if (code != ResultOk) status = ExitReadFailedBase + code;
      const std::string size = code == ResultOk ? std::to_string(bmp->Width) + ", \"height\": " +
                                                      std::to_string(bmp->Height)
                                                : "null, \"height\": null";
      std::printf("{\"path\": %s, \"width\": %s, \"format\": %s, \"code\": %d, \"message\": %s}\n",
                  JsonString(path).c_str(), size.c_str(), JsonString(ext).c_str(), int(code),
                  JsonString(code == ResultOk ? "" : ResultMessage(code, path, report)).c_str());
      std::fflush(stdout);
      continue;
    }
    if (const int failed = ReadOrReport(path, format, bmp); failed != ExitOk) {
      status = failed;
      continue;
    }
    std::printf("%s\t%dx%d\t%s\n", path.c_str(), bmp->Width, bmp->Height, ext.c_str());
  }
  return status;
}

}  // namespace lumeno::cli
