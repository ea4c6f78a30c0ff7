/*
 * Turns one command line into a command's work and an exit code. RunQvbuild takes the first
 * argument as the command and hands the rest to RunBuild, RunVerify or RunInit, which check their
 * arguments before they start. Bad usage travels as EQvUsage and other failures as other
 * exceptions; RunQvbuild's handlers print one message for them and choose the code. A verification
 * that finds problems returns false instead. During a build, TProgressLine draws on the error
 * stream through callbacks lent to BuildInstaller.
 */
#include "Tool.h"

#include <chrono>
#include <filesystem>
#include <new>

#include "Build.h"
#include "EncodeAhead.h"
#include "Files.h"
#include "Init.h"
#include "Verify.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#ifndef QVBUILD_VERSION
#error "QVBUILD_VERSION is set by the build"
#endif

namespace {

enum TExitCode { ecSuccess = 0, ecFailure = 1, ecUsage = 2 };

// The command line itself is wrong.
class EQvUsage : public std::runtime_error {
public:
  explicit EQvUsage(const std::string& Message) : std::runtime_error(Message) {}
};

// Printed with fputs, not as a format, so a percent sign in this text would need no doubling.
const char* const Overview =
    "Usage: qvbuild build PROJECT.toml [-o OUTDIR] [-j JOBS]\n"
    "       qvbuild verify SETUP.exe|DISKDIR\n"
    "       qvbuild init [PROJECT.toml]\n"
    "       qvbuild --help | --version\n"
    "\n"
    "Builds installers from a project file and a folder of files.\n"
    "\n"
    "  build   write the installer of PROJECT.toml into OUTDIR (default: the\n"
    "          current folder): Setup.exe, or disk1/Setup.exe, disk1/Data1.pak,\n"
    "          disk2/Data2.pak ... for layout \"disks\"; -j compresses with\n"
    "          JOBS workers (default: one per core), the same bytes for any number\n"
    "  verify  check a finished installer: every pack's CRCs, that every file\n"
    "          record's entry is where the installer looks for it, the sizes\n"
    "  init    write a commented example project (default: Project.toml)\n"
    "\n"
    "File times in the packs are those of the source files; with SOURCE_DATE_EPOCH\n"
    "set, none is later than it, so a fresh checkout builds the same bytes.\n"
    "Exit status: 0 success, 1 failure, 2 bad usage. See docs/qvbuild.md.\n";

// One line on stderr with the file being packed, redrawn at most every
// 150 ms and only on a terminal.
class TProgressLine {
public:
  TProgressLine(std::FILE* Err, bool Enabled) : FErr(Err), FEnabled(Enabled) {}
  // When a build throws, the stack unwinds before RunQvbuild's handler prints, so the message
  // starts on a cleared line.
  ~TProgressLine() { Clear(); }

  // The callbacks hold a pointer to this object, so it must outlive them and stay where it is.
  // RunBuild declares the line before the events for that reason.
  TPackProgress Events() {
    return TPackProgress{[this](const std::string& Label) { Start(Label); }, [this](int P) { Update(P); }};
  }
  // Overwrites the line with blanks and returns the cursor to its start. Does nothing when no line
  // is showing, so calling it again, as the destructor does after RunBuild, is harmless.
  void Clear() {
    if (!FShown) return;
    std::fprintf(FErr, "\r%*s\r", int(LineWidth), "");
    std::fflush(FErr);
    FShown = false;
  }

private:
  // Wide enough for the longest line at 100%: a 10-digit count in "[...] " takes 13, the label 60
  // and " 100%" 5, which makes 78.
  static constexpr size_t LineWidth = 78;

  // Long labels keep their end, where the file name is: one of 70 bytes becomes "..." and its last
  // 57, 60 in all. The count goes up even when Update then skips the drawing.
  void Start(const std::string& Label) {
    ++FCount;
    FLabel = Label.size() > 60 ? "..." + Label.substr(Label.size() - 57) : Label;
    Update(0);
  }
  void Update(int Percent) {
    if (!FEnabled) return;
    const auto Now = std::chrono::steady_clock::now();
    // The first drawing, and the first after Clear, is not held back. A label skipped here appears
    // with the next update that comes late enough.
    if (FShown && Now - FLast < std::chrono::milliseconds(150)) return;
    FLast = Now;
    // Padding to the full width wipes what a longer line before it left behind.
    std::fprintf(FErr, "\r%-*s", int(LineWidth),
                 ("[" + std::to_string(FCount) + "] " + FLabel + " " + std::to_string(Percent) + "%").c_str());
    std::fflush(FErr);
    FShown = true;
  }

  std::FILE* FErr;
  bool FEnabled;
  bool FShown = false;
  int FCount = 0;
  std::string FLabel;
  std::chrono::steady_clock::time_point FLast;
};

// The number after -j: 1 to 256 workers.
int WorkerCount(const std::string& Text) {
  // The limit of three digits also keeps std::stoi from overflowing. Text that is empty, too long
  // or not all digits becomes 0 and fails the range check, so "256" passes while "0", "257" and
  // "1000" do not.
  const bool Digits = !Text.empty() && Text.size() <= 3 && Text.find_first_not_of("0123456789") == std::string::npos;
  const int Count = Digits ? std::stoi(Text) : 0;
  if (Count < 1 || Count > 256) throw EQvUsage("-j wants a number of workers from 1 to 256, not '" + Text + "'");
  return Count;
}

void RunBuild(const std::vector<std::string>& Args, std::FILE* Out, std::FILE* Err, bool ErrIsTerminal) {
  std::string Project, OutDir = ".";
  // 0 stands for no -j given; WorkerCount refuses a typed 0, so the two cannot be confused.
  int Workers = 0;
  for (size_t I = 0; I < Args.size(); ++I) {
    if (Args[I] == "-o" || Args[I] == "--output") {
      // Steps onto the option's value, so the loop does not take it for the project file. An
      // option at the end of the line has no value and is refused here.
      if (++I == Args.size()) throw EQvUsage("-o needs a folder");
      OutDir = Args[I];
    } else if (Args[I].rfind("--output=", 0) == 0) {
      OutDir = Args[I].substr(9);
    } else if (Args[I] == "-j" || Args[I] == "--jobs") {
      if (++I == Args.size()) throw EQvUsage(Args[I - 1] + " needs a number of workers");
      Workers = WorkerCount(Args[I]);
    } else if (Args[I].rfind("--jobs=", 0) == 0) {
      Workers = WorkerCount(Args[I].substr(7));
    } else if (!Args[I].empty() && Args[I][0] == '-') {
      // Must come after the known options. A project file whose name begins with a dash has to be
      // given with a folder, such as "./-x.toml".
      throw EQvUsage("unknown option '" + Args[I] + "'");
    } else if (Project.empty()) {
      Project = Args[I];
    } else {
      throw EQvUsage("one project file only");
    }
  }
  if (Project.empty()) throw EQvUsage("no project file given");
  TProgressLine Progress(Err, ErrIsTerminal);
  TPackProgress Events = Progress.Events();
  const TBuildReport Report = BuildInstaller(Project, OutDir, BuildWorkers(Workers), Events);
  // The notes go to the same stream, so the progress line must be gone before the first of them.
  Progress.Clear();
  for (const std::string& Note : Report.Notes) std::fprintf(Err, "qvbuild build: note: %s\n", Note.c_str());
  for (const std::string& Output : Report.Outputs) {
    std::error_code Error;
    const auto Size = std::filesystem::file_size(PathFromUtf8(OutDir) / PathFromUtf8(Output), Error);
    // Signing applies to executables only, so the data packs of a signed build are listed without
    // the mark.
    const bool Signed = Report.Signed && PathFromUtf8(Output).extension() == ".exe";
    std::fprintf(Out, "%s  %llu bytes%s\n",
                 Utf8FromPath((PathFromUtf8(OutDir) / PathFromUtf8(Output)).make_preferred()).c_str(),
                 static_cast<unsigned long long>(Size), Signed ? ", signed" : "");
  }
  std::fprintf(Out, "%d files, %lld bytes to install\n", Report.Files, static_cast<long long>(Report.TotalSize));
}

// False means the problems were already written to Err; RunQvbuild then returns the failure code
// without a message of its own.
bool RunVerify(const std::vector<std::string>& Args, std::FILE* Out, std::FILE* Err) {
  if (Args.size() != 1 || (!Args[0].empty() && Args[0][0] == '-'))
    throw EQvUsage("give one Setup.exe or output folder");
  return VerifyInstaller(Args[0], Out, Err);
}

void RunInit(const std::vector<std::string>& Args, std::FILE* Out) {
  if (Args.size() > 1 || (!Args.empty() && !Args[0].empty() && Args[0][0] == '-'))
    throw EQvUsage("give at most one file name");
  const std::string Path = Args.empty() ? "Project.toml" : Args[0];
  std::error_code Error;
  // Checked before the write, so a project that was already edited is not lost to the example.
  if (std::filesystem::exists(PathFromUtf8(Path), Error)) throw EQvError(Path + " exists already; not replaced");
  WriteWholeFile(Path, ExampleProject());
  std::fprintf(Out, "wrote %s\n", Path.c_str());
}

}  // namespace

bool IsTerminal(std::FILE* Stream) {
#ifdef _WIN32
  return _isatty(_fileno(Stream)) != 0;
#else
  return isatty(fileno(Stream)) != 0;
#endif
}

int RunQvbuild(const std::vector<std::string>& Args, std::FILE* Out, std::FILE* Err, bool ErrIsTerminal) {
  const std::string Command = Args.empty() ? "" : Args[0];
  // With no arguments there is no element to skip, and begin() + 1 would lie past the end; both
  // iterators are then the end and Rest is empty.
  const std::vector<std::string> Rest(Args.empty() ? Args.end() : Args.begin() + 1, Args.end());
  // The prefix of error messages: "qvbuild build" for a command, plain "qvbuild" when there is
  // none or the first argument is an option.
  const std::string Where = Command.empty() || Command[0] == '-' ? "qvbuild" : "qvbuild " + Command;
  try {
    if (Command == "--version") {
      std::fprintf(Out, "qvbuild %s\n", QVBUILD_VERSION);
    } else if (Command == "--help" || Command == "-h" || Command == "help") {
      std::fputs(Overview, Out);
    } else if (Command == "build") {
      RunBuild(Rest, Out, Err, ErrIsTerminal);
    } else if (Command == "verify") {
      if (!RunVerify(Rest, Out, Err)) return ecFailure;
    } else if (Command == "init") {
      RunInit(Rest, Out);
    } else if (Command.empty()) {
      throw EQvUsage("no command given");
    } else {
      throw EQvUsage("unknown command '" + Command + "'");
    }
    // Output is buffered, so a full disk or a closed pipe may show only at the flush. Inside the
    // try block, the error becomes exit code 1 rather than a false success.
    if (std::fflush(Out) != 0 || std::ferror(Out)) throw EQvError("cannot write to standard output");
    return ecSuccess;
  } catch (const EQvUsage& E) {
    std::fprintf(Err, "%s: %s (see 'qvbuild --help')\n", Where.c_str(), E.what());
    return ecUsage;
  } catch (const std::bad_alloc&) {
    std::fprintf(Err, "%s: out of memory\n", Where.c_str());
  } catch (const std::exception& E) {
    std::fprintf(Err, "%s: %s\n", Where.c_str(), E.what());
  }
  return ecFailure;
}
