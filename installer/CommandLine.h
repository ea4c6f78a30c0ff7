#pragma once
// The options of the installer programs' command lines, for Setup.exe and
// Uninst.exe alike. An option is "/NAME" or "/NAME=VALUE", its name in any
// case; every argument that does not begin with "/" is positional (such as
// the handle and path a relaunched copy is given).

#include <map>
#include <string>
#include <vector>

// One option a program knows: its name in upper case, without the "/".
struct TOptionSpec {
  const char* Name;
  bool TakesValue;  // "/NAME=VALUE" with a value that is not empty; otherwise "/NAME" alone
};

class TCommandLine {
public:
  // Sorts Arguments into options and positional arguments. False, with
  // Error() the first argument at fault, for an option Known does not name,
  // one with a value it does not take or without the value it needs, and an
  // option given twice; the other arguments are sorted all the same (so a
  // program can still tell whether it was asked to be silent).
  bool Parse(const std::vector<std::string>& Arguments, const std::vector<TOptionSpec>& Known);

  bool Has(const std::string& Name) const { return FValues.count(Name) != 0; }
  // The option's value; empty when it was not given or takes none.
  std::string Value(const std::string& Name) const;
  const std::vector<std::string>& Positional() const { return FPositional; }
  // The options as given, each quoted, separated by spaces: to pass them on
  // to another process's command line. Empty without options.
  std::string QuotedOptions() const;
  // The options as given, separated by spaces, for a log.
  std::string OptionText() const;
  const std::string& Error() const { return FError; }

private:
  std::map<std::string, std::string> FValues;  // by upper-case name
  std::vector<std::string> FOptions;
  std::vector<std::string> FPositional;
  std::string FError;
};

// Argument in double quotes, with the backslashes and quotes in it escaped
// so that the system's splitting of a command line gives it back unchanged
// (a folder ending in "\" included).
std::string QuoteArgument(const std::string& Argument);
