// Child processes for the tests that watch the program's way out.
#include "tests/support/child.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/keyboard.h"

namespace {

// Follows the shell's convention: a normal exit gives its code, and a death by signal gives 128
// plus the signal number, so SIGKILL (9) gives 137.
int statusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

// Returns only at end of file or a read error, and end of file comes only once every write end of
// the pipe is closed.
std::string readAll(int fd) {
  std::string text;
  char chunk[4096];
  for (ssize_t got; (got = read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(got));
  return text;
}

}  // namespace

// The keys go into the pipe before the fork, and the write end is closed, so the child reads the
// keys and then end of input. If a pipe or the write fails, it returns a default ChildRun with
// status -1.
ChildRun runInChild(const std::string& keys, const std::function<void()>& body) {
  int keyPipe[2], outputPipe[2];
  if (pipe(keyPipe) != 0 || pipe(outputPipe) != 0) return {};
  // Small enough for the pipe's buffer, so the write never blocks.
  if (write(keyPipe[1], keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) return {};
  close(keyPipe[1]);
  // Flushed before forking, so text the test has buffered is not printed a second time by the
  // child.
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    std::signal(SIGPIPE, SIG_DFL);  // as a program starts, whatever the test process ignores
    close(outputPipe[0]);
    dup2(outputPipe[1], STDOUT_FILENO);
    dup2(keyPipe[0], STDIN_FILENO);
    keyboardUseInput(STDIN_FILENO);
    body();
    std::fflush(stdout);
    // _exit skips the atexit handlers and static destructors copied from the test process, so
    // standard output is flushed by hand first.
    _exit(0);
  }
  close(keyPipe[0]);
  // Without closing our copy of the write end, readAll would never see end of file.
  close(outputPipe[1]);
  ChildRun run;
  // The output is read to its end before waitpid, so a child that fills the pipe cannot block
  // while we wait for it.
  run.output = readAll(outputPipe[0]);
  close(outputPipe[0]);
  int waitStatus = 0;
  waitpid(child, &waitStatus, 0);
  run.status = statusOf(waitStatus);
  return run;
}

namespace {

// Exit code 126 means the setup failed before exec, and 127 means execv itself returned.
[[noreturn]] void execAs(const std::string& program, const ProgramSetup& setup) {
  std::signal(SIGPIPE, SIG_DFL);  // as a shell starts it, whatever the test process ignores
  if (chdir(setup.directory.c_str()) != 0) _exit(126);
  for (const std::string& entry : setup.environment) putenv(const_cast<char*>(entry.c_str()));
  if (setup.fileSizeLimit > 0) {
    // The soft and hard limits are the same, so the program cannot raise its own limit.
    const rlimit limit{setup.fileSizeLimit, setup.fileSizeLimit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
  }
  // argv[0] is the program's path, followed by the arguments and the terminating null.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : setup.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

// Reads both until the program closes them or the deadline passes. What the
// program writes to standard error is passed on to ours as well, so that a
// sanitizer's report shows in the test's log.
bool readUntil(int outputFd, int errorFd, std::chrono::steady_clock::time_point deadline, std::string& output,
               std::string& errors) {
  pollfd streams[2] = {{outputFd, POLLIN, 0}, {errorFd, POLLIN, 0}};
  std::string* texts[2] = {&output, &errors};
  while (streams[0].fd >= 0 || streams[1].fd >= 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // A timeout or an interrupted poll goes back to the top, where the deadline is checked again.
    if (poll(streams, 2, static_cast<int>(left.count())) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (streams[i].fd < 0 || streams[i].revents == 0) continue;
      char chunk[4096];
      const ssize_t got = read(streams[i].fd, chunk, sizeof chunk);
      // End of file or an error: a negative fd makes poll ignore this entry from now on, and the
      // loop ends once both entries are ignored.
      if (got <= 0) {
        streams[i].fd = -1;
      } else {
        texts[i]->append(chunk, static_cast<size_t>(got));
        if (i == 1) std::fwrite(chunk, 1, static_cast<size_t>(got), stderr);
      }
    }
  }
  return true;
}

// A pipe when `given` is -1: the child's end in `childEnd`, ours returned.
int pipeUnlessGiven(int given, bool childReads, int& childEnd) {
  // With a given descriptor the child uses it as it is and we get no end (-1). Otherwise both ends
  // are close-on-exec, so only the copies that dup2 puts at 0, 1 and 2 survive the exec.
  childEnd = given;
  if (given >= 0) return -1;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return -1;
  childEnd = ends[childReads ? 0 : 1];
  return ends[childReads ? 1 : 0];
}

void closeIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

// Each of the three streams is either the descriptor from setup or a new pipe. After the fork, the
// parent closes only the child ends of the pipes it created, because given descriptors remain the
// test's to close.
StartedProgram startProgram(const std::string& program, const ProgramSetup& setup) {
  StartedProgram started;
  int childEnds[3];
  started.input = pipeUnlessGiven(setup.input, true, childEnds[0]);
  started.output = pipeUnlessGiven(setup.output, false, childEnds[1]);
  started.errors = pipeUnlessGiven(setup.errors, false, childEnds[2]);
  std::fflush(stdout);
  started.pid = fork();
  if (started.pid == 0) {
    // dup2 clears close-on-exec on the copies; a descriptor already in its
    // place gets it cleared by hand.
    for (int fd = 0; fd < 3; ++fd) {
      if (childEnds[fd] == fd) {
        fcntl(fd, F_SETFD, 0);
      } else {
        dup2(childEnds[fd], fd);
      }
    }
    execAs(program, setup);
  }
  const int given[3] = {setup.input, setup.output, setup.errors};
  for (int fd = 0; fd < 3; ++fd) {
    if (given[fd] < 0) close(childEnds[fd]);
  }
  return started;
}

// Text already in `seen` from an earlier call counts, so this returns true at once without
// reading. The deadline covers all the reads together.
bool readUntilSeen(int fd, const std::string& text, int timeoutSeconds, std::string& seen) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  while (seen.find(text) == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd stream{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&stream, 1, static_cast<int>(left.count())) <= 0) return false;
    char chunk[4096];
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got <= 0) return false;
    seen.append(chunk, static_cast<size_t>(got));
  }
  return true;
}

// A separate thread owns the input and writes the batches while this thread drains output and
// errors, so a program that stops reading does not stall either stream.
ChildRun finishProgram(StartedProgram& started, const std::vector<TimedKeys>& keys, int timeoutSeconds) {
  // A program that ends early closes its input: writing must not kill us.
  std::signal(SIGPIPE, SIG_IGN);
  std::thread typist([&keys, fd = started.input] {
    const auto start = std::chrono::steady_clock::now();
    for (const TimedKeys& batch : keys) {
      // Each time is measured from when the thread starts, not from the previous batch; a time
      // already past is written straight away.
      std::this_thread::sleep_until(start + std::chrono::milliseconds(batch.afterMilliseconds));
      if (fd < 0 || write(fd, batch.keys.data(), batch.keys.size()) < 0) break;
    }
    if (fd >= 0) close(fd);
  });
  // The typist thread closes the input now, so it is marked gone here, and the caller must not
  // close it too.
  started.input = -1;
  ChildRun run;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  if (!readUntil(started.output, started.errors, deadline, run.output, run.errors)) {
    // After the kill our ends are still closed and the process is still waited for, so no zombie
    // is left behind.
    kill(started.pid, SIGKILL);
    run.timedOut = true;
  }
  closeIfOpen(started.output);
  closeIfOpen(started.errors);
  int waitStatus = 0;
  waitpid(started.pid, &waitStatus, 0);
  // Joined after the wait: the typist stops at its last batch or at its first failed write, and a
  // write to a program that has ended fails instead of raising SIGPIPE.
  typist.join();
  run.status = statusOf(waitStatus);
  return run;
}

// The default setup gives pipes for all three streams and no file size limit.
ChildRun runProgram(const std::string& program, const std::string& directory,
                    const std::vector<std::string>& environment, const std::vector<TimedKeys>& keys,
                    int timeoutSeconds, const std::vector<std::string>& arguments) {
  ProgramSetup setup;
  setup.directory = directory;
  setup.environment = environment;
  setup.arguments = arguments;
  StartedProgram started = startProgram(program, setup);
  return finishProgram(started, keys, timeoutSeconds);
}
