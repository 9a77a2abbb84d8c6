// Presentation: converts the 32-bit frame into the screen's depth on the way
// to screen memory.
#include "video/present.h"

#include <cstring>

#include "platform/cpu.h"
#include "platform/display.h"

#if DEMO_X86_64
#include <immintrin.h>
#endif

namespace {

// Screen memory is a byte address with no alignment promise, so every store
// goes through memcpy, which the compiler turns into a plain move.
template <typename T>
void storeAt(uint8_t* destination, T value) {
  std::memcpy(destination, &value, sizeof value);
}

template <typename T>
T loadAt(const void* source) {
  T value;
  std::memcpy(&value, source, sizeof value);
  return value;
}

// Red 19-23 to 11-15, green 10-15 to 5-10, blue 3-7 to 0-4.
uint32_t pack565(uint32_t pixel) {
  return ((pixel >> 8) & 0xF800u) | ((pixel >> 5) & 0x07E0u) | ((pixel >> 3) & 0x001Fu);
}

#if DEMO_X86_64
// pack565 of four pixels in the low halves of their lanes, each sign-extended
// into the whole lane so that a signed pack keeps its bits.
__m128i packed565Four(const uint32_t* source) {
  const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
  const __m128i red = _mm_and_si128(_mm_srli_epi32(pixels, 8), _mm_set1_epi32(0xF800));
  const __m128i green = _mm_and_si128(_mm_srli_epi32(pixels, 5), _mm_set1_epi32(0x07E0));
  const __m128i blue = _mm_and_si128(_mm_srli_epi32(pixels, 3), _mm_set1_epi32(0x001F));
  const __m128i word = _mm_or_si128(_mm_or_si128(red, green), blue);
  return _mm_srai_epi32(_mm_slli_epi32(word, 16), 16);
}
#endif

}  // namespace

void copyPixels(int count, const uint32_t* source, uint8_t* destination) {
  for (int i = 0; i < count; i += 4) {
    storeAt(destination + i * 4, loadAt<uint64_t>(source + i));
    storeAt(destination + i * 4 + 8, loadAt<uint64_t>(source + i + 2));
  }
}

void packPixels16Reference(int count, const uint32_t* source, uint8_t* destination) {
  for (int i = 0; i < count; i += 4) {
    storeAt(destination + i * 2, pack565(source[i]) | pack565(source[i + 1]) << 16);
    storeAt(destination + i * 2 + 4, pack565(source[i + 2]) | pack565(source[i + 3]) << 16);
  }
}

#if DEMO_X86_64
namespace {

// Eight pixels per step; the last group of four goes the plain way.
void packPixels16Sse2(int count, const uint32_t* source, uint8_t* destination) {
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m128i words = _mm_packs_epi32(packed565Four(source + i), packed565Four(source + i + 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i * 2), words);
  }
  packPixels16Reference(count - i, source + i, destination + i * 2);
}

}  // namespace
#endif

void packPixels16(int count, const uint32_t* source, uint8_t* destination) {
#if DEMO_X86_64
  if (cpuLevel() >= CpuLevel::sse2) {
    packPixels16Sse2(count, source, destination);
  } else {
    packPixels16Reference(count, source, destination);
  }
#else
  packPixels16Reference(count, source, destination);
#endif
}

void packPixels24Reference(int count, const uint32_t* source, uint8_t* destination) {
  for (int i = 0; i < count; ++i) {
    storeAt(destination + i * 3, static_cast<uint16_t>(source[i]));
    storeAt(destination + i * 3 + 2, static_cast<uint8_t>(source[i] >> 16));
  }
}

#if DEMO_X86_64
namespace {

// Four pixels' low three bytes in the first 12 bytes, zeros after.
__attribute__((target("ssse3"))) __m128i packed888Four(const uint32_t* source) {
  const __m128i dropTopBytes = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source)), dropTopBytes);
}

// Sixteen pixels per step: each group of four loses its top bytes in one
// shuffle, and the four groups of 12 bytes are laid end to end into three
// 16-byte stores. The pixels after the last whole step go the plain way.
__attribute__((target("ssse3"))) void packPixels24Ssse3(int count, const uint32_t* source, uint8_t* destination) {
  int i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m128i a = packed888Four(source + i), b = packed888Four(source + i + 4);
    const __m128i c = packed888Four(source + i + 8), d = packed888Four(source + i + 12);
    uint8_t* out = destination + i * 3;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(a, _mm_slli_si128(b, 12)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
  }
  packPixels24Reference(count - i, source + i, destination + i * 3);
}

}  // namespace
#endif

// The SSSE3 loop runs from the AVX2 level up: the levels have no step of their
// own for SSSE3, and every processor with AVX2 has it.
void packPixels24(int count, const uint32_t* source, uint8_t* destination) {
#if DEMO_X86_64
  if (cpuLevel() >= CpuLevel::avx2) {
    packPixels24Ssse3(count, source, destination);
  } else {
    packPixels24Reference(count, source, destination);
  }
#else
  packPixels24Reference(count, source, destination);
#endif
}

void presentFrame(const FrameBuffer& frame) {
  switch (videoDepth) {
    case 32: copyPixels(framePixels, frame.data(), videoMemory); break;
    case 24: packPixels24(framePixels, frame.data(), videoMemory); break;
    case 16: packPixels16(framePixels, frame.data(), videoMemory); break;
    default: break;
  }
  displayPresent();
}
