// A file the capture writes as it goes, kept true to itself: an append is in
// the file whole or not at all, so whatever stops the run, the file ends
// after a whole line, a whole frame of samples, a whole picture.
#pragma once

#include <cstdint>
#include <string>

struct CaptureFile {
  std::string path;
  int fd = -1;
  uint64_t size = 0;  // the bytes of the appends written whole
  int error = 0;      // errno of the first write that failed; nothing is written after it
};

// Creates (or empties) the file at path. False with errno set.
bool captureFileCreate(CaptureFile& file, const std::string& path);

// Writes all of `bytes` at the file's end; when that fails (a full disk, a
// file-size limit), what part of them went in is cut off again, the error is
// kept and every later write refused. False then.
bool captureFileAppend(CaptureFile& file, const void* bytes, size_t count);

// Writes `count` bytes at `offset`, within what the file holds (a header
// brought up to date). False as captureFileAppend.
bool captureFileWriteAt(CaptureFile& file, uint64_t offset, const void* bytes, size_t count);

// Closes it. False when a write failed before or the close fails.
bool captureFileClose(CaptureFile& file);

// "cannot write '<path>': <the reason>", for the error kept.
std::string captureFileError(const CaptureFile& file);
