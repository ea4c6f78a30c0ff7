#pragma once
// Splits one subcommand's arguments into options and operands.
//
// Options may stand anywhere among the operands; "--" ends them, so an operand
// that starts with '-' can still be given. A value follows its option as the
// next argument ("-m store", "--method store") or after '=' ("--method=store").

#include <map>
#include <optional>
#include <string>
#include <vector>

struct TOxOptionSpec {
  char Short;           // 0 when the option has no short form
  const char* Long;     // without the leading "--"
  bool TakesValue;
};

struct TOxParsedArgs {
  std::vector<std::string> Operands;
  std::map<std::string, std::string> Options;  // keyed by long name; flags hold ""
  bool HelpAsked = false;

  bool Has(const std::string& name) const { return Options.count(name) != 0; }
  std::optional<std::string> Value(const std::string& name) const;
};

// Throws EOxUsage for an unknown option or a missing value. "-h" and "--help"
// are always known and set HelpAsked.
TOxParsedArgs ParseArgs(const std::vector<std::string>& args, const std::vector<TOxOptionSpec>& specs);

// A decimal count from 0 to 2^31 - 1 (the pack format's sizes are signed
// 32-bit); throws EOxUsage naming `what` otherwise.
int ParseCount(const std::string& text, const std::string& what);
