// Child processes for the tests that watch the program's way out.
#include "tests/support/child.h"

#include <cstdio>
#include <cstdlib>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/keyboard.h"

namespace {

int statusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

std::string readAll(int fd) {
  std::string text;
  char chunk[4096];
  for (ssize_t got; (got = read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(got));
  return text;
}

}  // namespace

ChildRun runInChild(const std::string& keys, const std::function<void()>& body) {
  int keyPipe[2], outputPipe[2];
  if (pipe(keyPipe) != 0 || pipe(outputPipe) != 0) return {};
  // Small enough for the pipe's buffer, so the write never blocks.
  if (write(keyPipe[1], keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) return {};
  close(keyPipe[1]);
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    close(outputPipe[0]);
    dup2(outputPipe[1], STDOUT_FILENO);
    keyboardUseInput(keyPipe[0]);
    body();
    std::fflush(stdout);
    _exit(0);
  }
  close(keyPipe[0]);
  close(outputPipe[1]);
  ChildRun run;
  run.output = readAll(outputPipe[0]);
  close(outputPipe[0]);
  int waitStatus = 0;
  waitpid(child, &waitStatus, 0);
  run.status = statusOf(waitStatus);
  return run;
}

ChildRun runCommand(const std::string& command) {
  ChildRun run;
  FILE* const pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  run.output = readAll(fileno(pipe));
  run.status = statusOf(pclose(pipe));
  return run;
}
