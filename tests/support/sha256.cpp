// SHA-256 as the standard defines it: 64-byte blocks, big-endian words, the
// message padded with 0x80, zeros and its length in bits.
#include "tests/support/sha256.h"

#include <array>
#include <bit>
#include <cstdio>
#include <cstring>

namespace {

using State = std::array<uint32_t, 8>;

// One constant is added in each of the 64 rounds, in order.
constexpr uint32_t roundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Folds one 64-byte block into the state. It expands the 16 words of the block into a 64-word
// schedule, runs 64 rounds, and adds the result back into the state.
void compress(State& state, const uint8_t* block) {
  uint32_t w[64];
  for (int i = 0; i < 16; ++i) {
    const uint8_t* b = block + 4 * i;
    // Big-endian: the bytes 61 62 63 64 give 0x61626364.
    w[i] = uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
  }
  for (int i = 16; i < 64; ++i) {
    const uint32_t s0 = std::rotr(w[i - 15], 7) ^ std::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const uint32_t s1 = std::rotr(w[i - 2], 17) ^ std::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
  for (int i = 0; i < 64; ++i) {
    const uint32_t t1 =
        h + (std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25)) + ((e & f) ^ (~e & g)) + roundConstants[i] + w[i];
    const uint32_t t2 = (std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  const uint32_t worked[8] = {a, b, c, d, e, f, g, h};
  // The additions wrap modulo 2^32, as uint32_t arithmetic does.
  for (int i = 0; i < 8; ++i) state[i] += worked[i];
}

}  // namespace

std::string sha256Hex(const uint8_t* data, size_t size) {
  State state = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  // The size rounded down to whole blocks: 100 bytes give 64, leaving 36 bytes for the tail.
  const size_t whole = size / 64 * 64;
  for (size_t at = 0; at < whole; at += 64) compress(state, data + at);
  // The last bytes, the marker and the 8-byte length: one block, or two when
  // fewer than 9 bytes are left after the last bytes.
  uint8_t tail[128] = {};
  const size_t rest = size - whole;
  // Skipped when nothing is left, so an empty message never reads through `data`.
  if (rest > 0) std::memcpy(tail, data + whole, rest);
  tail[rest] = 0x80;
  // The last 8 bytes of the tail hold the length. With 56 or more bytes left (rest plus the marker
  // plus the length would exceed 64), a second block is needed: 55 bytes fit in one, 56 need two.
  const size_t tailBytes = rest < 56 ? 64 : 128;
  const uint64_t bits = uint64_t{size} * 8;
  // The bit count goes into the tail's last 8 bytes, most significant byte first.
  for (size_t i = 0; i < 8; ++i) tail[tailBytes - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
  for (size_t at = 0; at < tailBytes; at += 64) compress(state, tail + at);
  char hex[65];
  // Each call writes 8 digits and a terminator, which the next call overwrites; the final
  // terminator lands at hex[64].
  for (int i = 0; i < 8; ++i) std::snprintf(hex + 8 * i, 9, "%08x", state[i]);
  return std::string(hex, 64);
}
