// Writes an Extended Module (XM) song the way the classic tracker saves it,
// so every player that knows the format reads it the same way.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One cell of a pattern. note: 0 none, 1..96 (1 = C-0, 49 = C-4), 97 key off.
// instrument: 0 none, else 1-based. volume: the volume column byte (0 none,
// 0x10..0x50 sets 0..64, 0x60.. the column effects). effect and parameter:
// the effect column (effect 0..35: 0x0..0xF, then G = 16 ... Z = 35).
struct XmCell {
  uint8_t note = 0;
  uint8_t instrument = 0;
  uint8_t volume = 0;
  uint8_t effect = 0;
  uint8_t parameter = 0;
};

constexpr uint8_t xmKeyOff = 97;

// rows: 1..256. cells: rows x channels, row-major (the song's channel count).
struct XmPattern {
  int rows = 64;
  std::vector<XmCell> cells;
};

// A pattern of rows x channels empty cells.
XmPattern xmPatternCreate(int rows, int channels);

// The cell at (row, channel) of a pattern made for `channels` channels.
XmCell& xmCell(XmPattern& pattern, int channels, int row, int channel);

enum class XmLoop : uint8_t { none = 0, forward = 1, pingPong = 2 };

// frames: the sample's PCM, 16-bit signed. With bits = 8 the file keeps the
// high byte of each frame (frame >> 8). loopStart and loopLength in frames;
// with a loop, loopLength > 0 and loopStart + loopLength <= frames.size().
struct XmSample {
  std::string name;              // up to 22 characters
  std::vector<int16_t> frames;
  int bits = 16;                 // 8 or 16
  XmLoop loop = XmLoop::none;
  uint32_t loopStart = 0;
  uint32_t loopLength = 0;
  uint8_t volume = 64;           // 0..64
  int8_t finetune = 0;           // -128..127, 1/128 semitone
  uint8_t panning = 128;         // 0 left .. 255 right
  int8_t relativeNote = 0;       // semitones; 0 plays C-4 at 8,363 Hz
};

// Points are (tick, value) with ticks increasing, values 0..64; up to 12
// points. A point index of -1 means "none" (no sustain, no loop).
struct XmEnvelope {
  std::vector<std::array<uint16_t, 2>> points;
  int sustain = -1;
  int loopStart = -1;
  int loopEnd = -1;
};

struct XmInstrument {
  std::string name;                   // up to 22 characters
  std::vector<XmSample> samples;      // 0..16
  std::array<uint8_t, 96> noteSample{};  // sample index for each note 1..96
  XmEnvelope volumeEnvelope;          // used when it has points
  XmEnvelope panningEnvelope;         // used when it has points
  uint16_t fadeout = 0;               // volume fade per tick after key off, 0..4095
  uint8_t vibratoType = 0;
  uint8_t vibratoSweep = 0;
  uint8_t vibratoDepth = 0;
  uint8_t vibratoRate = 0;
};

// channels: even, 2..32. orders: 1..256 pattern numbers, each below the
// pattern count. restart below the order count. speed 1..31 ticks a row,
// bpm 32..255 (a tick lasts 2.5 / bpm seconds).
struct XmSong {
  std::string name;                   // up to 20 characters
  int channels = 4;
  int speed = 6;
  int bpm = 125;
  int restart = 0;
  bool linearFrequencies = true;
  std::vector<uint8_t> orders;
  std::vector<XmPattern> patterns;    // 1..256
  std::vector<XmInstrument> instruments;  // 0..128
};

// The file's bytes. Throws std::invalid_argument, naming the field, when the
// song breaks one of the limits above.
std::vector<uint8_t> xmWrite(const XmSong& song);
