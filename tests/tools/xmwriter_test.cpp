// The XM writer: its bytes where the format fixes them, and what two players
// read back from a small song.
#include <gtest/gtest.h>
#include <xmp.h>

#include <cstring>
#include <libopenmpt/libopenmpt.hpp>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tools/xmwriter.h"

namespace {

// Shared by the song, its patterns and every cell lookup; the writer refuses an odd count.
constexpr int channels = 2;

// Little-endian 32-bit read. The top byte is widened to uint32_t before the shift by 24, and the
// bytes 0x14 0x01 0 0 give 276.
uint32_t readU32(const std::vector<uint8_t>& bytes, size_t offset) {
  return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 | uint32_t{bytes[offset + 3]} << 24;
}

// Three patterns of 1, 2 and 3 rows (the last one empty), two instruments: an
// 8-bit looped ramp with a sustained envelope and a 16-bit ping-pong wave.
XmSong smallSong() {
  XmSong song;
  song.name = "small";
  song.channels = channels;
  song.speed = 3;
  song.bpm = 150;
  song.restart = 1;
  for (int rows = 1; rows <= 3; ++rows) song.patterns.push_back(xmPatternCreate(rows, channels));
  // Note 49 with instrument 1, volume column 0x30, effect 0xC and parameter 0x20; libxmp reads the
  // note back as 61.
  xmCell(song.patterns[0], channels, 0, 0) = {49, 1, 0x30, 0xC, 0x20};
  xmCell(song.patterns[1], channels, 1, 1) = {xmKeyOff, 0, 0, 0, 0};
  xmCell(song.patterns[1], channels, 0, 1) = {61, 2, 0, 0, 0};
  // Five orders that visit pattern 1 twice; restart 1 has to stay below the order count of 5.
  song.orders = {0, 1, 2, 1, 0};

  XmInstrument ramp;
  ramp.name = "ramp";
  XmSample rampSample;
  rampSample.bits = 8;
  // One hundred values from -30000 rising by 600 to 29400. Stored at 8 bits, each keeps its high
  // byte: -30000 >> 8 = -118.
  for (int i = 0; i < 100; ++i) rampSample.frames.push_back(static_cast<int16_t>(i * 600 - 30000));
  rampSample.loop = XmLoop::forward;
  rampSample.loopStart = 20;
  // The loop starts at frame 20 and runs 80 frames, so it ends at 100, exactly the sample's
  // length; a length of 81 is refused below.
  rampSample.loopLength = 80;
  ramp.samples.push_back(rampSample);
  // Envelope points as (tick, value): full at tick 0, 40 at tick 8 and silent at tick 30. Sustain
  // holds at point 1.
  ramp.volumeEnvelope.points = {{{0, 64}}, {{8, 40}}, {{30, 0}}};
  ramp.volumeEnvelope.sustain = 1;
  ramp.fadeout = 512;

  XmInstrument wave;
  wave.name = "wave";
  XmSample waveSample;
  // Alternates near the two ends of the 16-bit range, so any byte swap or cut to 8 bits would
  // change the values read back.
  for (int i = 0; i < 64; ++i) waveSample.frames.push_back(static_cast<int16_t>(i % 2 ? 32767 - i : -32768 + i));
  waveSample.loop = XmLoop::pingPong;
  waveSample.loopStart = 0;
  waveSample.loopLength = 64;
  // One octave down; libxmp reads it back as xpo -12.
  waveSample.relativeNote = -12;
  wave.samples.push_back(waveSample);
  song.instruments = {ramp, wave};
  return song;
}

TEST(XmWriter, WritesTheClassicTrackersHeaders) {
  const auto bytes = xmWrite(smallSong());
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 17), "Extended Module: ");
  EXPECT_EQ(std::string(bytes.begin() + 17, bytes.begin() + 37), "small               ");
  EXPECT_EQ(bytes[37], 0x1A);
  EXPECT_EQ(std::string(bytes.begin() + 38, bytes.begin() + 58), "FastTracker v2.00   ");
  EXPECT_EQ(bytes[58] | bytes[59] << 8, 0x0104);
  // Header size 276, counted from offset 60, so the header ends at 60 + 276 = 336.
  EXPECT_EQ(readU32(bytes, 60), 276u);
  // Patterns follow the 336-byte header; the empty one is stored without data.
  size_t offset = 336;
  for (int rows = 1; rows <= 3; ++rows) {
    // Each pattern header is 9 bytes long. Bytes 5 and 6 hold the row count, and bytes 7 and 8 the
    // packed data size, which the step to the next pattern adds.
    EXPECT_EQ(readU32(bytes, offset), 9u);
    EXPECT_EQ(bytes[offset + 5] | bytes[offset + 6] << 8, rows);
    offset += 9 + (bytes[offset + 7] | bytes[offset + 8] << 8);
  }
  EXPECT_EQ(bytes[offset - 1], 0) << "the empty pattern's data size";
  // Instrument header size 263 and, 29 bytes in, a sample header size of 40.
  EXPECT_EQ(readU32(bytes, offset), 263u);
  EXPECT_EQ(readU32(bytes, offset + 29), 40u);
  // The first sample header follows the 263-byte instrument header; its first field is the sample
  // length, 100 for these 8-bit frames.
  const size_t sampleHeader = offset + 263;
  EXPECT_EQ(readU32(bytes, sampleHeader), 100u);
  EXPECT_EQ(bytes[sampleHeader + 14], 1) << "forward loop, 8-bit";
  EXPECT_EQ(bytes[sampleHeader + 17], 0) << "reserved byte";
}

TEST(XmWriter, LibxmpReadsBackPatternsSamplesAndEnvelopes) {
  const auto bytes = xmWrite(smallSong());
  xmp_context context = xmp_create_context();
  ASSERT_EQ(xmp_load_module_from_memory(context, bytes.data(), static_cast<long>(bytes.size())), 0);
  xmp_module_info info;
  xmp_get_module_info(context, &info);
  const xmp_module& module = *info.mod;
  EXPECT_EQ(module.len, 5);
  EXPECT_EQ(module.rst, 1);
  EXPECT_EQ(module.chn, channels);
  EXPECT_EQ(module.spd, 3);
  EXPECT_EQ(module.bpm, 150);
  // The order table is compared as raw bytes: 0 1 2 1 0.
  EXPECT_EQ(std::memcmp(module.xxo, "\0\1\2\1\0", 5), 0);
  ASSERT_EQ(module.ins, 2);
  ASSERT_EQ(module.smp, 2);

  // libxmp counts notes from C-0 one octave lower and keeps key off apart.
  const xmp_event& first = module.xxt[module.xxp[0]->index[0]]->event[0];
  EXPECT_EQ(first.note, 49 + 12);
  EXPECT_EQ(first.ins, 1);
  EXPECT_EQ(first.fxt, 0xC);
  EXPECT_EQ(first.fxp, 0x20);
  EXPECT_EQ(module.xxt[module.xxp[1]->index[1]]->event[1].note, XMP_KEY_OFF);
  EXPECT_EQ(module.xxt[module.xxp[2]->index[0]]->rows, 3);

  const xmp_sample& ramp = module.xxs[0];
  EXPECT_EQ(ramp.len, 100);
  EXPECT_EQ(ramp.lps, 20);
  // Loop end is start plus length: 20 + 80 = 100.
  EXPECT_EQ(ramp.lpe, 100);
  // The mask keeps only the 16-bit and loop flags, of which only the forward loop may be set.
  EXPECT_EQ(ramp.flg & (XMP_SAMPLE_16BIT | XMP_SAMPLE_LOOP | XMP_SAMPLE_LOOP_BIDIR), XMP_SAMPLE_LOOP);
  // Each 8-bit value must equal the source frame's high byte.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(static_cast<int8_t>(ramp.data[i]), (i * 600 - 30000) >> 8) << i;
  const xmp_sample& wave = module.xxs[1];
  EXPECT_EQ(wave.flg & (XMP_SAMPLE_16BIT | XMP_SAMPLE_LOOP_BIDIR), XMP_SAMPLE_16BIT | XMP_SAMPLE_LOOP_BIDIR);
  const auto* waveData = reinterpret_cast<const int16_t*>(wave.data);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(waveData[i], i % 2 ? 32767 - i : -32768 + i) << i;

  const xmp_instrument& rampInstrument = module.xxi[0];
  EXPECT_EQ(rampInstrument.aei.npt, 3);
  EXPECT_EQ(rampInstrument.aei.sus, 1);
  // aei.data holds (tick, value) pairs, so indexes 2 and 3 are the second point, (8, 40).
  EXPECT_EQ(rampInstrument.aei.data[2], 8);
  EXPECT_EQ(rampInstrument.aei.data[3], 40);
  EXPECT_EQ(module.xxi[1].sub[0].xpo, -12);
  xmp_release_module(context);
  xmp_free_context(context);
}

TEST(XmWriter, LibopenmptTakesItForTheClassicTrackerWithoutWarnings) {
  XmSong song = smallSong();
  // A third instrument with no sample, which must still load without any warning.
  XmInstrument empty;
  empty.name = "empty";
  song.instruments.push_back(empty);
  const auto bytes = xmWrite(song);
  std::ostringstream log;
  openmpt::module module(bytes, log);
  EXPECT_EQ(log.str(), "");
  EXPECT_EQ(module.get_metadata("warnings"), "");
  EXPECT_EQ(module.get_metadata("tracker"), "FastTracker 2 or compatible");
  EXPECT_EQ(module.get_num_orders(), 5);
  EXPECT_EQ(module.get_num_instruments(), 3);
  // Orders 0..2 hold 1 + 2 + 3 rows of 3 ticks at 2.5 / 150 s a tick.
  EXPECT_NEAR(module.set_position_order_row(3, 0), 6 * 3 * 2.5 / 150, 1e-9);
}

TEST(XmWriter, RefusesSongsThePlayersWouldMisread) {
  struct Case {
    const char* what;
    void (*breakIt)(XmSong&);
  };
  // Each case breaks one rule of the valid small song. Restart 5 equals the five-order length,
  // pattern 3 and instrument 3 do not exist, note 98 lies above key off (97), and a loop length of
  // 81 ends one frame past the 100-frame sample.
  const Case cases[] = {
      {"odd channel count", [](XmSong& s) { s.channels = 3; }},
      {"speed 32", [](XmSong& s) { s.speed = 32; }},
      {"bpm 31", [](XmSong& s) { s.bpm = 31; }},
      {"restart at the song length", [](XmSong& s) { s.restart = 5; }},
      {"no orders", [](XmSong& s) { s.orders.clear(); s.restart = 0; }},
      {"order names a missing pattern", [](XmSong& s) { s.orders[0] = 3; }},
      {"pattern of 0 rows", [](XmSong& s) { s.patterns[0] = xmPatternCreate(0, channels); }},
      {"cells not rows x channels", [](XmSong& s) { s.patterns[0].cells.pop_back(); }},
      {"note above key off", [](XmSong& s) { s.patterns[0].cells[0].note = 98; }},
      {"missing instrument", [](XmSong& s) { s.patterns[0].cells[0].instrument = 3; }},
      {"loop past the end", [](XmSong& s) { s.instruments[0].samples[0].loopLength = 81; }},
      {"12-bit sample", [](XmSong& s) { s.instruments[0].samples[0].bits = 12; }},
      {"envelope ticks out of order", [](XmSong& s) { s.instruments[0].volumeEnvelope.points[1][0] = 0; }},
      {"sustain past the points", [](XmSong& s) { s.instruments[0].volumeEnvelope.sustain = 3; }},
  };
  for (const Case& c : cases) {
    XmSong song = smallSong();
    c.breakIt(song);
    EXPECT_THROW(xmWrite(song), std::invalid_argument) << c.what;
  }
  // The unbroken song must still be written, so each throw above comes from its break.
  EXPECT_NO_THROW(xmWrite(smallSong()));
}

}  // namespace
