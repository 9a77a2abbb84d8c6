// The song: fourteen synthesised instruments on ten channels, one pattern per
// order, the sections cut where the show changes scene.
#include "tools/song.h"

#include <sstream>
#include <string>

#include "tools/synth.h"

namespace {

// Channel indices in each pattern row; the Channel values below must stay below this count.
constexpr int channelCount = 10;
// padLow, padMid and padHigh must stay consecutive, because padChords addresses them as padLow +
// voice.
enum Channel { kickChannel, snareChannel, hatChannel, bassChannel, padLow, padMid, padHigh, leadChannel, voiceChannel, fxChannel };
// These numbers are the XM instrument numbers written into cells. They must match the order in
// which instruments() pushes samples: the first entry is instrument 1, so kick = 1 through pluck =
// 14.
enum Instrument : uint8_t { kick = 1, snare, clap, hat, openHat, crash, impact, riser, bass, pad, choir, lead, bell, pluck };

constexpr int rowsPerBar = 16;
constexpr int barsPerPattern = 4;

// XM note from "C-4", "C#4", "A-3"...: 1 + 12 * octave + semitone.
uint8_t note(const std::string& name) {
  // Only the first two characters are matched against this table; the third character is read as
  // the octave digit, so a name needs at least three characters.
  static const char* names[] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
  for (int semitone = 0; semitone < 12; ++semitone) {
    // For example, "A-3" matches semitone 9 with octave 3, giving 1 + 36 + 9 = 46. "C-4" gives 49.
    if (name.compare(0, 2, names[semitone]) == 0) return static_cast<uint8_t>(1 + 12 * (name[2] - '0') + semitone);
  }
  // An unmatched name yields 0, which the XM format reads as an empty note column.
  return 0;
}

// A bar's harmony. Bass parts use root, and pads, arpeggios and bells use the three tones.
struct Chord {
  uint8_t root;      // bass note
  uint8_t tones[3];  // pad voicing, low to high
};

Chord chord(const char* root, const char* low, const char* middle, const char* high) {
  return {note(root), {note(low), note(middle), note(high)}};
}

using Progression = std::vector<Chord>;  // one chord a bar

// Built once on first call and shared by reference. The roots are A, F, C and G, one chord per bar
// of a four-bar pattern.
const Progression& mainProgression() {
  static const Progression p = {chord("A-2", "A-3", "C-4", "E-4"), chord("F-2", "A-3", "C-4", "F-4"),
                                chord("C-3", "G-3", "C-4", "E-4"), chord("G-2", "G-3", "B-3", "D-4")};
  return p;
}

// A pattern being written.
struct Writer {
  // The cells every helper below writes into. section() returns the whole Writer and makeSong
  // keeps only this pattern.
  XmPattern pattern;

  explicit Writer(int rows) : pattern(xmPatternCreate(rows, channelCount)) {}
  int rows() const { return pattern.rows; }
  // volume 0..64; the effect column is optional.
  void play(int row, int channel, uint8_t key, uint8_t instrument, int volume, uint8_t effect = 0, uint8_t parameter = 0) {
    // Rows outside the pattern are dropped silently, so helpers may compute negative or overlong
    // rows, such as a roll longer than the pattern.
    if (row < 0 || row >= pattern.rows) return;
    // The XM volume column encodes "set volume v" as 0x10 + v, so volume 40 becomes 0x38. A value
    // above 64 would leave that range. Writing replaces whatever the cell held, so a later call on
    // the same row and channel wins.
    xmCell(pattern, channelCount, row, channel) = {key, instrument, static_cast<uint8_t>(0x10 + volume), effect, parameter};
  }
  void release(int row, int channel) {
    if (row < 0 || row >= pattern.rows) return;
    // Key off clears instrument, volume and effect, which lets an envelope instrument enter its
    // fadeout.
    xmCell(pattern, channelCount, row, channel) = {xmKeyOff, 0, 0, 0, 0};
  }
};

// Drums.

// One bar of a drum part: 'x' strong hit, 'o' soft hit, '.' rest.
void drumBar(Writer& w, int bar, int channel, uint8_t instrument, const char* hits, int strong, int soft) {
  // The loop stops at the string's terminator, so a pattern string shorter than 16 characters
  // leaves the rest of the bar empty.
  for (int i = 0; i < rowsPerBar && hits[i]; ++i) {
    // Drums are always triggered at C-4, the pitch at which samples play at their synthesised
    // rate.
    if (hits[i] == 'x') w.play(bar * rowsPerBar + i, channel, note("C-4"), instrument, strong);
    if (hits[i] == 'o') w.play(bar * rowsPerBar + i, channel, note("C-4"), instrument, soft);
  }
}

enum class Beat { none, pulse, halfTime, fourFloor, drive };

// The default range covers all four bars of a 64-row groove pattern.
void drums(Writer& w, Beat beat, int firstBar = 0, int lastBar = barsPerPattern) {
  for (int bar = firstBar; bar < lastBar; ++bar) {
    switch (beat) {
      case Beat::none: break;
      case Beat::pulse:
        drumBar(w, bar, kickChannel, kick, "x.......o.......", 50, 36);
        drumBar(w, bar, hatChannel, hat, "..o...o...o...o.", 24, 16);
        break;
      case Beat::halfTime:
        drumBar(w, bar, kickChannel, kick, "x.........x.....", 60, 40);
        drumBar(w, bar, snareChannel, snare, "........x.......", 44, 30);
        drumBar(w, bar, hatChannel, hat, "x.o.x.o.x.o.x.oo", 22, 14);
        break;
      case Beat::fourFloor:
        drumBar(w, bar, kickChannel, kick, "x...x...x...x...", 62, 40);
        drumBar(w, bar, snareChannel, clap, "....x.......x...", 40, 30);
        drumBar(w, bar, hatChannel, hat, "..x...x...x...x.", 26, 16);
        break;
      case Beat::drive:
        drumBar(w, bar, kickChannel, kick, "x...x...x...x..o", 62, 40);
        drumBar(w, bar, snareChannel, snare, "....x.......x...", 48, 30);
        drumBar(w, bar, hatChannel, hat, "oox.oox.oox.oox.", 26, 14);
        // This is written after the closed-hat line on the same channel, so it overwrites the
        // closed 'x' at row 14 of each odd bar with an open hat.
        if (bar % 2 == 1) drumBar(w, bar, hatChannel, openHat, "..............x.", 26, 16);
        break;
    }
  }
}

// A snare roll over the last `rows` rows of the pattern, rising in volume.
void snareRoll(Writer& w, int rows) {
  for (int i = 0; i < rows; ++i) {
    // For 12 rows in a 64-row pattern the roll starts at row 52.
    const int row = w.rows() - rows + i;
    // The first half plays only even steps (eighth notes) and the second half plays every row, so
    // the roll doubles in density.
    if (i < rows / 2 && i % 2 == 1) continue;
    // Integer arithmetic: with rows = 12, step 0 is 20, step 6 is 40 and step 11 is 56, staying
    // inside the 0..64 volume range.
    w.play(row, snareChannel, note("C-4"), snare, 20 + 40 * i / rows);
  }
}

// The crash sits on the effects channel, so it is cut by any later riser or impact written on that
// channel.
void crashAt(Writer& w, int row) { w.play(row, fxChannel, note("C-4"), crash, 40); }

// The riser so that its peak lands on the next pattern's first row.
void riserIntoNext(Writer& w) { w.play(w.rows() - 19, fxChannel, note("C-4"), riser, 44); }

// The end of a pattern that leads into a new section: a roll and the riser.
void buildUp(Writer& w, int rollRows) {
  // The roll goes on the snare channel and the riser on the effects channel, so the two don't cut
  // each other.
  snareRoll(w, rollRows);
  // On a 64-row pattern the riser starts at row 45. On a pattern shorter than 19 rows the row
  // would be negative and nothing would play.
  riserIntoNext(w);
}

// Bass and pads.

enum class BassStyle { held, eighths, octaves, sixteenths, halfTime };

// One bar per chord, starting at row 0, so the progression length sets how many bars are filled.
void bassLine(Writer& w, const Progression& chords, BassStyle style) {
  for (int bar = 0; bar < static_cast<int>(chords.size()); ++bar) {
    const int top = bar * rowsPerBar;
    const uint8_t root = chords[bar].root;
    switch (style) {
      case BassStyle::held:
        w.play(top, bassChannel, root, bass, 46);
        // The release two rows before the next bar's note gives the envelope a short fadeout gap
        // between roots.
        w.release(top + 14, bassChannel);
        break;
      case BassStyle::eighths:
        // Every eighth note; notes on the beat (i % 4 == 0) are accented at 46, the off-beats get
        // 34.
        for (int i = 0; i < rowsPerBar; i += 2) w.play(top + i, bassChannel, root, bass, i % 4 ? 34 : 46);
        break;
      case BassStyle::octaves:
        for (int i = 0; i < rowsPerBar; i += 2) {
          // Off-beat eighths jump an octave (12 semitones) above the root and play softer.
          w.play(top + i, bassChannel, static_cast<uint8_t>(root + (i % 4 ? 12 : 0)), bass, i % 4 ? 36 : 48);
        }
        break;
      case BassStyle::sixteenths:
        for (int i = 0; i < rowsPerBar; ++i) {
          // In each half bar, row 6 is the octave and row 7 the fifth. With root A-2 (34), row 6
          // plays 46 and row 7 plays 41.
          const uint8_t key = static_cast<uint8_t>(root + ((i % 8 == 6) ? 12 : (i % 8 == 7 ? 7 : 0)));
          w.play(top + i, bassChannel, key, bass, i % 4 == 0 ? 48 : 32);
        }
        break;
      case BassStyle::halfTime:
        w.play(top, bassChannel, root, bass, 48);
        // The fifth (root + 7) on row 10, then back to the root on row 12, then a key off on row
        // 15.
        w.play(top + 10, bassChannel, static_cast<uint8_t>(root + 7), bass, 36);
        w.play(top + 12, bassChannel, root, bass, 40);
        w.release(top + 15, bassChannel);
        break;
    }
  }
}

// Pad chords spread left, middle and right, one chord a bar, tied where the
// next bar repeats a tone.
void padChords(Writer& w, const Progression& chords, uint8_t instrument, int volume) {
  // Panning values for the XM set-panning effect 0x8, from left to right across the three pad
  // channels.
  const uint8_t pans[3] = {0x48, 0x80, 0xB8};
  for (int bar = 0; bar < static_cast<int>(chords.size()); ++bar) {
    for (int voice = 0; voice < 3; ++voice) {
      const uint8_t tone = chords[bar].tones[voice];
      // When a voice keeps its tone into the next bar, no new note is written, so the earlier note
      // keeps sounding. For example, main bar 1 only retriggers the high voice, moving E-4 to F-4.
      if (bar > 0 && chords[bar - 1].tones[voice] == tone) continue;
      // Each voice gets its own channel (padLow, padMid, padHigh) and its own pan, applied with
      // the note.
      w.play(bar * rowsPerBar, padLow + voice, tone, instrument, volume, 0x8, pans[voice]);
    }
  }
}

// Melodies.

// A bar written as 16 tokens: a note name ("E-5"), '-' to hold, '^' to release.
void melodyBar(Writer& w, int bar, int channel, uint8_t instrument, int volume, const std::string& tokens, int transpose) {
  // Tokens are split on whitespace; fewer than 16 tokens leave the rest of the bar untouched.
  std::istringstream in(tokens);
  std::string token;
  for (int i = 0; i < rowsPerBar && in >> token; ++i) {
    const int row = bar * rowsPerBar + i;
    if (token == "^") {
      w.release(row, channel);
    } else if (token != "-") {
      // The transpose is added to the XM note number, so +12 raises the phrase one octave. The
      // lead is panned at 0x70, slightly left.
      w.play(row, channel, static_cast<uint8_t>(note(token) + transpose), instrument, volume, 0x8, 0x70);
    }
  }
}

using Phrase = std::vector<std::string>;  // one entry a bar

// Each string holds 16 tokens, one per row of a bar, and the four strings fill a 64-row pattern.
const Phrase themeA1 = {"E-5 - - - - - D-5 - C-5 - - - D-5 - E-5 -", "F-5 - - - E-5 - - - C-5 - - - A-4 - - -",
                        "G-4 - - - C-5 - - - E-5 - - - G-5 - E-5 -", "D-5 - - - - - - - B-4 - C-5 - D-5 - - -"};
const Phrase themeA2 = {"E-5 - - - - - D-5 - C-5 - - - E-5 - A-5 -", "A-5 - - - G-5 - F-5 - E-5 - - - C-5 - - -",
                        "E-5 - - - G-5 - - - C-6 - - - B-5 - G-5 -", "B-5 - - - - - - - A-5 - - - ^ - - -"};
const Phrase themeB = {"A-5 - A-5 - G-5 - A-5 - C-6 - A-5 - G-5 - E-5 -", "F-5 - F-5 - E-5 - F-5 - A-5 - F-5 - E-5 - C-5 -",
                       "G-5 - G-5 - E-5 - G-5 - C-6 - B-5 - G-5 - E-5 -", "D-5 - - - G-5 - - - B-5 - - - D-6 - - -"};
const Phrase themeCalm = {"E-5 - - - - - - - - - - - C-5 - D-5 -", "B-4 - - - - - - - - - - - G-4 - A-4 -",
                          "A-4 - - - - - C-5 - - - - - F-5 - E-5 -", "E-5 - - - - - - - - - - - ^ - - -"};

// Every phrase bar is written in order starting at bar 0, so the phrase must not have more bars
// than the pattern holds.
void melody(Writer& w, const Phrase& phrase, int volume, int transpose = 0) {
  for (int bar = 0; bar < static_cast<int>(phrase.size()); ++bar) {
    melodyBar(w, bar, leadChannel, lead, volume, phrase[bar], transpose);
  }
}

// The melody again, three rows late and softer, on the other side: an echo.
void echo(Writer& w, const Phrase& phrase, int volume, int transpose = 0) {
  for (int bar = 0; bar < static_cast<int>(phrase.size()); ++bar) {
    std::istringstream in(phrase[bar]);
    std::string token;
    for (int i = 0; i < rowsPerBar && in >> token; ++i) {
      // Holds and releases are skipped, so each echoed note rings out on the bell sample instead
      // of being cut.
      if (token == "-" || token == "^") continue;
      const int row = bar * rowsPerBar + i + 3;
      // Notes in the last three rows of the pattern would land past its end and are dropped rather
      // than wrapped. The echo sits on the voice channel panned right at 0xC0.
      if (row < w.rows()) w.play(row, voiceChannel, static_cast<uint8_t>(note(token) + transpose), bell, volume, 0x8, 0xC0);
    }
  }
}

// Sixteenth-note arpeggio over each bar's chord, an octave above the pads.
void arpeggio(Writer& w, const Progression& chords, uint8_t instrument, int volume) {
  // Indices into the four arpeggio tones, repeated every half bar: up, back down, up.
  static const int order[8] = {0, 1, 2, 3, 2, 1, 2, 3};
  for (int bar = 0; bar < static_cast<int>(chords.size()); ++bar) {
    const Chord& c = chords[bar];
    // For A-3, C-4, E-4 this gives A-4, C-5, E-5 and A-5.
    const uint8_t tones[4] = {static_cast<uint8_t>(c.tones[0] + 12), static_cast<uint8_t>(c.tones[1] + 12),
                              static_cast<uint8_t>(c.tones[2] + 12), static_cast<uint8_t>(c.tones[0] + 24)};
    for (int i = 0; i < rowsPerBar; ++i) {
      // Downbeats (i % 4 == 0) play at full volume, other rows 8 lower, so volume must be at least
      // 8.
      w.play(bar * rowsPerBar + i, voiceChannel, tones[order[i % 8]], instrument, i % 4 == 0 ? volume : volume - 8, 0x8, 0x50);
    }
  }
}

// Bells on the chord tones, two octaves up, every half bar.
void bells(Writer& w, const Progression& chords, int volume) {
  for (int bar = 0; bar < static_cast<int>(chords.size()); ++bar) {
    const Chord& c = chords[bar];
    // Three strikes per bar, at rows 0, 6 and 10, each quieter than the last. volume must be at
    // least 14 to keep every strike in the 0..64 range.
    w.play(bar * rowsPerBar, voiceChannel, static_cast<uint8_t>(c.tones[2] + 12), bell, volume, 0x8, 0xA0);
    w.play(bar * rowsPerBar + 6, voiceChannel, static_cast<uint8_t>(c.tones[1] + 12), bell, volume - 10, 0x8, 0x60);
    w.play(bar * rowsPerBar + 10, voiceChannel, static_cast<uint8_t>(c.tones[0] + 24), bell, volume - 14, 0x8, 0xA0);
  }
}

// Sections.

// Orders 0-2: the black opening, a choir and a low drone gathering.
Writer opening(int part) {
  // One 16-row bar; part must be 0, 1 or 2, and other values return an empty bar.
  Writer w(rowsPerBar);
  const Chord am = mainProgression()[0];
  if (part == 0) {
    padChords(w, {am}, choir, 40);
    w.play(0, bassChannel, note("A-1"), bass, 46);
  }
  if (part == 1) {
    w.play(0, voiceChannel, note("E-6"), bell, 28, 0x8, 0xA0);
    w.play(8, voiceChannel, note("C-6"), bell, 22, 0x8, 0x60);
  }
  if (part == 2) {
    w.play(0, fxChannel, note("C-4"), riser, 44);
    // The hat swells row by row from volume 8 to 38 under the riser.
    for (int row = 0; row < rowsPerBar; ++row) w.play(row, hatChannel, note("C-4"), hat, 8 + row * 2);
  }
  return w;
}

// Order 3: the strokes, one big hit and a falling bell line, then a roll.
Writer strokes() {
  // Two bars: the hit and bell line in the first, the roll filling rows 24 to 31.
  Writer w(2 * rowsPerBar);
  w.play(0, kickChannel, note("C-4"), kick, 64);
  w.play(0, fxChannel, note("C-4"), impact, 60);
  w.play(0, hatChannel, note("C-4"), crash, 40);  // the roll on the snare channel must not cut it
  w.play(0, bassChannel, note("A-2"), bass, 48);
  w.release(20, bassChannel);
  padChords(w, {mainProgression()[0]}, pad, 28);
  const char* fall[] = {"E-6", "C-6", "A-5", "E-5", "C-5", "A-4"};
  // The bells fall every three rows, from row 2 to row 17, each 3 softer, alternating right (0xB0)
  // and left (0x50).
  for (int i = 0; i < 6; ++i) w.play(2 + i * 3, voiceChannel, note(fall[i]), bell, 34 - i * 3, 0x8, i % 2 ? 0x50 : 0xB0);
  // The snare rises by 5 per row, from 20 to 55, into the next order.
  for (int i = 0; i < 8; ++i) w.play(24 + i, snareChannel, note("C-4"), snare, 20 + i * 5);
  return w;
}

// Orders 4-7: one title letter each, a hit on a chord that climbs to G.
Writer titleLetter(int letter) {
  Writer w(rowsPerBar);
  // letter indexes the four-chord main progression, so it must be 0..3.
  const Chord c = mainProgression()[static_cast<size_t>(letter)];
  w.play(0, fxChannel, note("C-4"), impact, 58);
  w.play(0, snareChannel, note("C-4"), crash, 36);
  drumBar(w, 0, kickChannel, kick, "x.......x.......", 64, 40);
  drumBar(w, 0, hatChannel, hat, "..o...o...o...o.", 20, 16);
  w.play(0, bassChannel, c.root, bass, 50);
  padChords(w, {c}, pad, 30);
  w.play(0, voiceChannel, static_cast<uint8_t>(c.tones[2] + 24), bell, 40, 0x8, 0x80);
  w.play(4, voiceChannel, static_cast<uint8_t>(c.tones[1] + 24), bell, 28, 0x8, 0x50);
  w.play(8, voiceChannel, static_cast<uint8_t>(c.tones[0] + 24), bell, 24, 0x8, 0xB0);
  // The last letter leads into the groove: an eight-row roll over rows 8 to 15, plus a riser on
  // the lead channel so it doesn't collide with the impact on the effects channel.
  if (letter == 3) {
    snareRoll(w, 8);
    w.play(0, leadChannel, note("C-4"), riser, 40);
  }
  return w;
}

// Every section from order 8 to 38 starts from this 64-row base of drums, bass and pads; each
// caller then layers melody or effects on top.
Writer groove(const Progression& chords, Beat beat, BassStyle bassStyle, uint8_t padInstrument, int padVolume) {
  Writer w(rowsPerBar * barsPerPattern);
  drums(w, beat);
  bassLine(w, chords, bassStyle);
  padChords(w, chords, padInstrument, padVolume);
  return w;
}

const Progression& creditsProgression(int half) {
  static const Progression first = {chord("F-2", "A-3", "C-4", "F-4"), chord("G-2", "B-3", "D-4", "G-4"),
                                    chord("A-2", "A-3", "C-4", "E-4"), chord("A-2", "A-3", "C-4", "E-4")};
  static const Progression second = {chord("D-2", "A-3", "D-4", "F-4"), chord("E-2", "G-3", "B-3", "E-4"),
                                     chord("F-2", "A-3", "C-4", "F-4"), chord("G-2", "B-3", "D-4", "G-4")};
  // Orders 16 and 18 get the first half, 17 and 19 the second, through order % 2.
  return half == 0 ? first : second;
}

const Progression& panoramaProgression() {
  static const Progression p = {chord("F-2", "A-3", "C-4", "E-4"), chord("E-2", "G-3", "B-3", "D-4"),
                                chord("D-2", "F-3", "A-3", "C-4"), chord("A-2", "G-3", "C-4", "E-4")};
  return p;
}

const Progression& closingProgression() {
  static const Progression p = {chord("F-2", "A-3", "C-4", "F-4"), chord("G-2", "B-3", "D-4", "G-4"),
                                chord("A-2", "A-3", "C-4", "E-4"), chord("A-2", "A-3", "C-4", "E-4")};
  return p;
}

// The pattern for order position `order`, 0..39.
Writer section(int order) {
  const Progression& main = mainProgression();
  if (order <= 2) return opening(order);
  if (order == 3) return strokes();
  if (order <= 7) return titleLetter(order - 4);
  if (order <= 11) {
    // The textured blob: the groove builds, an arpeggio joins at 10.
    Writer w = groove(main, order == 8 ? Beat::fourFloor : Beat::drive, BassStyle::octaves, pad, 24);
    if (order == 8) crashAt(w, 0);
    if (order >= 10) arpeggio(w, main, pluck, 26);
    // Order 11 leads into the theme section with a riser but no roll.
    if (order == 11) riserIntoNext(w);
    return w;
  }
  if (order <= 15) {
    // The strip under the lens: the theme.
    Writer w = groove(main, Beat::drive, BassStyle::octaves, pad, 22);
    // Even orders play the first half of the theme and odd orders its answer.
    melody(w, order % 2 == 0 ? themeA1 : themeA2, 40);
    if (order == 12 || order == 14) crashAt(w, 0);
    if (order == 15) buildUp(w, 12);
    return w;
  }
  if (order <= 19) {
    // The credits: the drums step back, choir and bells.
    const Progression& chords = creditsProgression(order % 2);
    Writer w = groove(chords, Beat::pulse, BassStyle::held, choir, 46);
    bells(w, chords, 40);
    if (order == 19) buildUp(w, 16);
    return w;
  }
  if (order <= 23) {
    // Two objects over the strip: the fastest part.
    Writer w = groove(main, Beat::drive, BassStyle::sixteenths, pad, 22);
    // Orders 20 and 21 play the B theme. Orders 22 and 23 play the A theme one octave up.
    melody(w, order < 22 ? themeB : (order == 22 ? themeA1 : themeA2), 40, order < 22 ? 0 : 12);
    arpeggio(w, main, pluck, 22);
    if (order == 20 || order == 22) crashAt(w, 0);
    return w;
  }
  if (order <= 31) {
    // The panorama: wide and slow, building again towards its end.
    const Progression& chords = panoramaProgression();
    // Pulse for orders 24 and 25, half time for 26 to 29, four-on-the-floor for 30 and 31.
    const Beat beat = order < 26 ? Beat::pulse : (order < 30 ? Beat::halfTime : Beat::fourFloor);
    Writer w = groove(chords, beat, order < 26 ? BassStyle::held : BassStyle::halfTime, order % 2 ? choir : pad,
                       order % 2 ? 42 : 34);  // the choir speaks softer than the pad
    if (order >= 26) {
      melody(w, themeCalm, 36);
      // The melody and its echo share the calm phrase; the echo goes to the voice channel, which
      // is why bells are left out here.
      echo(w, themeCalm, 24);
    } else {
      bells(w, chords, 40);
    }
    if (order == 24 || order == 30) crashAt(w, 0);
    if (order == 31) buildUp(w, 16);
    return w;
  }
  if (order <= 36) {
    // Two objects under the wandering lens: everything, the theme an octave up.
    Writer w = groove(main, Beat::drive, BassStyle::sixteenths, pad, 24);
    // Order 36 returns to the B theme at pitch; orders 32 to 35 alternate the A theme halves an
    // octave up.
    melody(w, order == 36 ? themeB : (order % 2 == 0 ? themeA1 : themeA2), 40, order == 36 ? 0 : 12);
    arpeggio(w, main, pluck, 22);
    if (order % 2 == 0) crashAt(w, 0);
    return w;
  }
  if (order <= 38) {
    // The credits together: the music settles home.
    const Progression& chords = closingProgression();
    Writer w = groove(chords, Beat::pulse, BassStyle::held, choir, 46);
    if (order == 37) {
      melody(w, themeCalm, 38);
      crashAt(w, 0);
    } else {
      bells(w, chords, 40);
    }
    return w;
  }
  // Order 39, the end: one last chord and its ring.
  Writer w(2 * rowsPerBar);
  w.play(0, fxChannel, note("C-4"), impact, 56);
  w.play(0, bassChannel, note("A-1"), bass, 44);
  w.release(24, bassChannel);
  padChords(w, {main[0]}, choir, 30);
  for (int voice = 0; voice < 3; ++voice) w.release(24, padLow + voice);
  w.play(0, voiceChannel, note("E-6"), bell, 34, 0x8, 0x80);
  return w;
}

// Instruments.

XmInstrument instrument(const char* name, const Sound& sound, float peak, uint8_t panning = 128) {
  XmInstrument result;
  result.name = name;
  XmSample sample;
  sample.name = name;
  // toPcm16 scales the loudest sample to peak × 32767, so peak sets each instrument's level
  // relative to the others.
  sample.frames = toPcm16(sound.pcm, peak);
  // Only looped tones have a loop length; one-shot drums and bells stay unlooped and stop at their
  // end.
  if (sound.loopLength > 0) {
    sample.loop = XmLoop::forward;
    sample.loopStart = sound.loopStart;
    sample.loopLength = sound.loopLength;
  }
  sample.relativeNote = 24;  // C-4 plays at the synthesis rate
  sample.panning = panning;
  result.samples.push_back(sample);
  return result;
}

// A volume envelope rising over `attack` ticks to a held level; `fadeout`
// sets how fast the tone dies after a key off.
void sustainEnvelope(XmInstrument& instrument, uint16_t attack, uint16_t decay, uint16_t held, uint16_t fadeout) {
  // Three points: start (silent, or full level when attack is 0), full level at attack + 1 ticks,
  // and the held level decay ticks later. For the pad this is 0→0, 25→64, 55→52.
  instrument.volumeEnvelope.points = {{{0, attack ? uint16_t{0} : uint16_t{64}}}, {{static_cast<uint16_t>(attack + 1), 64}},
                                      {{static_cast<uint16_t>(attack + 1 + decay), held}}};
  // Point 2 is the sustain point, so the held level lasts until a key off starts the fadeout.
  instrument.volumeEnvelope.sustain = 2;
  instrument.fadeout = fadeout;
}

std::vector<XmInstrument> instruments() {
  std::vector<XmInstrument> list;
  // The push order must follow the Instrument enum, since cells refer to instruments by their
  // position here plus one.
  list.push_back(instrument("kick", synthKick(), 0.95f));
  list.push_back(instrument("snare", synthSnare(), 0.9f, 120));
  list.push_back(instrument("clap", synthClap(), 0.9f, 136));
  list.push_back(instrument("hat", synthHat(0.08f), 0.8f, 168));
  list.push_back(instrument("open hat", synthHat(0.45f), 0.8f, 176));
  list.push_back(instrument("crash", synthCrash(), 0.85f, 100));
  list.push_back(instrument("impact", synthImpact(), 0.95f));
  list.push_back(instrument("riser", synthRiser(), 0.85f));
  XmInstrument bassInstrument = instrument("bass", synthBass(), 0.9f);
  sustainEnvelope(bassInstrument, 0, 12, 44, 1800);
  list.push_back(bassInstrument);
  XmInstrument padInstrument = instrument("pad", synthPad(), 0.8f);
  sustainEnvelope(padInstrument, 24, 30, 52, 500);
  list.push_back(padInstrument);
  XmInstrument choirInstrument = instrument("choir", synthChoir(), 0.8f);
  sustainEnvelope(choirInstrument, 40, 40, 56, 350);
  list.push_back(choirInstrument);
  XmInstrument leadInstrument = instrument("lead", synthLead(), 0.8f);
  sustainEnvelope(leadInstrument, 1, 16, 46, 1200);
  leadInstrument.vibratoSweep = 40;
  leadInstrument.vibratoDepth = 3;
  leadInstrument.vibratoRate = 10;
  list.push_back(leadInstrument);
  list.push_back(instrument("bell", synthBell(), 0.85f));
  list.push_back(instrument("pluck", synthPluck(), 0.9f));
  return list;
}

}  // namespace

XmSong makeSong() {
  XmSong song;
  song.name = "vexor";
  song.channels = channelCount;
  // Six ticks per row at 140 BPM. These, together with the channel count, restart position and
  // orders, are passed to xmWrite.
  song.speed = 6;
  song.bpm = 140;
  // When the order list ends, playback resumes at order 8, the start of the grooves, rather than
  // replaying the opening.
  song.restart = 8;
  constexpr int orders = 40;
  for (int order = 0; order < orders; ++order) {
    // Each order gets its own freshly built pattern, and order i plays pattern i.
    song.patterns.push_back(section(order).pattern);
    song.orders.push_back(static_cast<uint8_t>(order));
  }
  song.instruments = instruments();
  return song;
}

std::vector<uint8_t> makeSongFile() { return xmWrite(makeSong()); }
