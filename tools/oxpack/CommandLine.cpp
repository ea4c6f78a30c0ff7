/*
 * Turns an argument list into one command's run and an exit code. RunOxpack answers the version
 * and overview requests itself and passes the rest to RunCommand, which parses the options, checks
 * the number of operands, calls the command's Run and maps each exception type to a message and a
 * code. The noted signal is the state shared with the signal handler: the handler sets it, running
 * code polls it, and nothing here clears it, so each later poll raises again.
 */
#include "CommandLine.h"

#include "Text.h"
#include "Version.h"

#include "Application.h"

#include <csignal>
#include <cstdint>
#include <new>

namespace {

// The C++ standard lets a signal handler write this type; 0 can mean "none" because signal numbers
// are positive.
volatile std::sig_atomic_t NotedSignal = 0;

}  // namespace

void NoteInterrupt(int Signal) { NotedSignal = Signal; }

int InterruptSignal() { return NotedSignal; }

void ThrowIfInterrupted() {
  if (NotedSignal != 0) throw EOxInterrupted();
}

std::optional<std::string> TOxParsedArgs::Value(const std::string& Name) const {
  // An empty string and nullopt differ: "--method=" or a flag that was given yields "", an option
  // left out yields nullopt.
  auto It = Options.find(Name);
  if (It == Options.end()) return std::nullopt;
  return It->second;
}

void TOxContext::Warn(const std::string& Message) {
  // The bar is drawn on the same stream, so it has to go before the line is printed.
  Progress.Clear();
  std::fprintf(Err, "oxpack %s: warning: %s\n", CommandName, Message.c_str());
}

namespace {

const TOxOptionSpec* FindLong(const std::vector<TOxOptionSpec>& Specs, const std::string& Name) {
  for (const auto& Spec : Specs)
    if (Name == Spec.Long) return &Spec;
  return nullptr;
}

const TOxOptionSpec* FindShort(const std::vector<TOxOptionSpec>& Specs, char Name) {
  for (const auto& Spec : Specs)
    if (Spec.Short != 0 && Spec.Short == Name) return &Spec;
  return nullptr;
}

}  // namespace

TOxParsedArgs ParseArgs(const std::vector<std::string>& Args, const std::vector<TOxOptionSpec>& Specs) {
  TOxParsedArgs Parsed;
  bool OptionsEnded = false;
  for (size_t I = 0; I < Args.size(); ++I) {
    const std::string& Arg = Args[I];
    // A lone "-" and an empty argument are too short to be options and count as operands. After
    // "--" everything does, a second "--" included.
    if (OptionsEnded || Arg.size() < 2 || Arg[0] != '-') {
      Parsed.Operands.push_back(Arg);
      continue;
    }
    if (Arg == "--") {
      OptionsEnded = true;
      continue;
    }
    // Parsing goes on after a help request, so an unknown option further along still throws. In
    // "-m --help" the word never gets here if -m takes a value: it is consumed as that value.
    if (Arg == "-h" || Arg == "--help") {
      Parsed.HelpAsked = true;
      continue;
    }

    const TOxOptionSpec* Spec = nullptr;
    std::optional<std::string> InlineValue;
    if (Arg[1] == '-') {
      std::string Name = Arg.substr(2);
      // Only the first '=' splits: "--method=a=b" gives the name "method" and the value "a=b".
      size_t Eq = Name.find('=');
      if (Eq != std::string::npos) {
        InlineValue = Name.substr(Eq + 1);
        Name.resize(Eq);
      }
      Spec = FindLong(Specs, Name);
    } else if (Arg.size() == 2) {
      // Short options are neither bundled nor joined to a value: "-mstore" is longer than two
      // characters, leaves Spec null and is refused as unknown.
      Spec = FindShort(Specs, Arg[1]);
    }
    if (Spec == nullptr) throw EOxUsage("unknown option '" + Arg + "'");

    if (!Spec->TakesValue) {
      if (InlineValue) throw EOxUsage("option '--" + std::string(Spec->Long) + "' takes no value");
      Parsed.Options[Spec->Long] = "";
      continue;
    }
    if (!InlineValue) {
      if (I + 1 >= Args.size()) throw EOxUsage("option '" + Arg + "' needs a value");
      InlineValue = Args[++I];
    }
    // Both spellings store under the long name, and the last one given wins.
    Parsed.Options[Spec->Long] = *InlineValue;
  }
  return Parsed;
}

int ParseCount(const std::string& Text, const std::string& What) {
  const std::string Refusal = What + " must be a number from 0 to 2147483647, not '" + Text + "'";
  // Ten digits are enough for 2147483647 and keep Value far from overflowing 64 bits. Leading
  // zeros count towards the length, so "00000000001" is refused.
  if (Text.empty() || Text.size() > 10) throw EOxUsage(Refusal);
  int64_t Value = 0;
  for (char C : Text) {
    if (C < '0' || C > '9') throw EOxUsage(Refusal);
    Value = Value * 10 + (C - '0');
  }
  // Ten digits can still be too many: 2147483648 gets through the loop and is refused here, before
  // the cast could change it.
  if (Value > INT32_MAX) throw EOxUsage(Refusal);
  return static_cast<int>(Value);
}

namespace {

// The commands in the order the overview lists them.
const std::vector<TOxCommand>& Commands() {
  // Built on the first call and kept until the program ends, so the pointers FindCommand returns
  // stay valid.
  static const std::vector<TOxCommand> List{
      CreateCommand(), AddCommand(),  ListCommand(), ExtractCommand(),  VerifyCommand(),
      DeleteCommand(), CopyCommand(), CatCommand(),  CompressCommand(), DecompressCommand(),
  };
  return List;
}

void PrintOverview(std::FILE* Out) {
  std::fprintf(Out,
               "Usage: oxpack COMMAND [ARGS...]\n"
               "       oxpack --version\n"
               "\n"
               "Creates, inspects and changes pack archives, and runs raw codec streams.\n"
               "\n"
               "Commands:\n");
  for (const auto& Command : Commands()) std::fprintf(Out, "  %-11s %s\n", Command.Name, Command.Summary);
  std::fprintf(Out,
               "\n"
               "Run 'oxpack COMMAND --help' for a command's operands and options.\n"
               "Exit status: 0 success, 1 failure, 2 bad usage.\n");
}

void PrintCommandHelp(std::FILE* Out, const TOxCommand& Command) {
  // Details is printed with no newline added, so each command's text must bring its own.
  std::fprintf(Out, "Usage: oxpack %s %s\n\n%s\n\n%s", Command.Name, Command.Synopsis, Command.Summary,
               Command.Details);
}

const TOxCommand* FindCommand(const std::string& Name) {
  for (const auto& Command : Commands())
    if (Name == Command.Name) return &Command;
  return nullptr;
}

int UsageError(std::FILE* Err, const std::string& Where, const std::string& Message, const std::string& HelpHint) {
  std::fprintf(Err, "%s: %s (see '%s')\n", Where.c_str(), Message.c_str(), HelpHint.c_str());
  return ecUsage;
}

int Interrupted(std::FILE* Err, const std::string& Where, TOxProgressBar& Progress) {
  Progress.Clear();
  std::fprintf(Err, "%s: interrupted; no file is left half-written\n", Where.c_str());
  // SIGINT is signal 2, so Ctrl-C gives 128 + 2 = 130.
  return ecInterrupted + InterruptSignal();
}

int RunCommand(const TOxCommand& Command, const std::vector<std::string>& Args, std::FILE* Out, std::FILE* Err,
               bool ErrIsTerminal) {
  const std::string Where = std::string("oxpack ") + Command.Name;
  const std::string HelpHint = Where + " --help";
  // Declared outside the try block so that the handlers can still clear the bar before they print.
  TOxProgressBar Progress(Err, ErrIsTerminal);
  try {
    TOxParsedArgs Parsed = ParseArgs(Args, Command.Options);
    // Tested before the operand counts, so help works without the operands the command requires.
    if (Parsed.HelpAsked) {
      PrintCommandHelp(Out, Command);
      return ecSuccess;
    }
    if (Parsed.Operands.size() < Command.MinOperands) throw EOxUsage("missing operands");
    if (Parsed.Operands.size() > Command.MaxOperands) throw EOxUsage("too many operands");
    // The pack library's own error lines carry the command's prefix.
    Application->Title = Where;
    TOxContext Context{Out, Err, Progress, Command.Name};
    Command.Run(Parsed, Context);
    Progress.Clear();
    // Output is buffered, so a full disk may only show at the flush; ferror also catches a write
    // that failed earlier.
    if (std::fflush(Out) != 0 || std::ferror(Out)) throw EOxFailure("cannot write to standard output");
    return ecSuccess;
  } catch (const EOxInterrupted&) {
    return Interrupted(Err, Where, Progress);
  } catch (const EOxUsage& E) {
    Progress.Clear();
    return UsageError(Err, Where, E.what(), HelpHint);
  } catch (const EOxReported&) {
    // The failure already reported may itself come from the interrupt, which then decides the exit
    // code.
    if (InterruptSignal() != 0) return Interrupted(Err, Where, Progress);
    Progress.Clear();
  } catch (const std::bad_alloc&) {
    Progress.Clear();
    std::fprintf(Err, "%s: out of memory\n", Where.c_str());
  } catch (const std::exception& E) {
    // A codec that caught the interrupt failed its call, and the failure
    // would be reported in its place.
    if (InterruptSignal() != 0) return Interrupted(Err, Where, Progress);
    Progress.Clear();
    std::fprintf(Err, "%s: %s\n", Where.c_str(), E.what());
  }
  // Reached from the handlers that do not return: a failure already reported, lack of memory, and
  // other exceptions.
  return ecFailure;
}

}  // namespace

int RunOxpack(const std::vector<std::string>& Args, std::FILE* Out, std::FILE* Err, bool ErrIsTerminal) {
  if (Args.empty()) return UsageError(Err, "oxpack", "no command given", "oxpack --help");
  const std::string& First = Args[0];
  if (First == "--version") {
    std::fprintf(Out, "oxpack %s\n", ProjectVersion);
    return ecSuccess;
  }
  if (First == "--help" || First == "-h") {
    PrintOverview(Out);
    return ecSuccess;
  }
  const TOxCommand* Command = FindCommand(First);
  if (Command == nullptr) return UsageError(Err, "oxpack", "unknown command '" + First + "'", "oxpack --help");
  return RunCommand(*Command, std::vector<std::string>(Args.begin() + 1, Args.end()), Out, Err, ErrIsTerminal);
}
