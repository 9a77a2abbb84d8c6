// The capture's files: whole appends, the first failure kept, a part written
// cut off again.
#include "control/capture_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Only the first error is kept, so later failures never hide the original cause; it always returns
// false, so callers can return its result directly.
bool keepError(CaptureFile& file, int error) {
  if (file.error == 0) file.error = error;
  return false;
}

// pwrite may take fewer bytes than asked, so this loops until all are written, retrying on EINTR.
// A zero-byte write is given ENOSPC so that errno still carries a reason.
bool writeAt(int fd, uint64_t offset, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    const ssize_t wrote = pwrite(fd, bytes, count, static_cast<off_t>(offset));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote == 0) errno = ENOSPC;
    if (wrote <= 0) return false;
    bytes += wrote;
    offset += static_cast<uint64_t>(wrote);
    count -= static_cast<size_t>(wrote);
  }
  return true;
}

}  // namespace

bool captureFileCreate(CaptureFile& file, const std::string& path) {
  file = CaptureFile{path, open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666), 0, 0};
  if (file.fd < 0) return keepError(file, errno);
  return true;
}

bool captureFileAppend(CaptureFile& file, const void* bytes, size_t count) {
  if (file.error != 0) return false;
  if (!writeAt(file.fd, file.size, static_cast<const uint8_t*>(bytes), count)) {
    const int error = errno;
    // Cutting the file back to the size of the whole appends removes a partial write. Its result
    // is ignored because the write's error is the one kept.
    [[maybe_unused]] const int cut = ftruncate(file.fd, static_cast<off_t>(file.size));
    return keepError(file, error);
  }
  file.size += count;
  return true;
}

bool captureFileWriteAt(CaptureFile& file, uint64_t offset, const void* bytes, size_t count) {
  if (file.error != 0) return false;
  // This only overwrites bytes already in the file, so size stays as it is and a failure needs no
  // cut.
  if (!writeAt(file.fd, offset, static_cast<const uint8_t*>(bytes), count)) return keepError(file, errno);
  return true;
}

bool captureFileClose(CaptureFile& file) {
  // The file is already closed, or was never opened, so only the kept error is reported.
  if (file.fd < 0) return file.error == 0;
  if (close(file.fd) != 0) keepError(file, errno);
  file.fd = -1;
  return file.error == 0;
}

std::string captureFileError(const CaptureFile& file) {
  return "cannot write '" + file.path + "': " + std::strerror(file.error);
}
