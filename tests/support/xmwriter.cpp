// The test songs' XM writer: little-endian fields at their offsets in the file.
#include "tests/support/xmwriter.h"

#include <fstream>

namespace {

// Only the low byte of value is kept.
void put8(std::vector<uint8_t>& out, uint32_t value) { out.push_back(static_cast<uint8_t>(value)); }

// Low byte first, so 0x0104 is written as 04 01.
void put16(std::vector<uint8_t>& out, uint32_t value) {
  put8(out, value);
  put8(out, value >> 8);
}

void put32(std::vector<uint8_t>& out, uint32_t value) {
  put16(out, value);
  put16(out, value >> 16);
}

// Pads with zero bytes up to `width`, or cuts longer text off, with no terminator: a 25-character
// name keeps its first 20.
void putText(std::vector<uint8_t>& out, const std::string& text, size_t width) {
  for (size_t i = 0; i < width; ++i) put8(out, i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

// The fields are written in the order of the file's layout. The order table is always 256 bytes,
// and only the first 256 orders are written into it.
void putHeader(std::vector<uint8_t>& out, const XmSong& song) {
  putText(out, "Extended Module: ", 17);
  putText(out, song.name, 20);
  put8(out, 0x1A);
  putText(out, "test writer", 20);
  put16(out, 0x0104);
  put32(out, 276);  // header size from this field on: 20 bytes of fields + 256 orders
  put16(out, static_cast<uint32_t>(song.orders.size()));
  put16(out, song.restart);
  put16(out, song.channels);
  put16(out, static_cast<uint32_t>(song.patterns.size()));
  put16(out, static_cast<uint32_t>(song.instruments.size()));
  put16(out, 1);  // linear frequency table
  put16(out, song.speed);
  put16(out, song.tempo);
  for (size_t i = 0; i < 256; ++i) put8(out, i < song.orders.size() ? song.orders[i] : 0);
}

// Writes rows × channels cells of 5 bytes each, none packed, so 64 rows on 2 channels give 128
// cells and 640 bytes. Cells missing from pattern.cells are written as a value-initialized XmCell.
void putPattern(std::vector<uint8_t>& out, const XmPattern& pattern, int channels) {
  const size_t cellCount = static_cast<size_t>(pattern.rows) * channels;
  put32(out, 9);
  put8(out, 0);
  put16(out, pattern.rows);
  put16(out, static_cast<uint32_t>(cellCount * 5));
  for (size_t i = 0; i < cellCount; ++i) {
    const XmCell cell = i < pattern.cells.size() ? pattern.cells[i] : XmCell{};
    for (uint8_t field : {cell.note, cell.instrument, cell.volume, cell.effect, cell.parameter}) put8(out, field);
  }
}

void putInstrument(std::vector<uint8_t>& out, const XmInstrument& instrument) {
  put32(out, 263);
  putText(out, "", 22);
  put8(out, 0);
  put16(out, 1);   // one sample
  put32(out, 40);  // sample header size
  for (int i = 0; i < 96; ++i) put8(out, 0);  // every note plays sample 0
  for (int i = 0; i < 96 + 2 + 6 + 2 + 4; ++i) put8(out, 0);  // envelopes off, no vibrato
  put16(out, 0);   // fade-out
  for (int i = 0; i < 22; ++i) put8(out, 0);
  put32(out, static_cast<uint32_t>(instrument.sample.size()));
  put32(out, instrument.loopStart);
  put32(out, instrument.loopLength);
  put8(out, instrument.volume);
  put8(out, 0);                                    // fine-tune
  // The loop byte is set only when the loop has a length.
  put8(out, instrument.loopLength > 0 ? 1 : 0);    // forward loop, 8-bit
  put8(out, 128);                                  // panning
  put8(out, 0);                                    // relative note
  put8(out, 0);
  putText(out, "", 22);
  int8_t previous = 0;  // sample data is stored as deltas
  // Each byte is the difference from the previous value, wrapping at 8 bits: 10, 12, 9 are stored
  // as 10, 2, 253.
  for (int8_t value : instrument.sample) {
    put8(out, static_cast<uint8_t>(value - previous));
    previous = value;
  }
}

}  // namespace

// The header comes first, then every pattern, then every instrument, which is the order the counts
// in the header describe.
std::vector<uint8_t> xmWrite(const XmSong& song) {
  std::vector<uint8_t> out;
  putHeader(out, song);
  for (const XmPattern& pattern : song.patterns) putPattern(out, pattern, song.channels);
  for (const XmInstrument& instrument : song.instruments) putInstrument(out, instrument);
  return out;
}

bool xmWriteFile(const XmSong& song, const std::string& fileName) {
  const std::vector<uint8_t> bytes = xmWrite(song);
  std::ofstream file(fileName, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Reports the stream's state after the write, so it is false if the file could not be opened or
  // the write failed.
  return static_cast<bool>(file);
}
