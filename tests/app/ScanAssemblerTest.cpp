// The picture of a scanned page built from hand-built frames, without a
// scanner, the scanner library or a window.
#include <QtTest>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "app/ScanAssembler.h"

using namespace lumeno;

namespace {

using TFrame = std::vector<uint8_t>;

TScanParameters Params(int format, int ppl, int bpl, int lines, int depth, bool last = true) {
  TScanParameters p;
  p.Format = format;
  p.PixelsPerLine = ppl;
  p.BytesPerLine = bpl;
  p.Lines = lines;
  p.Depth = depth;
  p.LastFrame = last;
  return p;
}

// Feeds a frame in pieces of chunk bytes (rows and pieces do not line up).
ResultCode Feed(TScanAssembler& a, const TScanParameters& p, const TFrame& data, size_t chunk = 5) {
  ResultCode code = a.BeginFrame(p);
  if (code != ResultOk) return code;
  for (size_t at = 0; at < data.size(); at += chunk) {
    code = a.Add(data.data() + at, std::min(chunk, data.size() - at));
    if (code != ResultOk) return code;
  }
  return a.EndFrame();
}

TFrame Words(std::initializer_list<uint16_t> values) {
  TFrame bytes(values.size() * 2);
  std::memcpy(bytes.data(), values.begin(), bytes.size());  // the machine's byte order
  return bytes;
}

}  // namespace

class ScanAssemblerTest : public QObject {
  Q_OBJECT

 private slots:
  void assemblesFrames() {
    {
      // One bit gray, 10 pixels in 2 bytes plus a padding byte: 1 is black.
      TScanAssembler a;
      QCOMPARE(Feed(a, Params(TScanParameters::Gray, 10, 3, 2, 1), {0xA0, 0x40, 0xEE, 0xFF, 0xC0, 0x00}), ResultOk);
      QVERIFY(a.Complete());
      const TDisplayBitmap b = a.TakeBitmap();
      QCOMPARE(b.Width, 10);
      QCOMPARE(b.Height, 2);
      const uint32_t K = 0xFF000000, W = 0xFFFFFFFF;
      QCOMPARE(b.Bits, (std::vector<uint32_t>{K, W, K, W, W, W, W, W, W, K,  //
                                              K, K, K, K, K, K, K, K, K, K}));
    }
    {
      // 16 bits a sample in the machine's order, scaled to 8 with rounding;
      // a colour row of two pixels and two padding bytes.
      TScanAssembler a;
      TFrame data = Words({0xFFFF, 0x0000, 0x8080, 0x0101, 0x7F7F, 0x0080});
      data.insert(data.end(), {0xAA, 0xBB});
      QCOMPARE(Feed(a, Params(TScanParameters::Rgb, 2, 14, 1, 16), data, 3), ResultOk);
      QCOMPARE(a.TakeBitmap().Bits, (std::vector<uint32_t>{0xFFFF0080, 0xFF017F00}));
    }
    {
      // Eight-bit colour, and gray.
      TScanAssembler a;
      QCOMPARE(Feed(a, Params(TScanParameters::Rgb, 2, 6, 1, 8), {1, 2, 3, 4, 5, 6}), ResultOk);
      QCOMPARE(a.TakeBitmap().Bits, (std::vector<uint32_t>{0xFF010203, 0xFF040506}));
      TScanAssembler g;
      QCOMPARE(Feed(g, Params(TScanParameters::Gray, 3, 3, 1, 8), {0, 0x80, 0xFF}), ResultOk);
      QCOMPARE(g.TakeBitmap().Bits, (std::vector<uint32_t>{0xFF000000, 0xFF808080, 0xFFFFFFFF}));
    }
  }

  void assemblesSeparateColourFrames() {
    // Green, blue, then red: the page is complete with the last frame.
    TScanAssembler a;
    QCOMPARE(Feed(a, Params(TScanParameters::Green, 2, 2, 2, 8, false), {1, 2, 3, 4}), ResultOk);
    QVERIFY(!a.Complete());
    QCOMPARE(Feed(a, Params(TScanParameters::Blue, 2, 2, 2, 8, false), {5, 6, 7, 8}), ResultOk);
    QCOMPARE(Feed(a, Params(TScanParameters::Red, 2, 2, 2, 8, true), {9, 10, 11, 12}), ResultOk);
    QVERIFY(a.Complete());
    QCOMPARE(a.TakeBitmap().Bits, (std::vector<uint32_t>{0xFF090105, 0xFF0A0206, 0xFF0B0307, 0xFF0C0408}));

    // A later frame of another width, or a gray frame after a red one, is
    // not part of the same page.
    TScanAssembler b;
    QCOMPARE(Feed(b, Params(TScanParameters::Red, 2, 2, 1, 8, false), {1, 2}), ResultOk);
    QCOMPARE(b.BeginFrame(Params(TScanParameters::Green, 3, 3, 1, 8, false)), ResultSubformat);
    QCOMPARE(b.BeginFrame(Params(TScanParameters::Gray, 2, 2, 1, 8)), ResultSubformat);
  }

  void handScannerGrowsUntilTheEnd() {
    TScanAssembler a;
    TFrame data;
    for (int row = 0; row < 7; ++row) data.insert(data.end(), {uint8_t(row), uint8_t(row * 10), 0xEE});
    QCOMPARE(Feed(a, Params(TScanParameters::Gray, 2, 3, -1, 8), data, 4), ResultOk);
    const TDisplayBitmap b = a.TakeBitmap();
    QCOMPARE(b.Height, 7);
    QCOMPARE(b.Pixel(1, 6), 0xFF3C3C3Cu);

    // Separate frames of unknown height: the first frame sets the height.
    TScanAssembler c;
    QCOMPARE(Feed(c, Params(TScanParameters::Red, 1, 1, -1, 8, false), {1, 2, 3}), ResultOk);
    QCOMPARE(Feed(c, Params(TScanParameters::Green, 1, 1, -1, 8, false), {4, 5, 6, 7, 8}), ResultOk);
    QCOMPARE(Feed(c, Params(TScanParameters::Blue, 1, 1, -1, 8, true), {9}), ResultOk);
    QCOMPARE(c.TakeBitmap().Bits, (std::vector<uint32_t>{0xFF010409, 0xFF020500, 0xFF030600}));
  }

  void refusesWhatItCannotHold() {
    TScanAssembler a;
    QCOMPARE(a.BeginFrame(Params(TScanParameters::Gray, 70000, 70000, 10, 8)), ResultTooLarge);
    QCOMPARE(a.BeginFrame(Params(TScanParameters::Gray, 10000, 10000, 10000, 8)), ResultTooLarge);
    QCOMPARE(a.BeginFrame(Params(TScanParameters::Rgb, 10, 29, 10, 8)), ResultSubformat);  // row too short
    QCOMPARE(a.BeginFrame(Params(TScanParameters::Gray, 10, 10, 10, 4)), ResultSubformat);
    QCOMPARE(a.BeginFrame(Params(7, 10, 10, 10, 8)), ResultSubformat);

    // A scanner that stops early gives a shorter page; one that sends no row
    // gives none.
    TScanAssembler s;
    QCOMPARE(Feed(s, Params(TScanParameters::Gray, 2, 2, 10, 8), {1, 2, 3, 4, 5}), ResultOk);
    QCOMPARE(s.TakeBitmap().Height, 2);
    TScanAssembler e;
    QCOMPARE(Feed(e, Params(TScanParameters::Gray, 2, 2, 10, 8), {}), ResultCantOpen);
  }

};

QTEST_GUILESS_MAIN(ScanAssemblerTest)
#include "ScanAssemblerTest.moc"
