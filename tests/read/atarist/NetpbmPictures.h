// Small helpers for tests that check a decoding against netpbm: writing a
// PPM or PBM, parsing the PPM a netpbm tool prints, and comparing.
#pragma once

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/ImageBuffer.h"

namespace lumeno::test {

// An RGB picture with samples 0..Maxval, row-major.
struct TRgbPicture {
  int Width = 0, Height = 0, Maxval = 255;
  std::vector<uint8_t> Rgb;  // 3 bytes a pixel
  const uint8_t* At(int x, int y) const { return &Rgb[(size_t(y) * size_t(Width) + size_t(x)) * 3]; }
  uint8_t* At(int x, int y) { return &Rgb[(size_t(y) * size_t(Width) + size_t(x)) * 3]; }
};

inline TRgbPicture MakePicture(int width, int height, int maxval) {
  TRgbPicture p;
  p.Width = width;
  p.Height = height;
  p.Maxval = maxval;
  p.Rgb.assign(size_t(width) * size_t(height) * 3, 0);
  return p;
}

inline std::vector<uint8_t> PpmBytes(const TRgbPicture& p) {
  const std::string head =
      "P6\n" + std::to_string(p.Width) + " " + std::to_string(p.Height) + "\n" + std::to_string(p.Maxval) + "\n";
  std::vector<uint8_t> out(head.begin(), head.end());
  out.insert(out.end(), p.Rgb.begin(), p.Rgb.end());
  return out;
}

// A raw PBM: 1 is black.
inline std::vector<uint8_t> PbmBytes(int width, int height, const std::vector<bool>& black) {
  const std::string head = "P4\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
  std::vector<uint8_t> out(head.begin(), head.end());
  const int rowBytes = (width + 7) / 8;
  for (int y = 0; y < height; ++y)
    for (int b = 0; b < rowBytes; ++b) {
      uint8_t v = 0;
      for (int i = 0; i < 8; ++i) {
        const int x = b * 8 + i;
        if (x < width && black[size_t(y) * size_t(width) + size_t(x)]) v |= uint8_t(0x80 >> i);
      }
      out.push_back(v);
    }
  return out;
}

// Parses a raw PPM (P6, maxval below 256), as netpbm's converters print it.
inline std::optional<TRgbPicture> ParsePpm(const std::string& text) {
  size_t pos = 0;
  auto token = [&]() -> std::string {
    for (;;) {
      while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
      if (pos < text.size() && text[pos] == '#') {
        while (pos < text.size() && text[pos] != '\n') ++pos;
        continue;
      }
      break;
    }
    const size_t start = pos;
    while (pos < text.size() && !std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    return text.substr(start, pos - start);
  };
  if (token() != "P6") return std::nullopt;
  TRgbPicture p;
  p.Width = std::stoi(token());
  p.Height = std::stoi(token());
  p.Maxval = std::stoi(token());
  ++pos;  // the single whitespace before the samples
  const size_t n = size_t(p.Width) * size_t(p.Height) * 3;
  if (p.Maxval > 255 || text.size() < pos + n) return std::nullopt;
  p.Rgb.assign(text.begin() + long(pos), text.begin() + long(pos + n));
  return p;
}

// Runs "TOOL < input" and parses the PPM it prints.
inline std::optional<TRgbPicture> ToolToPpm(const std::string& tool, const std::string& input) {
  const CommandResult r = RunCommand(Quote(tool) + " " + Quote(input));
  if (r.Status != 0) return std::nullopt;
  return ParsePpm(r.Out);
}

// Runs "TOOL [args] input" and returns what it prints, or nothing on failure.
inline std::optional<std::vector<uint8_t>> RunTool(const std::string& tool, const std::string& args,
                                                   const std::string& input) {
  const CommandResult r = RunCommand(Quote(tool) + " " + args + " " + Quote(input));
  if (r.Status != 0) return std::nullopt;
  return std::vector<uint8_t>(r.Out.begin(), r.Out.end());
}

}  // namespace lumeno::test
