// SHA-256, so that large outputs can be checked against short sums kept in
// the repository, the same sums sha256sum prints for a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The digest of `size` bytes as 64 lower-case hex digits.
std::string sha256Hex(const uint8_t* data, size_t size);

inline std::string sha256Hex(const std::vector<uint8_t>& bytes) { return sha256Hex(bytes.data(), bytes.size()); }
