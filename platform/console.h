// The text console: formatted output to standard output.
#pragma once

// printf to standard output, flushed at once so that prompts and progress
// lines appear before the program waits or works.
void consolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
