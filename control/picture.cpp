// The picture loader: one read of the raw bytes, then three bytes a pixel.
#include "control/picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "video/videomode.h"

namespace {

// A picture the show needs cannot be had: end the program before the show,
// naming the file and the reason. The progress line is ended first so the
// shut-down text starts on a line of its own.
[[noreturn]] void pictureFailed(const char* what, const char* path, const char* reason) {
  consolePrintf("\n");
  fatalError((std::string("cannot ") + what + " picture '" + path + "': " + reason).c_str());
}

// Opened without blocking, as a FIFO would hold the open until some writer
// came; only a regular file is a picture.
int openPicture(const char* path) {
  const int file = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) pictureFailed("open", path, std::strerror(errno));
  struct stat status{};
  const char* fault = fstat(file, &status) != 0   ? std::strerror(errno)
                      : !S_ISREG(status.st_mode) ? "not a regular file"
                                                 : nullptr;
  if (fault != nullptr) {
    close(file);
    pictureFailed("open", path, fault);
  }
  return file;
}

// Reads up to count bytes of the file into bytes; a shorter file leaves the
// rest as it was. Returns 0, or the errno of the failing read.
int readUpTo(int file, uint8_t* bytes, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t got = read(file, bytes + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return 0;
}

}  // namespace

Picture loadPicture(const char* path, int32_t byteCount, uint8_t bgrOrder) {
  assert(byteCount >= 0);
  consolePrintf("loading '%s' (%d bytes)..", path, byteCount);
  // Bytes the file does not have stay 0, and so do their pixels.
  std::vector<uint8_t> bytes(static_cast<size_t>(byteCount), 0);
  const int file = openPicture(path);
  const int readError = readUpTo(file, bytes.data(), bytes.size());
  close(file);
  if (readError != 0) pictureFailed("read", path, std::strerror(readError));

  Picture picture(bytes.size() / 3);
  for (size_t k = 0; k < picture.size(); ++k) {
    const uint32_t b0 = bytes[3 * k], b1 = bytes[3 * k + 1], b2 = bytes[3 * k + 2];
    picture[k] = bgrOrder != 0 ? b2 << 16 | b1 << 8 | b0 : b0 << 16 | b1 << 8 | b2;
  }
  consolePrintf("done\n");
  return picture;
}
