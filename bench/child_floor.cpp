// The floor of the scale bench: starts a program the given number of times,
// one after the other, each waited for, and does nothing else. What the
// program under test costs beyond this is its own.
// Usage: child_floor COUNT PROGRAM [ARGS...]
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: child_floor COUNT PROGRAM [ARGS...]\n");
    return 2;
  }
  const long count = std::strtol(argv[1], nullptr, 10);
  for (long i = 0; i < count; ++i) {
    pid_t child = 0;
    if (posix_spawn(&child, argv[2], nullptr, nullptr, argv + 2, environ) != 0) return 1;
    int status = 0;
    if (waitpid(child, &status, 0) != child) return 1;
  }
  return 0;
}
