/*
 * Picks the command named by the first argument, parses the rest against its options, and runs it
 * with a context that holds the two streams and the progress bar. Command functions report failure
 * by throwing; RunCommand turns each kind of exception into a message and an exit code. Errors in
 * the choice of command are answered before a bar or context exists.
 */
#include "OxTool.h"

#include "OxCommand.h"
#include "OxErrors.h"

#include <new>

#ifndef OXPACK_VERSION
#error "OXPACK_VERSION is set by the build"
#endif

void TOxContext::Warn(const std::string& message) {
  // Wiped first, or the warning would be appended to the bar's line.
  Progress.Clear();
  std::fprintf(Err, "oxpack %s: warning: %s\n", CommandName, message.c_str());
}

namespace {

void PrintOverview(std::FILE* out) {
  std::fprintf(out,
               "Usage: oxpack COMMAND [ARGS...]\n"
               "       oxpack --version\n"
               "\n"
               "Creates, inspects and changes pack archives, and runs raw codec streams.\n"
               "\n"
               "Commands:\n");
  for (const auto& command : OxCommands()) std::fprintf(out, "  %-11s %s\n", command.Name, command.Summary);
  std::fprintf(out,
               "\n"
               "Run 'oxpack COMMAND --help' for a command's operands and options.\n"
               "Exit status: 0 success, 1 failure, 2 bad usage.\n");
}

void PrintCommandHelp(std::FILE* out, const TOxCommand& command) {
  std::fprintf(out, "Usage: oxpack %s %s\n\n%s\n\n%s", command.Name, command.Synopsis, command.Summary,
               command.Details);
}

// The result points into the list OxCommands() gives, or is null for an unknown name. The match is
// exact, including case.
const TOxCommand* FindCommand(const std::string& name) {
  for (const auto& command : OxCommands())
    if (name == command.Name) return &command;
  return nullptr;
}

// Prints, for example, "oxpack: no command given (see 'oxpack --help')" and returns the code, so
// callers can return the call itself.
int UsageError(std::FILE* err, const std::string& where, const std::string& message, const std::string& helpHint) {
  std::fprintf(err, "%s: %s (see '%s')\n", where.c_str(), message.c_str(), helpHint.c_str());
  return ecUsage;
}

int RunCommand(const TOxCommand& command, const std::vector<std::string>& args, std::FILE* out, std::FILE* err,
               bool errIsTerminal) {
  const std::string where = std::string("oxpack ") + command.Name;
  const std::string helpHint = where + " --help";
  // Declared outside the try block so that the handlers can still wipe it before they print.
  TOxProgressBar progress(err, errIsTerminal);
  try {
    TOxParsedArgs parsed = ParseArgs(args, command.Options);
    // Help is answered before operands are counted, so "oxpack cat --help" works without any.
    if (parsed.HelpAsked) {
      PrintCommandHelp(out, command);
      return ecSuccess;
    }
    // Run functions index Operands without checking, so these limits must hold before Run is
    // called.
    if (parsed.Operands.size() < command.MinOperands) throw EOxUsage("missing operands");
    if (parsed.Operands.size() > command.MaxOperands) throw EOxUsage("too many operands");
    TOxContext context{out, err, progress, command.Name};
    command.Run(parsed, context);
    progress.Clear();
    // Output is buffered, so a full disk may show only at the flush; without this test the command
    // would report success for lost output.
    if (std::fflush(out) != 0 || std::ferror(out)) throw EOxFailure("cannot write to standard output");
    return ecSuccess;
  } catch (const EOxUsage& e) {
    progress.Clear();
    return UsageError(err, where, e.what(), helpHint);
  } catch (const EOxReported&) {
    progress.Clear();
  } catch (const std::bad_alloc&) {
    progress.Clear();
    std::fprintf(err, "%s: out of memory\n", where.c_str());
  } catch (const std::exception& e) {
    progress.Clear();
    std::fprintf(err, "%s: %s\n", where.c_str(), e.what());
  }
  return ecFailure;
}

}  // namespace

int RunOxpack(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, bool errIsTerminal) {
  if (args.empty()) return UsageError(err, "oxpack", "no command given", "oxpack --help");
  const std::string& first = args[0];
  if (first == "--version") {
    std::fprintf(out, "oxpack %s\n", OXPACK_VERSION);
    return ecSuccess;
  }
  if (first == "--help" || first == "-h") {
    PrintOverview(out);
    return ecSuccess;
  }
  const TOxCommand* command = FindCommand(first);
  if (command == nullptr) return UsageError(err, "oxpack", "unknown command '" + first + "'", "oxpack --help");
  return RunCommand(*command, std::vector<std::string>(args.begin() + 1, args.end()), out, err, errIsTerminal);
}
