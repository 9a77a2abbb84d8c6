// The song player on libopenmpt, and the XM structure walk that tells a
// truncated file from a whole one (the library plays truncated files
// without complaint).
#include "platform/soundkit_song.h"

#include <libopenmpt/libopenmpt.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

struct Song {
  openmpt_module* module = nullptr;
  bool loop = false;
  uint32_t loopCount = 0;
  bool ended = false;  // a song end without loop: only silence follows
  SongPlace endPlace{};  // the place of the last frame before such an end
};

namespace {

// Reads go in pieces shorter than any tick (2.5 / 255 s is 86 frames at
// 8,820 Hz), so a read that the song's end cuts short holds no row start,
// and the place before it is the place of its last frame. After such a read
// the player already shows the place it would go on from.
constexpr size_t pieceFrames = 64;

uint32_t readLittle(const std::vector<uint8_t>& file, uint64_t offset, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | file[offset + i];
  return value;
}

// Walks header, patterns, instruments and sample data. Each step first makes
// sure the bytes it reads are there; when they are not, the extent returned
// is the end those bytes would need, which lies past the file's end.
uint64_t xmWalk(const std::vector<uint8_t>& file) {
  const uint64_t size = file.size();
  uint64_t at = 60;
  if (size < at + 4) return at + 4;
  const uint64_t headerEnd = at + readLittle(file, at, 4);
  if (size < 74) return 74;
  const uint32_t patterns = readLittle(file, 70, 2);
  const uint32_t instruments = readLittle(file, 72, 2);
  at = headerEnd;
  for (uint32_t p = 0; p < patterns; ++p) {
    if (size < at + 9) return at + 9;
    at += readLittle(file, at, 4) + readLittle(file, at + 7, 2);
  }
  for (uint32_t i = 0; i < instruments; ++i) {
    if (size < at + 29) return at + 29;
    const uint32_t instrumentSize = readLittle(file, at, 4);
    const uint32_t samples = readLittle(file, at + 27, 2);
    if (samples == 0) {
      at += instrumentSize;
      continue;
    }
    if (size < at + 33) return at + 33;
    const uint32_t sampleHeaderSize = readLittle(file, at + 29, 4);
    at += instrumentSize;
    uint64_t data = 0;
    for (uint32_t s = 0; s < samples; ++s) {
      const uint64_t header = at + uint64_t{s} * sampleHeaderSize;
      if (size < header + 18) return header + 18;
      const uint32_t length = readLittle(file, header, 4);
      const bool packed = file[header + 17] == 0xAD;  // 4-bit delta packing: a table and half the bytes
      data += packed ? 16 + (uint64_t{length} + 1) / 2 : length;
    }
    at += uint64_t{samples} * sampleHeaderSize + data;
  }
  return at;
}

// The module is read whole into memory. Tracker modules are far smaller
// (a few MiB at the most), so a larger file is no module worth the memory,
// and it is refused before any is taken.
constexpr off_t largestModuleBytes = off_t{64} << 20;

// Why a file that opened cannot be read, or empty when it can.
std::string unreadableReason(const struct stat& status, bool statted) {
  if (!statted) return std::strerror(errno);
  if (!S_ISREG(status.st_mode)) return "not a regular file";
  if (status.st_size > largestModuleBytes) return "larger than 64 MiB";
  return "";
}

bool readAll(int file, std::vector<uint8_t>& bytes, std::string& reason) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = read(file, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      reason = got < 0 ? std::strerror(errno) : "it became shorter while it was read";
      return false;
    }
    done += static_cast<size_t>(got);
  }
  return true;
}

// Opened without blocking: a FIFO would otherwise hold the open until some
// writer came, and a device might never end.
bool readFile(const char* fileName, std::vector<uint8_t>& bytes, SoundError& error, std::string& reason) {
  const int file = open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) {
    const bool missing = errno == ENOENT || errno == ENOTDIR;
    error = missing ? soundErrorNoSuchFile : soundErrorReadFailed;
    if (!missing) reason = std::strerror(errno);
    return false;
  }
  struct stat status{};
  const bool statted = fstat(file, &status) == 0;
  reason = unreadableReason(status, statted);
  bool ok = reason.empty();
  if (ok) {
    bytes.resize(static_cast<size_t>(status.st_size));
    ok = readAll(file, bytes, reason);
  }
  close(file);
  if (!ok) error = soundErrorReadFailed;
  return ok;
}

size_t renderStretch(Song& song, int32_t rate, int channels, int16_t* out, size_t frames) {
  return channels == 2 ? openmpt_module_read_interleaved_stereo(song.module, rate, frames, out)
                       : openmpt_module_read_mono(song.module, rate, frames, out);
}

}  // namespace

// Only version 1.04 is walked: older files keep their parts in another order.
size_t songXmExtent(const std::vector<uint8_t>& file) {
  static const char signature[] = "Extended Module: ";
  const size_t signatureLength = sizeof signature - 1;
  if (file.size() < signatureLength || std::memcmp(file.data(), signature, signatureLength) != 0) return 0;
  if (file.size() >= 60 && readLittle(file, 58, 2) != 0x0104) return 0;
  return static_cast<size_t>(xmWalk(file));
}

Song* songOpen(const std::vector<uint8_t>& file, SoundError& error) {
  if (file.size() < songXmExtent(file)) {
    error = soundErrorTruncated;
    return nullptr;
  }
  int openError = OPENMPT_ERROR_OK;
  openmpt_module* module = openmpt_module_create_from_memory2(file.data(), file.size(), openmpt_log_func_silent,
                                                              nullptr, nullptr, nullptr, &openError, nullptr,
                                                              nullptr);
  if (module == nullptr) {
    error = openError == OPENMPT_ERROR_OUT_OF_MEMORY ? soundErrorOutOfMemory : soundErrorNotModule;
    return nullptr;
  }
  // The player's default dither draws fresh noise on every run; without it
  // the same song renders to the same samples, which offline rendering needs.
  openmpt_module_ctl_set_integer(module, "dither", 0);
  Song* song = new (std::nothrow) Song;
  if (song == nullptr) {
    openmpt_module_destroy(module);
    error = soundErrorOutOfMemory;
    return nullptr;
  }
  song->module = module;
  songRestart(*song, false);
  return song;
}

Song* songLoad(const char* fileName, SoundError& error, std::string& reason) {
  std::vector<uint8_t> bytes;
  if (!readFile(fileName, bytes, error, reason)) return nullptr;
  return songOpen(bytes, error);
}

void songClose(Song* song) {
  if (song == nullptr) return;
  openmpt_module_destroy(song->module);
  delete song;
}

void songRestart(Song& song, bool loop) {
  song.loop = loop;
  song.loopCount = 0;
  song.ended = false;
  // "continue": the read at the song's end gives 0 frames once, then the
  // player goes on from the restart position; that 0 is where a wrap counts.
  openmpt_module_ctl_set_text(song.module, "play.at_end", loop ? "continue" : "stop");
  openmpt_module_set_position_order_row(song.module, 0, 0);
}

void songSetDraftMixing(Song& song, bool draft) {
  // 0 is the library's default filter, 1 a single tap (no interpolation).
  openmpt_module_set_render_param(song.module, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, draft ? 1 : 0);
}

// Renders what the module gives and the silence after an end; at each end
// with loop on, counts a wrap and reads on from where the player continues
// (its restart position).
void songRender(Song& song, int32_t rate, int channels, int16_t* out, size_t frames) {
  bool justWrapped = false;
  while (frames > 0 && !song.ended) {
    const SongPlace before = songPlace(song);
    const size_t asked = std::min(frames, pieceFrames);
    const size_t done = renderStretch(song, rate, channels, out, asked);
    out += done * channels;
    frames -= done;
    if (done == asked) {
      justWrapped = false;
    } else if (!song.loop || (justWrapped && done == 0)) {
      song.ended = true;  // a looped song that gives nothing after a wrap would spin here
      song.endPlace = before;
    } else if (done > 0) {
      justWrapped = false;  // the end: the next read gives 0 frames
    } else {
      ++song.loopCount;
      justWrapped = true;
    }
  }
  std::fill(out, out + frames * channels, int16_t{0});
}

SongPlace songPlace(const Song& song) {
  if (song.ended) return song.endPlace;
  return SongPlace{static_cast<uint32_t>(openmpt_module_get_current_order(song.module)),
                   static_cast<uint32_t>(openmpt_module_get_current_pattern(song.module)),
                   static_cast<uint32_t>(openmpt_module_get_current_row(song.module)), song.loopCount};
}

double songSecondsTo(Song& song, uint32_t position) {
  if (position >= static_cast<uint32_t>(openmpt_module_get_num_orders(song.module))) {
    return openmpt_module_get_duration_seconds(song.module);
  }
  return openmpt_module_set_position_order_row(song.module, static_cast<int32_t>(position), 0);
}
