#pragma once
// The engine behind main, and what every command is made of: its declaration,
// its options and operands, and the ways it can end badly. The engine turns
// each of those into one line on stderr and an exit code; it never exits the
// process.

#include <cstddef>
#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class TOxProgressBar;

// The one table of exit codes; an interrupted command ends with 128 plus
// the signal's number, as the shell reports a signal.
enum TOxExitCode { ecSuccess = 0, ecFailure = 1, ecUsage = 2, ecInterrupted = 128 };

// Runs one command line and returns its exit code. `Args` are UTF-8 and
// exclude the program name. Results go to `Out`, diagnostics and the progress
// bar to `Err`; the bar shows only when `ErrIsTerminal`.
int RunOxpack(const std::vector<std::string>& Args, std::FILE* Out, std::FILE* Err, bool ErrIsTerminal);

// The command line itself is wrong (ecUsage).
class EOxUsage : public std::runtime_error {
 public:
  explicit EOxUsage(const std::string& Message) : std::runtime_error(Message) {}
};

// The command was understood but could not be carried out (ecFailure).
class EOxFailure : public std::runtime_error {
 public:
  explicit EOxFailure(const std::string& Message) : std::runtime_error(Message) {}
};

// The command failed and has already said why, one line per problem
// (ecFailure, nothing more to print).
class EOxReported : public std::runtime_error {
 public:
  EOxReported() : std::runtime_error("") {}
};

// An interruption: SIGINT, SIGTERM or SIGHUP (Ctrl-C or Ctrl-Break on
// Windows). The signal handler only notes it; the command stops at its next
// step, which raises EOxInterrupted. That is no std::exception on purpose:
// the pack library's error boundaries let it through (a codec that catches
// it fails its call, and the next step raises it again), and on the way up
// every temporary file the command made is removed, so the files it was
// working on stay as they were.
struct EOxInterrupted {};
// Async-signal-safe, for the handler.
void NoteInterrupt(int Signal);
// The signal noted, or 0.
int InterruptSignal();
// Raises EOxInterrupted once an interrupt was noted: every step of long work
// calls it.
void ThrowIfInterrupted();

// Options may stand anywhere among the operands; "--" ends them, so an operand
// that starts with '-' can still be given. A value follows its option as the
// next argument ("-m store", "--method store") or after '=' ("--method=store").
struct TOxOptionSpec {
  char Short;        // 0 when the option has no short form
  const char* Long;  // without the leading "--"
  bool TakesValue;
};

struct TOxParsedArgs {
  std::vector<std::string> Operands;
  std::map<std::string, std::string> Options;  // keyed by long name; flags hold ""
  bool HelpAsked = false;

  bool Has(const std::string& Name) const { return Options.count(Name) != 0; }
  std::optional<std::string> Value(const std::string& Name) const;
};

// Splits one command's arguments into options and operands. Throws EOxUsage
// for an unknown option or a missing value. "-h" and "--help" are always
// known and set HelpAsked.
TOxParsedArgs ParseArgs(const std::vector<std::string>& Args, const std::vector<TOxOptionSpec>& Specs);

// A decimal count from 0 to 2^31 - 1 (the pack format's sizes are signed
// 32-bit); throws EOxUsage naming `What` otherwise.
int ParseCount(const std::string& Text, const std::string& What);

// What a running command gets to work with.
struct TOxContext {
  std::FILE* Out;
  std::FILE* Err;
  TOxProgressBar& Progress;
  const char* CommandName;

  // A remark that does not stop the command, as one line on stderr.
  void Warn(const std::string& Message);
};

// What every command declares.
struct TOxCommand {
  const char* Name;
  const char* Synopsis;  // the operands and options after "oxpack NAME"
  const char* Summary;   // one line for the overview
  const char* Details;   // the help text after the usage line
  std::vector<TOxOptionSpec> Options;
  size_t MinOperands;
  size_t MaxOperands;
  // Throws EOxUsage or EOxFailure; returning means success.
  void (*Run)(const TOxParsedArgs& Args, TOxContext& Context);
};

constexpr size_t AnyNumber = static_cast<size_t>(-1);

// The commands that write packs (WriteCommands.cpp).
const TOxCommand& CreateCommand();
const TOxCommand& AddCommand();
const TOxCommand& DeleteCommand();
const TOxCommand& CopyCommand();
// The commands that read packs (ReadCommands.cpp).
const TOxCommand& ListCommand();
const TOxCommand& ExtractCommand();
const TOxCommand& VerifyCommand();
const TOxCommand& CatCommand();
// Raw codec streams without a pack (CodecCommands.cpp).
const TOxCommand& CompressCommand();
const TOxCommand& DecompressCommand();
