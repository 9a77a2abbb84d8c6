// Writes small Extended Module songs for tests, so that no song file is kept
// in the tree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One pattern cell; 0 in a field means "empty" as in the file format
// (note 1..96, 97 key-off; instrument 1-based).
struct XmCell {
  uint8_t note = 0;
  uint8_t instrument = 0;
  uint8_t volume = 0;
  uint8_t effect = 0;
  uint8_t parameter = 0;
};

struct XmPattern {
  int rows = 64;
  std::vector<XmCell> cells;  // rows x channels, row-major; empty: all cells empty
};

// One instrument with one 8-bit sample (signed values, no loop unless
// loopLength > 0).
struct XmInstrument {
  std::vector<int8_t> sample;
  uint32_t loopStart = 0;
  uint32_t loopLength = 0;
  uint8_t volume = 64;
};

struct XmSong {
  std::string name = "test";
  int channels = 2;
  int speed = 6;        // ticks per row
  int tempo = 125;      // beats per minute: a tick lasts 2.5 / tempo seconds
  int restart = 0;      // order position the song goes on from after its last
  std::vector<uint8_t> orders{0};
  std::vector<XmPattern> patterns{XmPattern{}};
  std::vector<XmInstrument> instruments;
};

// The song as the bytes of an XM file (version 1.04, unpacked pattern cells).
std::vector<uint8_t> xmWrite(const XmSong& song);

// Writes the song to a file; false when the file cannot be written.
bool xmWriteFile(const XmSong& song, const std::string& fileName);
