// The PNG encoder of screens, on libpng with its speed settings.
#include "platform/png.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>

namespace {

void appendBytes(png_structp png, png_bytep data, size_t length) {
  auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  bytes->insert(bytes->end(), data, data + length);
}

void noFlush(png_structp) {}

// libpng reports failure by longjmp, so nothing here may need a destructor.
bool encode(std::vector<uint8_t>& bytes, const uint8_t* rgb, int width, int height) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // Any libpng error after this point longjmps back here with a nonzero result, so both structs
  // are freed and encode reports failure; a null info is also sent here, before any setjmp could
  // be needed.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  // Every chunk libpng emits goes through appendBytes into `bytes`, so the whole file is built in
  // memory before any disk write.
  png_set_write_fn(png, &bytes, appendBytes, noFlush);
  // Level 1 with the left-neighbour filter: several times faster than the
  // default level 6 and adaptive filtering, and still lossless.
  png_set_compression_level(png, Z_BEST_SPEED);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Each row is width * 3 bytes; the size_t casts keep the offset from overflowing int, e.g. row
  // 999 of a 4000-wide picture starts at byte 11,988,000.
  for (int y = 0; y < height; ++y) png_write_row(png, rgb + static_cast<size_t>(y) * static_cast<size_t>(width) * 3);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool writeWhole(const char* path, const std::vector<uint8_t>& bytes, PngTarget target) {
  // With O_CREAT, O_EXCL makes open fail with EEXIST when the path exists, so newFile never
  // replaces a file; anyFile truncates instead.
  const int replace = target == PngTarget::anyFile ? O_TRUNC : O_EXCL;
  const int file = open(path, O_WRONLY | O_CREAT | replace | O_CLOEXEC, 0666);
  if (file < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = write(file, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    // A zero-byte write would otherwise loop forever; it is treated as an I/O error.
    if (wrote == 0) errno = EIO;
    if (wrote <= 0) break;
    done += static_cast<size_t>(wrote);
  }
  // errno is saved before close and unlink can overwrite it, so the caller's strerror reports the
  // first failure.
  const int writeError = done == bytes.size() ? 0 : errno;
  const bool closed = close(file) == 0;
  if (writeError == 0 && closed) return true;
  // A picture cut short is no picture: it goes.
  const int failure = writeError != 0 ? writeError : errno;
  unlink(path);
  errno = failure;
  return false;
}

}  // namespace

bool pngWriteRgb(PngEncoder& encoder, const char* path, const uint8_t* rgb, int width, int height, PngTarget target,
                 std::string& error) {
  encoder.bytes.clear();
  // encode sets no errno, so this message carries no reason.
  if (!encode(encoder.bytes, rgb, width, height)) {
    error = std::string("cannot encode '") + path + "'";
    return false;
  }
  if (!writeWhole(path, encoder.bytes, target)) {
    error = std::string("cannot write '") + path + "': " + std::strerror(errno);
    return false;
  }
  return true;
}
