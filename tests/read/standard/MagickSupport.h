// Fixtures made at run time by ImageMagick and netpbm, and pixel comparisons
// against their decodings. Tests that need a tool skip when it is missing,
// and fail instead when the environment variable CI is set.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "TestSupport.h"
#include "core/DisplayBitmap.h"
#include "core/DisplayConversion.h"
#include "read/ReadImage.h"

namespace lumeno::test {

inline bool HaveTool(const std::string& name) { return !FindTool(name).empty(); }

#define REQUIRE_TOOL(name) REQUIRE_PEER_TOOL(name)

// Runs a shell command line; true on exit status 0.
inline bool Shell(const std::string& commandLine) { return RunCommand(commandLine).Status == 0; }

// Parses a PAM file of 8-bit samples (1 to 4 per pixel) into ARGB.
inline TDisplayBitmap ParsePam(const std::vector<uint8_t>& bytes) {
  const std::string text(bytes.begin(), bytes.end());
  const size_t end = text.find("ENDHDR\n");
  if (end == std::string::npos) return {};
  std::istringstream head(text.substr(0, end));
  std::string key;
  int w = 0, h = 0, depth = 0, maxval = 0;
  while (head >> key) {
    if (key == "WIDTH") head >> w;
    else if (key == "HEIGHT") head >> h;
    else if (key == "DEPTH") head >> depth;
    else if (key == "MAXVAL") head >> maxval;
  }
  if (w <= 0 || h <= 0 || depth < 1 || depth > 4 || maxval != 255) return {};
  const size_t at = end + 7;
  if (bytes.size() < at + size_t(w) * size_t(h) * size_t(depth)) return {};
  TDisplayBitmap out(w, h);
  for (size_t i = 0; i < out.Bits.size(); ++i) {
    const uint8_t* s = bytes.data() + at + i * size_t(depth);
    const bool gray = depth <= 2;
    const int r = s[0], g = gray ? s[0] : s[1], b = gray ? s[0] : s[2];
    const int a = depth == 2 ? s[1] : depth == 4 ? s[3] : 255;
    out.Bits[i] = PackARGB(r, g, b, a);
  }
  return out;
}

// The first frame of path as ImageMagick decodes it, 8 bits per channel.
inline TDisplayBitmap MagickPixels(const std::string& path, const std::string& options = "") {
  TempDir tmp;
  const std::string pam = tmp.File("x.pam");
  if (!Shell("convert " + Quote(path + "[0]") + " " + options + " -depth 8 " + Quote(pam))) return {};
  return ParsePam(ReadFileBytes(pam));
}

// The Python with Pillow, or empty.
inline std::string PillowPython() {
  for (const char* py : {"/usr/bin/python3", "python3"})
    if (Shell(std::string(py) + " -c 'import PIL.Image' 2>/dev/null")) return py;
  return {};
}

#define REQUIRE_PILLOW()                                     \
  const std::string pillow = ::lumeno::test::PillowPython(); \
  REQUIRE_PEER_AVAILABLE(!pillow.empty(), "python3 with Pillow")

// The first frame of path as Pillow decodes it, as RGBA.
inline TDisplayBitmap PillowPixels(const std::string& python, const std::string& path) {
  TempDir tmp;
  const std::string pam = tmp.File("x.pam");
  const std::string script =
      "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('RGBA')\n"
      "open(sys.argv[2], 'wb').write(b'P7\\nWIDTH %d\\nHEIGHT %d\\nDEPTH 4\\nMAXVAL 255\\n"
      "TUPLTYPE RGB_ALPHA\\nENDHDR\\n' % im.size + im.tobytes())\n";
  const std::string scriptPath = tmp.File("decode.py");
  WriteFileBytes(scriptPath, std::vector<uint8_t>(script.begin(), script.end()));
  if (!Shell(python + " " + Quote(scriptPath) + " " + Quote(path) + " " + Quote(pam))) return {};
  return ParsePam(ReadFileBytes(pam));
}

// path through the program's read dispatcher.
inline TDisplayBitmap OurPixels(const std::string& path, ResultCode* code = nullptr) {
  std::unique_ptr<TQBitmap> bmp;
  const ResultCode c = ReadImageFile(path, "", bmp);
  if (code) *code = c;
  return c == ResultOk ? BufferToBitmap(*bmp) : TDisplayBitmap();
}

// Largest channel difference, or -1 when the sizes differ. Pixels that are
// fully transparent in both count as equal whatever their colour.
inline int MaxDiff(const TDisplayBitmap& a, const TDisplayBitmap& b) {
  if (a.Width != b.Width || a.Height != b.Height || a.Empty()) return -1;
  int worst = 0;
  for (size_t i = 0; i < a.Bits.size(); ++i) {
    const uint32_t p = a.Bits[i], q = b.Bits[i];
    if (AlphaOf(p) == 0 && AlphaOf(q) == 0) continue;
    for (int s = 0; s < 32; s += 8) worst = std::max(worst, std::abs(int((p >> s) & 0xFF) - int((q >> s) & 0xFF)));
  }
  return worst;
}

// Mean absolute channel difference over red, green and blue.
inline double MeanDiff(const TDisplayBitmap& a, const TDisplayBitmap& b) {
  if (a.Width != b.Width || a.Height != b.Height || a.Empty()) return 1e9;
  double sum = 0;
  for (size_t i = 0; i < a.Bits.size(); ++i)
    for (int s = 0; s < 24; s += 8) sum += std::abs(int((a.Bits[i] >> s) & 0xFF) - int((b.Bits[i] >> s) & 0xFF));
  return sum / (3.0 * double(a.Bits.size()));
}

// A smooth colour picture of an odd size (rows not a multiple of 4 bytes in
// any packing), written by ImageMagick to path. With alpha, the alpha falls
// from 255 at the left to 128 at the right.
inline bool MakeBasePicture(const std::string& path, bool alpha = false) {
  std::string cmd = "convert -size 37x23 xc: -sparse-color bilinear "
                    "'0,0 red 36,0 yellow 0,22 blue 36,22 rgb(20,200,90)'";
  if (alpha) cmd += " -alpha set -channel A -fx '1-0.5*i/w' +channel";
  return Shell(cmd + " -depth 8 " + Quote(path));
}

}  // namespace lumeno::test
