// Runs a piece of the program in a child process, as a user would see it: its
// standard output and its exit status, with keys fed through a pipe.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ChildRun {
  std::string output;     // everything written to standard output
  std::string errors;     // everything written to standard error (runProgram only; also passed on to ours)
  int status = -1;        // exit status, or 128 + the signal that ended it
  bool timedOut = false;  // killed for running past its time
};

// Keys written to a program's standard input once it has run that long.
struct TimedKeys {
  int afterMilliseconds = 0;
  std::string keys;
};

// Forks; the child takes `keys` as its keyboard input (the pipe then ends),
// runs body and exits with status 0 if body returns.
ChildRun runInChild(const std::string& keys, const std::function<void()>& body);

// Runs an executable as a user would, with `arguments`, in `directory`, with
// `environment` (NAME=value entries) added to ours, writing each batch of keys
// to its standard input at its time and then closing it. After
// `timeoutSeconds` the program is killed and the run marked timed out.
ChildRun runProgram(const std::string& program, const std::string& directory,
                    const std::vector<std::string>& environment, const std::vector<TimedKeys>& keys,
                    int timeoutSeconds, const std::vector<std::string>& arguments = {});

// How startProgram starts an executable.
struct ProgramSetup {
  std::string directory;                 // where it runs
  std::vector<std::string> environment;  // NAME=value entries added to ours; a bare NAME removes one
  std::vector<std::string> arguments;
  // Its standard input, output and error: these descriptors (a terminal, a
  // pipe of the test's), or -1 for a pipe whose other end startProgram gives.
  int input = -1;
  int output = -1;
  int errors = -1;
  uint64_t fileSizeLimit = 0;  // the largest file it may write (RLIMIT_FSIZE); 0: ours
};

// A program started and not yet waited for, with our ends of its pipes (-1
// where it got a descriptor of the test's, or the test closed ours).
struct StartedProgram {
  pid_t pid = -1;
  int input = -1;
  int output = -1;
  int errors = -1;
};

// Starts an executable as a user would, as `setup` says, for a test that
// talks to it while it runs.
StartedProgram startProgram(const std::string& program, const ProgramSetup& setup);

// Reads fd into `seen` until `text` is among what was seen (true), or fd
// ends or `timeoutSeconds` pass (false).
bool readUntilSeen(int fd, const std::string& text, int timeoutSeconds, std::string& seen);

// What runProgram does once the program has started: the keys typed at their
// times, then its input closed; its output and errors read until they end;
// its exit waited for, killed after `timeoutSeconds`.
ChildRun finishProgram(StartedProgram& started, const std::vector<TimedKeys>& keys, int timeoutSeconds);
