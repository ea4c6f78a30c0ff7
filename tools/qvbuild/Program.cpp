#include "Program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Files.h"

extern char** environ;

namespace {

// Both ends close when the program is started: it gets only the copies made
// for its standard streams.
struct TPipe {
  int Read = -1, Write = -1;
  TPipe() {
    int Ends[2];
    if (pipe2(Ends, O_CLOEXEC) != 0) throw EQvError(std::string("cannot make a pipe: ") + std::strerror(errno));
    Read = Ends[0], Write = Ends[1];
  }
  ~TPipe() {
    CloseRead();
    CloseWrite();
  }
  TPipe(const TPipe&) = delete;
  TPipe& operator=(const TPipe&) = delete;
  void CloseRead() {
    if (Read >= 0) close(Read);
    Read = -1;
  }
  void CloseWrite() {
    if (Write >= 0) close(Write);
    Write = -1;
  }
};

}  // namespace

TProgramRun RunProgram(const std::vector<std::string>& Arguments, const std::string& Input) {
  // A pipe holds at least this much, so writing it before the start cannot block.
  if (Input.size() > 4096) throw EQvError("the input for " + Arguments[0] + " is longer than 4096 bytes");
  TPipe In, Out;
  if (!Input.empty() && write(In.Write, Input.data(), Input.size()) != ssize_t(Input.size()))
    throw EQvError("cannot write to a pipe: " + std::string(std::strerror(errno)));
  In.CloseWrite();

  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, In.Read, 0);
  posix_spawn_file_actions_adddup2(&Actions, Out.Write, 1);
  posix_spawn_file_actions_adddup2(&Actions, Out.Write, 2);
  std::vector<char*> Argv;
  for (const std::string& Argument : Arguments) Argv.push_back(const_cast<char*>(Argument.c_str()));
  Argv.push_back(nullptr);
  // A session of its own has no terminal to ask the user on: the program
  // reads what it is given or fails, and never waits for an answer.
  posix_spawnattr_t Attributes;
  posix_spawnattr_init(&Attributes);
  posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETSID);
  pid_t Pid = 0;
  const int Failed = posix_spawnp(&Pid, Argv[0], &Actions, &Attributes, Argv.data(), environ);
  posix_spawnattr_destroy(&Attributes);
  posix_spawn_file_actions_destroy(&Actions);
  In.CloseRead();
  Out.CloseWrite();

  TProgramRun Run;
  if (Failed != 0) {
    Run.Why = std::strerror(Failed);
    return Run;
  }
  Run.Started = true;
  char Buffer[4096];
  for (ssize_t Got; (Got = read(Out.Read, Buffer, sizeof Buffer)) != 0;) {
    if (Got > 0)
      Run.Output.append(Buffer, size_t(Got));
    else if (errno != EINTR)
      break;
  }
  int Status = 0;
  pid_t Ended;
  do Ended = waitpid(Pid, &Status, 0);
  while (Ended < 0 && errno == EINTR);
  Run.Exit = Ended == Pid && WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  return Run;
}
