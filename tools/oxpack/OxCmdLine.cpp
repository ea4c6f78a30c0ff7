/*
 * Turns an argument list into options and operands in one left-to-right pass, then offers strict
 * number parsing for the option values. Short and long spellings are both looked up in the
 * caller's spec table and stored under the long name, so callers query one key. Bad input leaves
 * through EOxUsage, never through a partial result.
 */
#include "OxCmdLine.h"

#include "OxErrors.h"

#include <cstdint>

std::optional<std::string> TOxParsedArgs::Value(const std::string& name) const {
  auto it = Options.find(name);
  if (it == Options.end()) return std::nullopt;
  return it->second;
}

namespace {

const TOxOptionSpec* FindLong(const std::vector<TOxOptionSpec>& specs, const std::string& name) {
  for (const auto& spec : specs)
    if (name == spec.Long) return &spec;
  return nullptr;
}

const TOxOptionSpec* FindShort(const std::vector<TOxOptionSpec>& specs, char name) {
  for (const auto& spec : specs)
    if (spec.Short != 0 && spec.Short == name) return &spec;
  return nullptr;
}

}  // namespace

TOxParsedArgs ParseArgs(const std::vector<std::string>& args, const std::vector<TOxOptionSpec>& specs) {
  TOxParsedArgs parsed;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is an operand. The size test also guarantees that arg[1] exists further down.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      parsed.Operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      parsed.HelpAsked = true;
      continue;
    }

    const TOxOptionSpec* spec = nullptr;
    // Kept apart from an empty string: "--codec=" holds a value of "", while "--codec" holds none
    // and takes the next argument.
    std::optional<std::string> inlineValue;
    if (arg[1] == '-') {
      std::string name = arg.substr(2);
      size_t eq = name.find('=');
      if (eq != std::string::npos) {
        inlineValue = name.substr(eq + 1);
        name.resize(eq);
      }
      spec = FindLong(specs, name);
    } else if (arg.size() == 2) {
      spec = FindShort(specs, arg[1]);
    }
    if (spec == nullptr) throw EOxUsage("unknown option '" + arg + "'");

    if (!spec->TakesValue) {
      if (inlineValue) throw EOxUsage("option '--" + std::string(spec->Long) + "' takes no value");
      parsed.Options[spec->Long] = "";
      continue;
    }
    if (!inlineValue) {
      if (i + 1 >= args.size()) throw EOxUsage("option '" + arg + "' needs a value");
      // The next argument is taken whatever it looks like, so "--codec --help" stores "--help" as
      // the value. A repeated option keeps its last value.
      inlineValue = args[++i];
    }
    parsed.Options[spec->Long] = *inlineValue;
  }
  return parsed;
}

int ParseCount(const std::string& text, const std::string& what) {
  // Ten digits at most keep the sum far inside int64_t, so the range test after the loop sees the
  // true value: "2147483648" passes here and is refused there.
  if (text.empty() || text.size() > 10) throw EOxUsage(what + " must be a number from 0 to 2147483647, not '" + text + "'");
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') throw EOxUsage(what + " must be a number from 0 to 2147483647, not '" + text + "'");
    value = value * 10 + (c - '0');
  }
  if (value > INT32_MAX) throw EOxUsage(what + " must be a number from 0 to 2147483647, not '" + text + "'");
  return static_cast<int>(value);
}
