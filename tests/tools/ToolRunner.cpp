/*
 * Starts the tool as a child process in one of three ways: plainly, with a fault imposed on it, or
 * on a pseudo-terminal. The first two send its output to files in a temporary folder and read them
 * once the child has been waited for; the third reads from the terminal while the child runs. The
 * file helpers at the end serve these runs as well as the tests.
 */
#include "ToolRunner.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <pty.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The returned pointers lead into args and program, so both must outlive the vector and stay
// unchanged until the child has started. That is why program belongs to the caller.
std::vector<char*> Argv(const std::vector<std::string>& args, std::string& program) {
  // A sanitizer report in the sanitizer build must not pass for the tool's own
  // failure exit code 1.
  setenv("ASAN_OPTIONS", "exitcode=86", 0);
  // The final 0 keeps a value that is already set in the environment.
  setenv("UBSAN_OPTIONS", "exitcode=86", 0);
  program = OXPACK_EXE;
  std::vector<char*> argv{program.data()};
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  return argv;
}

int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

bool HasTemporaryFile(const std::filesystem::path& dir) {
  std::error_code error;
  // With the error code, a folder that cannot be opened gives an empty loop, hence false, instead
  // of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(dir, error))
    if (entry.path().filename().string().find(".oxtmp-") != std::string::npos) return true;
  return false;
}

}  // namespace

TToolResult RunTool(const std::vector<std::string>& args) {
  TTempDir capture;
  std::string outPath = capture / "stdout", errPath = capture / "stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::string program;
  auto argv = Argv(args, program);
  pid_t pid;
  int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + program);
  int status = 0;
  waitpid(pid, &status, 0);
  // The result is complete before capture is destroyed and takes both files with it.
  return {ExitCode(status), ReadFile(outPath), ReadFile(errPath)};
}

TToolResult RunToolWithFault(const std::vector<std::string>& args, const TToolFault& fault) {
  TTempDir capture;
  std::string outPath = capture / "stdout", errPath = capture / "stderr";
  std::string program;
  auto argv = Argv(args, program);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(open("/dev/null", O_RDONLY), 0);
    dup2(open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
    dup2(open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    if (!fault.TempFolder.empty()) setenv("TMPDIR", fault.TempFolder.c_str(), 1);
    if (fault.FileSizeLimit > 0) {
      signal(SIGXFSZ, SIG_IGN);  // kept across exec: a write past the limit then fails instead
      // The limit is per file and also holds for the two capture files, so long output of the tool
      // is cut there too.
      const rlimit limit{rlim_t(fault.FileSizeLimit), rlim_t(fault.FileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execv(program.c_str(), argv.data());
    // Reached only when execv fails. _exit leaves without flushing the stdio buffers or running
    // the exit handlers copied from the parent.
    _exit(127);
  }
  int status = 0;
  bool ended = false;
  if (fault.Signal > 0) {
    // Polls without sleeping, since the temporary file may exist only briefly.
    for (;;) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        ended = true;  // done before it wrote anything: the test sees how it ended
        break;
      }
      if (HasTemporaryFile(fault.Watch)) {
        kill(pid, SIGSTOP);
        kill(pid, fault.Signal);
        // A signal other than SIGKILL stays pending while the child is stopped. Without SIGCONT
        // the waitpid below would not return.
        kill(pid, SIGCONT);
        break;
      }
    }
  }
  // A child can be waited for only once; if the loop has already collected it, status is filled.
  if (!ended) waitpid(pid, &status, 0);
  TToolResult result{ExitCode(status), ReadFile(outPath), ReadFile(errPath)};
  result.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return result;
}

TToolResult RunToolOnTerminal(const std::vector<std::string>& args) {
  std::string program;
  auto argv = Argv(args, program);
  int master = -1;
  // The child gets the terminal as its stdin, stdout and stderr, so both outputs arrive mixed in
  // one stream. It is kept in Err, and Out stays empty.
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  if (pid == 0) {
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  TToolResult result;
  char buffer[4096];
  // Reading comes before waitpid: a child that fills the terminal's buffer blocks until someone
  // reads, and would never exit.
  for (;;) {
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the child has closed the terminal
    result.Err.append(buffer, static_cast<size_t>(n));
  }
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  result.Exit = ExitCode(status);
  return result;
}

TTempDir::TTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "oxpack-test-XXXXXX").string();
  // mkdtemp replaces the six X in place, so pattern then holds the real folder name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  FPath = pattern;
}

TTempDir::~TTempDir() {
  // Taking the error code keeps remove_all from throwing out of the destructor.
  std::error_code error;
  std::filesystem::remove_all(FPath, error);
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  // In one read: byte by byte takes seconds for megabytes under the sanitizers.
  in.seekg(0, std::ios::end);
  std::string bytes(size_t(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), std::streamsize(bytes.size()));
  return bytes;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> ListDir(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  // Directory iteration has no defined order; sorting lets tests compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}
