// Runs a piece of the program in a child process, as a user would see it: its
// standard output and its exit status, with keys fed through a pipe.
#pragma once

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
