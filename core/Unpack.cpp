#include "core/Unpack.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace lumeno {

namespace {

// What one control byte did: how much to add to the counter, or stop.
constexpr int64_t StopUnpacking = -1;

// The loop every unpacker shares. The counter counts input bytes consumed
// (each format says exactly how much a control adds); the unpacker stops with
// at most one byte of the budget unread, when a step reports the end of the
// data, when the counter has passed counterLimit, or once the output has grown
// by maxOutput bytes. The last check is checked before each control byte, so
// one run may take the output past the limit by at most its own length.
template <class Step>
void UnpackLoop(TQFile& src, TQFile& dst, int budget, int64_t maxOutput, Step step,
                int64_t counterLimit = std::numeric_limits<int64_t>::max()) {
  const int64_t outStart = dst.Position();
  const int64_t end = int64_t(budget) - 1;
  int64_t counter = 0;
  while (counter < end && counter <= counterLimit && dst.Position() - outStart < maxOutput) {
    const int64_t add = step(src.ReadByte());
    if (add == StopUnpacking) return;
    counter += add;
  }
}

// A literal of n bytes. n = 0 copies nothing (CopyFrom would take a count of
// 0 as "the whole source").
void Literal(TQFile& src, TQFile& dst, int64_t n) {
  if (n > 0) dst.CopyFrom(src, int(n), 0);
}

// A run of one already-read value.
void WriteRun(TQFile& dst, uint8_t value, int times) {
  if (times < 1) return;
  const std::vector<uint8_t> run(size_t(times), value);
  dst.WriteBlock(run.data(), run.size());
}

// Copies every byte, except that escape + two bytes is a run. A run adds 2 to
// the counter although it consumes three bytes, as the formats' own decoders
// count; so on data with runs these read one byte past the budget per run.
template <class Run>
void UnpackEscaped(TQFile& src, TQFile& dst, int budget, int64_t maxOutput, uint8_t escape,
                   Run run) {
  UnpackLoop(src, dst, budget, maxOutput, [&](uint8_t b) -> int64_t {
    if (b != escape) {
      dst.WriteByte(b);
      return 1;
    }
    return run() ? 2 : StopUnpacking;
  });
}

}  // namespace

void UnpackPackBits(TQFile& src, TQFile& dst, int budget, int unit, int64_t maxOutput) {
  UnpackLoop(src, dst, budget, maxOutput, [&](uint8_t m) -> int64_t {
    const int c = int8_t(m);
    if (c == -128) return 1;
    if (c < 0) {
      dst.CopyRepeated(src, unit, 1 - c);
      return int64_t(unit) + 1;
    }
    const int64_t n = int64_t(c + 1) * unit;
    Literal(src, dst, n);
    return n + 1;
  });
}

void UnpackTargaRle(TQFile& src, TQFile& dst, int budget, int unit, int64_t maxOutput) {
  // Whole packets, the one that crosses maxOutput included.
  TTargaRle packets(src, budget, unit, maxOutput);
  ByteArr bytes;
  while (packets.NextPacket()) {
    bytes.resize(size_t(packets.Pending()));
    packets.Read(bytes.data(), bytes.size());
    dst.WriteBlock(bytes.data(), bytes.size());
  }
  if (packets.CutShort()) throw StreamError("Targa literal runs past the end of the data");
}

TTargaRle::TTargaRle(TQFile& src, int budget, int unit, int64_t maxOutput)
    : Src(src), Unit(std::max(unit, 0)), End(int64_t(budget) - 1), MaxOutput(maxOutput) {}

bool TTargaRle::NextPacket() {
  if (Pending() > 0) return true;
  if (Ended || Counter >= End || Queued >= MaxOutput) return !(Ended = true);
  const uint8_t m = Src.ReadByte();
  if (m >= 128) {
    Value = Src.ReadBytes(Unit);
    Phase = 0;
    RepeatBytes = Value.empty() ? 0 : int64_t(m - 127) * Unit;
    Counter += Unit + 1;
  } else {
    const int64_t n = int64_t(m + 1) * Unit;
    if (Src.Remaining() < n) {
      Cut = true;
      return !(Ended = true);
    }
    LiteralBytes = n;
    Counter += n + 1;
  }
  Queued += Pending();
  return true;
}

void TTargaRle::Read(uint8_t* out, size_t n) {
  size_t k = 0;
  while (k < n) {
    if (RepeatBytes > 0) {
      for (; RepeatBytes > 0 && k < n; --RepeatBytes) {
        out[k++] = Value[Phase];
        Phase = Phase + 1 == Value.size() ? 0 : Phase + 1;
      }
    } else if (LiteralBytes > 0) {
      const int64_t take = std::min<int64_t>(LiteralBytes, int64_t(n - k));
      Src.ReadBlock(out + k, int(take));
      k += size_t(take);
      LiteralBytes -= take;
    } else if (!NextPacket()) {
      std::fill(out + k, out + n, uint8_t(0));
      return;
    }
  }
}

void UnpackSgiRle(TQFile& src, TQFile& dst, int budget, int unit, int64_t maxOutput) {
  // A control byte of 0 is a run of nothing, not the end of a row: the
  // unpacker goes on until its budget is used.
  UnpackLoop(src, dst, budget, maxOutput, [&](uint8_t m) -> int64_t {
    if (m <= 128) {
      dst.CopyRepeated(src, unit, m);
      return int64_t(unit) + 1;
    }
    const int64_t n = int64_t(m - 128) * unit;
    Literal(src, dst, n);
    return n + 1;
  });
}

void UnpackPcxRle(TQFile& src, TQFile& dst, int budget, int64_t maxOutput) {
  UnpackLoop(src, dst, budget, maxOutput, [&](uint8_t m) -> int64_t {
    if (m >= 192) {
      dst.CopyRepeated(src, 1, m - 192);
      return 2;
    }
    dst.WriteByte(m);
    return 1;
  });
}

void UnpackPgcRle(TQFile& src, TQFile& dst, int budget, int64_t maxOutput) {
  UnpackLoop(src, dst, budget, maxOutput, [&](uint8_t m) -> int64_t {
    if (m >= 128) {
      dst.CopyRepeated(src, 1, m - 128);
      return 2;
    }
    Literal(src, dst, m);
    return int64_t(m) + 1;
  });
}

void UnpackCprRle(TQFile& src, TQFile& dst, int budget, int64_t maxOutput) {
  // The format never holds more than 9000 packed bytes; past that the data is
  // over whatever the budget says.
  constexpr int64_t CprCounterLimit = 9000;
  UnpackLoop(
      src, dst, budget, maxOutput,
      [&](uint8_t m) -> int64_t {
        if (m == 128) {
          const int n = src.ReadWordBE();
          Literal(src, dst, n);
          return 2 + int64_t(n) + 1;
        }
        if (m > 128) {
          Literal(src, dst, m - 128);
          return int64_t(m - 128) + 1;
        }
        if (m == 0) {
          dst.CopyRepeated(src, 1, src.ReadWordBE());
          return 2 + 2;
        }
        dst.CopyRepeated(src, 1, m);
        return 2;
      },
      CprCounterLimit);
}

void UnpackEscapeC2(TQFile& src, TQFile& dst, int budget, int64_t maxOutput) {
  UnpackEscaped(src, dst, budget, maxOutput, 0xC2, [&] {
    const uint8_t count = src.ReadByte();
    if (count == 0) return false;  // the format's end marker
    dst.CopyRepeated(src, 1, count);
    return true;
  });
}

void UnpackEscapeCountValue(TQFile& src, TQFile& dst, int budget, uint8_t escape,
                            int64_t maxOutput) {
  // The format's decoded data starts with two spaces that the file leaves out.
  dst.WriteText("  ");
  UnpackEscaped(src, dst, budget, maxOutput, escape, [&] {
    const uint8_t count = src.ReadByte();
    dst.CopyRepeated(src, 1, count);
    return true;
  });
}

void UnpackEscapeFE(TQFile& src, TQFile& dst, int budget, int64_t maxOutput) {
  UnpackEscaped(src, dst, budget, maxOutput, 0xFE, [&] {
    const uint8_t value = src.ReadByte();
    WriteRun(dst, value, src.ReadByte());
    return true;
  });
}

bool UnpackEscapeBackwards(std::span<const uint8_t> packed, uint8_t escape, std::span<uint8_t> out) {
  size_t in = packed.size();  // bytes of packed still unread, read from the back
  size_t left = out.size();   // bytes of out still to fill, filled from the back
  while (left > 0) {
    if (in == 0) return false;
    const uint8_t b = packed[--in];
    if (b != escape) {
      out[--left] = b;
      continue;
    }
    if (in < 2) return false;
    const uint8_t stored = packed[--in];
    const size_t count = stored == 0 ? 256 : stored;
    const uint8_t value = packed[--in];
    if (count > left) return false;
    for (size_t i = 0; i < count; ++i) out[--left] = value;
  }
  return true;
}

}  // namespace lumeno
