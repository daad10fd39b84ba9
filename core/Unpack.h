// Run-length unpackers. Each reads control bytes from the source's position
// and appends the expanded bytes at the destination's position, until the
// input consumed reaches budget - 1 (see each format for what counts). Readers
// unpack into a memory TQFile, seek it to 0 and read the plain data from it.
//
// A literal that asks for more bytes than the source holds raises StreamError;
// repeats past the end take zeros. Once the output has grown by maxOutput
// bytes no further control byte is read (the run that crossed the limit is
// complete), so that a hostile file cannot expand 15 MiB of runs into
// gigabytes: no picture of 3000 x 3000 pixels needs more than the default.
#pragma once

#include <cstdint>
#include <span>

#include "core/ByteStream.h"

namespace lumeno {

constexpr int64_t UnpackOutputLimit = 64ll << 20;

// Signed control c: -128 nothing; -127..-1 repeat a unit 1 - c times;
// 0..127 copy c + 1 units.
void UnpackPackBits(TQFile& src, TQFile& dst, int budget, int unit,
                    int64_t maxOutput = UnpackOutputLimit);
// 128..255 repeat a unit m - 127 times; 0..127 copy m + 1 units.
void UnpackTargaRle(TQFile& src, TQFile& dst, int budget, int unit,
                    int64_t maxOutput = UnpackOutputLimit);

// The same Targa data taken a piece at a time, for a reader that wants its
// rows one by one rather than the whole unpacked picture: the packets are
// read by the rules above as the bytes are asked for. A literal cut short by
// the end of the source ends the data before its first byte (CutShort);
// bytes asked for after the data's end are 0.
class TTargaRle {
 public:
  TTargaRle(TQFile& src, int budget, int unit, int64_t maxOutput = UnpackOutputLimit);
  // The next n bytes of unpacked data.
  void Read(uint8_t* out, size_t n);
  // Reads the next packet when the last one is used up; false once the
  // data has ended. Pending() bytes of it are then waiting.
  bool NextPacket();
  int64_t Pending() const { return RepeatBytes + LiteralBytes; }
  bool CutShort() const { return Cut; }

 private:
  TQFile& Src;
  const int Unit;
  const int64_t End, MaxOutput;
  int64_t Counter = 0;  // input bytes the packets count
  int64_t Queued = 0;   // output bytes of the packets read so far
  bool Ended = false, Cut = false;
  ByteArr Value;        // the unit a repeat repeats
  size_t Phase = 0;     // its byte that comes next
  int64_t RepeatBytes = 0, LiteralBytes = 0;
};
// 0..128 repeat a unit m times; 129..255 copy m - 128 units.
void UnpackSgiRle(TQFile& src, TQFile& dst, int budget, int unit,
                  int64_t maxOutput = UnpackOutputLimit);
// 192..255 repeat the next byte m - 192 times; other bytes stand for themselves.
void UnpackPcxRle(TQFile& src, TQFile& dst, int budget, int64_t maxOutput = UnpackOutputLimit);
// 128..255 repeat the next byte m - 128 times; 0..127 copy m bytes.
void UnpackPgcRle(TQFile& src, TQFile& dst, int budget, int64_t maxOutput = UnpackOutputLimit);
// 128 + BE count: literal; 129..255 literal m - 128; 0 + BE count: repeat;
// 1..127 repeat m times. Stops once more than 9000 input bytes are consumed.
void UnpackCprRle(TQFile& src, TQFile& dst, int budget, int64_t maxOutput = UnpackOutputLimit);
// Escape 0xC2, count, value; a count of 0 ends the data.
void UnpackEscapeC2(TQFile& src, TQFile& dst, int budget, int64_t maxOutput = UnpackOutputLimit);
// Writes two spaces first; then escape, count, value.
void UnpackEscapeCountValue(TQFile& src, TQFile& dst, int budget, uint8_t escape,
                            int64_t maxOutput = UnpackOutputLimit);
// Escape 0xFE, value, count.
void UnpackEscapeFE(TQFile& src, TQFile& dst, int budget, int64_t maxOutput = UnpackOutputLimit);

// Escape runs packed from the back: the data is read from its last byte
// towards its first, and in that reading order escape, count (0 = 256),
// value is a run, any other byte stands for itself. The bytes fill out from
// its last index down to index 0, and the unpacking stops when out is full
// (what the data holds below that is not read). False when the data ends
// before out is full, or a run reaches below out's first byte: a stream
// that lies about its length.
bool UnpackEscapeBackwards(std::span<const uint8_t> packed, uint8_t escape, std::span<uint8_t> out);

}  // namespace lumeno
