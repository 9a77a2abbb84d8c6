// Runs a piece of the program in a child process, as a user would see it: its
// standard output and its exit status, with keys fed through a pipe.
#pragma once

#include <functional>
#include <string>

struct ChildRun {
  std::string output;  // everything written to standard output
  int status = -1;     // exit status, or 128 + the signal that ended it
};

// Forks; the child takes `keys` as its keyboard input (the pipe then ends),
// runs body and exits with status 0 if body returns.
ChildRun runInChild(const std::string& keys, const std::function<void()>& body);

// Runs a shell command line and collects its standard output and status.
ChildRun runCommand(const std::string& command);
