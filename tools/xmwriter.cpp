// Extended Module writer: fixed-size little-endian headers, packed patterns,
// delta-encoded sample data, laid out as the classic tracker saves them.
#include "tools/xmwriter.h"

#include <stdexcept>

namespace {

// The song header size covers the 4-byte size field, eight 16-bit fields and the 256-byte order
// table: 4 + 16 + 256 = 276. The 60 bytes before the field bring the first pattern to byte 336.
constexpr uint32_t songHeaderSize = 276;        // counted from its own field
// The pattern header is a 4-byte size field, the packing type byte, the 16-bit row count and the
// 16-bit packed size: 4 + 1 + 2 + 2 = 9.
constexpr uint32_t patternHeaderSize = 9;
// writeInstrument's fields fill 241 bytes from the size field on, and 22 zero bytes after them
// make up 263.
constexpr uint32_t instrumentHeaderSize = 263;  // counted from its own field
// The size field, the 22-byte name, the type byte, the 16-bit sample count and the 32-bit sample
// header size: 4 + 22 + 1 + 2 + 4 = 33.
constexpr uint32_t emptyInstrumentHeaderSize = 33;  // up to the sample header size
// Three 32-bit lengths, six single bytes and the 22-byte name: 12 + 6 + 22 = 40.
constexpr uint32_t sampleHeaderSize = 40;
// Each envelope always takes 12 point slots in the header, and the unused slots are zeroed.
constexpr size_t maxEnvelopePoints = 12;

// The message carries the "xmWrite: " prefix and names the limit that was broken.
void require(bool condition, const std::string& what) {
  if (!condition) throw std::invalid_argument("xmWrite: " + what);
}

// Multi-byte values go low byte first, because XM is little-endian.
struct ByteWriter {
  std::vector<uint8_t> bytes;

  // Only the low 8 bits are kept, and u16 and u32 rely on this when they pass shifted values.
  void u8(uint32_t value) { bytes.push_back(static_cast<uint8_t>(value)); }
  void u16(uint32_t value) {
    u8(value);
    u8(value >> 8);
  }
  // The low half goes first, so 0x114 becomes the bytes 14 01 00 00.
  void u32(uint32_t value) {
    u16(value);
    u16(value >> 16);
  }
  // The text, cut or padded with `pad` to exactly `size` bytes.
  void text(const std::string& value, size_t size, char pad = '\0') {
    // A longer value is cut at size, so a string field never runs into the next field.
    for (size_t i = 0; i < size; ++i) u8(static_cast<uint8_t>(i < value.size() ? value[i] : pad));
  }
  void zeros(size_t count) { bytes.insert(bytes.end(), count, 0); }
  // Overwrites the 16-bit value at `offset`, written earlier as a placeholder.
  void patch16(size_t offset, uint32_t value) {
    // The offset must point at two bytes that are already written.
    bytes[offset] = static_cast<uint8_t>(value);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
  }
};

void checkSong(const XmSong& song) {
  require(song.channels >= 2 && song.channels <= 32 && song.channels % 2 == 0,
          "channels must be even, 2..32");
  require(song.speed >= 1 && song.speed <= 31, "speed must be 1..31");
  require(song.bpm >= 32 && song.bpm <= 255, "bpm must be 32..255");
  // More than 256 orders would not fit the fixed 256-byte order table.
  require(!song.orders.empty() && song.orders.size() <= 256, "orders must number 1..256");
  // restart must name an order that exists, because a player jumps back to it.
  require(song.restart >= 0 && static_cast<size_t>(song.restart) < song.orders.size(),
          "restart must lie below the order count");
  require(!song.patterns.empty() && song.patterns.size() <= 256, "patterns must number 1..256");
  // Each order entry is an index into song.patterns.
  for (uint8_t order : song.orders) require(order < song.patterns.size(), "order names a missing pattern");
  for (const XmPattern& pattern : song.patterns) {
    require(pattern.rows >= 1 && pattern.rows <= 256, "pattern rows must be 1..256");
    // For example, 64 rows on 8 channels need exactly 512 cells.
    require(pattern.cells.size() == static_cast<size_t>(pattern.rows * song.channels),
            "pattern cells must be rows x channels");
    for (const XmCell& cell : pattern.cells) {
      // A cap of 97 also keeps the note's bit 7 clear, and writeCell depends on that when it
      // stores a full cell with no flag byte.
      require(cell.note <= xmKeyOff, "note must be 0..97");
      // Instruments are 1-based and 0 means none, so a value equal to the count is still valid.
      require(cell.instrument <= song.instruments.size(), "cell names a missing instrument");
      require(cell.effect <= 35, "effect must be 0..35");
    }
  }
  require(song.instruments.size() <= 128, "instruments must number 0..128");
}

void checkEnvelope(const XmEnvelope& envelope) {
  require(envelope.points.size() <= maxEnvelopePoints, "an envelope has at most 12 points");
  // The count is an int, so the -1 "none" indices compare signed.
  const int count = static_cast<int>(envelope.points.size());
  // With no points the count is 0, so only -1 passes for each index.
  for (int index : {envelope.sustain, envelope.loopStart, envelope.loopEnd}) {
    require(index >= -1 && index < count, "envelope point index out of range");
  }
  // Start and end are both set or both -1, and two -1 values pass the order test.
  require((envelope.loopStart < 0) == (envelope.loopEnd < 0) && envelope.loopStart <= envelope.loopEnd,
          "envelope loop needs a start and an end in order");
  for (int i = 1; i < count; ++i) {
    // Ticks must strictly increase, so duplicate ticks are rejected.
    require(envelope.points[i][0] > envelope.points[i - 1][0], "envelope ticks must increase");
  }
  for (const auto& point : envelope.points) require(point[1] <= 64, "envelope values must be 0..64");
}

void checkInstrument(const XmInstrument& instrument) {
  require(instrument.samples.size() <= 16, "an instrument has at most 16 samples");
  // The note map is written only when the instrument has samples, so only then is it checked.
  for (uint8_t index : instrument.noteSample) {
    require(instrument.samples.empty() || index < instrument.samples.size(), "note map names a missing sample");
  }
  checkEnvelope(instrument.volumeEnvelope);
  checkEnvelope(instrument.panningEnvelope);
  require(instrument.fadeout <= 4095, "fadeout must be 0..4095");
  for (const XmSample& sample : instrument.samples) {
    require(sample.bits == 8 || sample.bits == 16, "sample bits must be 8 or 16");
    require(sample.volume <= 64, "sample volume must be 0..64");
    // The sum is taken in 64 bits, so a loopStart near 2^32 cannot wrap round and slip past the
    // check.
    if (sample.loop != XmLoop::none) {
      require(sample.loopLength > 0 && sample.loopStart + uint64_t{sample.loopLength} <= sample.frames.size(),
              "sample loop must lie inside the sample");
    }
  }
}

// A cell as the tracker packs it: the five bytes as they are when all are
// set, otherwise a flag byte (bit 7 and one bit per field present) followed
// by the fields that are not zero.
void writeCell(ByteWriter& out, const XmCell& cell) {
  // Bit i of present is set when fields[i] is nonzero: the note is bit 0 and the parameter is bit
  // 4.
  const uint8_t fields[5] = {cell.note, cell.instrument, cell.volume, cell.effect, cell.parameter};
  uint8_t present = 0;
  for (int i = 0; i < 5; ++i) {
    if (fields[i] != 0) present |= static_cast<uint8_t>(1 << i);
  }
  // A full cell is stored as its five bytes with no flag. Otherwise, note 49 with instrument 1
  // writes 0x83, 49, 1, and an empty cell writes only 0x80.
  if (present != 0x1F) out.u8(0x80 | present);
  for (int i = 0; i < 5; ++i) {
    if (present & (1 << i)) out.u8(fields[i]);
  }
}

bool isEmpty(const XmPattern& pattern) {
  for (const XmCell& cell : pattern.cells) {
    if (cell.note || cell.instrument || cell.volume || cell.effect || cell.parameter) return false;
  }
  return true;
}

// A pattern with no events is stored with no data at all, as the tracker does.
void writePattern(ByteWriter& out, const XmPattern& pattern) {
  out.u32(patternHeaderSize);
  out.u8(0);  // packing type
  out.u16(static_cast<uint32_t>(pattern.rows));
  // The packed size is unknown until the cells are packed, so a zero placeholder is written and
  // its offset kept for patch16.
  const size_t sizeOffset = out.bytes.size();
  out.u16(0);
  // An empty pattern keeps that zero size and stores no cell bytes.
  if (isEmpty(pattern)) return;
  const size_t dataStart = out.bytes.size();
  for (const XmCell& cell : pattern.cells) writeCell(out, cell);
  const size_t dataSize = out.bytes.size() - dataStart;
  // The size field is 16 bits wide; 64 rows of 32 full cells come to 10,240 bytes.
  require(dataSize <= 0xFFFF, "packed pattern exceeds 65,535 bytes");
  out.patch16(sizeOffset, static_cast<uint32_t>(dataSize));
}

void writeEnvelopePoints(ByteWriter& out, const XmEnvelope& envelope) {
  for (size_t i = 0; i < maxEnvelopePoints; ++i) {
    // Each point is written as its tick, then its value, and slots past the envelope's points are
    // written as 0, 0.
    out.u16(i < envelope.points.size() ? envelope.points[i][0] : 0);
    out.u16(i < envelope.points.size() ? envelope.points[i][1] : 0);
  }
}

// A -1 index is written as 0, and envelopeType's bits tell whether the sustain or loop point is in
// use.
uint32_t pointOrZero(int index) { return index < 0 ? 0 : static_cast<uint32_t>(index); }

// Type bits: 0 on, 1 sustain, 2 loop.
uint32_t envelopeType(const XmEnvelope& envelope) {
  if (envelope.points.empty()) return 0;
  // Points with sustain 1 and no loop give 1 | 2 = 3; points with neither give 1.
  return 1u | (envelope.sustain >= 0 ? 2u : 0u) | (envelope.loopStart >= 0 ? 4u : 0u);
}

uint32_t bytesPerFrame(const XmSample& sample) { return sample.bits == 16 ? 2 : 1; }

void writeSampleHeader(ByteWriter& out, const XmSample& sample) {
  const uint32_t scale = bytesPerFrame(sample);
  const bool looped = sample.loop != XmLoop::none;
  // The header counts bytes, not frames, so 1,000 frames at 16 bits are written as 2,000, and the
  // loop values are scaled the same way.
  out.u32(static_cast<uint32_t>(sample.frames.size()) * scale);
  out.u32(looped ? sample.loopStart * scale : 0);
  out.u32(looped ? sample.loopLength * scale : 0);
  out.u8(sample.volume);
  out.u8(static_cast<uint8_t>(sample.finetune));
  // The loop kind sits in bits 0-1 and 16-bit data sets bit 4, so a 16-bit ping-pong sample gives
  // 0x12.
  out.u8(static_cast<uint32_t>(sample.loop) | (sample.bits == 16 ? 0x10u : 0u));
  out.u8(sample.panning);
  out.u8(static_cast<uint8_t>(sample.relativeNote));
  out.u8(0);  // reserved; nonzero would announce a compressed sample
  out.text(sample.name, 22);
}

// Each value is stored as its difference from the one before (the first from 0).
void writeSampleData(ByteWriter& out, const XmSample& sample) {
  int previous = 0;
  for (int16_t frame : sample.frames) {
    // An 8-bit sample keeps the high byte, and the arithmetic shift keeps the sign: -500 >> 8 =
    // -2.
    const int value = sample.bits == 16 ? frame : frame >> 8;
    // Deltas wrap modulo 2^16 (or 2^8): frames 1000 and -500 give 1000 and -1500, written as
    // 0x03E8 and 0xFA24, and a wrapping running sum restores them.
    const int delta = value - previous;
    if (sample.bits == 16) {
      out.u16(static_cast<uint32_t>(delta) & 0xFFFF);
    } else {
      out.u8(static_cast<uint32_t>(delta) & 0xFF);
    }
    // Each delta is taken from the kept value, so 8-bit deltas chain on the truncated bytes.
    previous = value;
  }
}

void writeInstrument(ByteWriter& out, const XmInstrument& instrument) {
  // The reserved padding at the end of the header is measured from this offset.
  const size_t start = out.bytes.size();
  const bool empty = instrument.samples.empty();
  out.u32(empty ? emptyInstrumentHeaderSize : instrumentHeaderSize);
  out.text(instrument.name, 22);
  out.u8(0);  // type
  out.u16(static_cast<uint32_t>(instrument.samples.size()));
  out.u32(sampleHeaderSize);
  if (empty) return;  // the tracker stores nothing more for an empty instrument
  // The note map is 96 bytes, one sample index per note.
  for (uint8_t index : instrument.noteSample) out.u8(index);
  writeEnvelopePoints(out, instrument.volumeEnvelope);
  writeEnvelopePoints(out, instrument.panningEnvelope);
  out.u8(static_cast<uint32_t>(instrument.volumeEnvelope.points.size()));
  out.u8(static_cast<uint32_t>(instrument.panningEnvelope.points.size()));
  for (const XmEnvelope* envelope : {&instrument.volumeEnvelope, &instrument.panningEnvelope}) {
    out.u8(pointOrZero(envelope->sustain));
    out.u8(pointOrZero(envelope->loopStart));
    out.u8(pointOrZero(envelope->loopEnd));
  }
  out.u8(envelopeType(instrument.volumeEnvelope));
  out.u8(envelopeType(instrument.panningEnvelope));
  out.u8(instrument.vibratoType);
  out.u8(instrument.vibratoSweep);
  out.u8(instrument.vibratoDepth);
  out.u8(instrument.vibratoRate);
  out.u16(instrument.fadeout);
  // After 241 bytes of fields this adds 22 zeros, ending the header at start + 263.
  out.zeros(start + instrumentHeaderSize - out.bytes.size());  // reserved
  // All sample headers come before any sample data.
  for (const XmSample& sample : instrument.samples) writeSampleHeader(out, sample);
  for (const XmSample& sample : instrument.samples) writeSampleData(out, sample);
}

}  // namespace

XmPattern xmPatternCreate(int rows, int channels) {
  // Value-initialised cells are all zero, which isEmpty and writeCell treat as empty.
  return XmPattern{rows, std::vector<XmCell>(static_cast<size_t>(rows) * static_cast<size_t>(channels))};
}

XmCell& xmCell(XmPattern& pattern, int channels, int row, int channel) {
  // .at throws std::out_of_range past the end, for example at row 64 of a 64-row pattern.
  return pattern.cells.at(static_cast<size_t>(row) * static_cast<size_t>(channels) + static_cast<size_t>(channel));
}

std::vector<uint8_t> xmWrite(const XmSong& song) {
  // Everything is checked before any byte is built, and the bytes are returned only at the end, so
  // a throw leaves the caller with nothing.
  checkSong(song);
  for (const XmInstrument& instrument : song.instruments) checkInstrument(instrument);

  ByteWriter out;
  out.text("Extended Module: ", 17);
  out.text(song.name, 20, ' ');  // space-padded, as the tracker does
  // The 0x1A byte follows the 20-byte name.
  out.u8(0x1A);
  out.text("FastTracker v2.00", 20, ' ');
  // The version number 0x0104 is stored as the bytes 04 01.
  out.u16(0x0104);
  out.u32(songHeaderSize);
  out.u16(static_cast<uint32_t>(song.orders.size()));
  out.u16(static_cast<uint32_t>(song.restart));
  out.u16(static_cast<uint32_t>(song.channels));
  out.u16(static_cast<uint32_t>(song.patterns.size()));
  out.u16(static_cast<uint32_t>(song.instruments.size()));
  out.u16(song.linearFrequencies ? 1 : 0);
  out.u16(static_cast<uint32_t>(song.speed));
  out.u16(static_cast<uint32_t>(song.bpm));
  // The order table is always 256 bytes, zero-padded after the song's orders.
  for (size_t i = 0; i < 256; ++i) out.u8(i < song.orders.size() ? song.orders[i] : 0);

  // Patterns, then instruments, go in index order, matching the counts in the header.
  for (const XmPattern& pattern : song.patterns) writePattern(out, pattern);
  for (const XmInstrument& instrument : song.instruments) writeInstrument(out, instrument);
  return out.bytes;
}
