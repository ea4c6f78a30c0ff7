/*
 * Sorts arguments into options and positionals, and turns the accepted options back into text.
 * Parse fills the state that the lookups and both text forms read, so it has to run first. A
 * rejected argument is left out of all of them, and only the first one is kept, as the error.
 */
#include "CommandLine.h"

#include <algorithm>

#include "SysUtils.h"

bool TCommandLine::Parse(const std::vector<std::string>& Arguments, const std::vector<TOptionSpec>& Known) {
  for (const std::string& Argument : Arguments) {
    if (Argument.empty() || Argument[0] != '/') {
      FPositional.push_back(Argument);
      continue;
    }
    const size_t Equals = Argument.find('=');
    const bool WithValue = Equals != std::string::npos;
    // Both lengths skip the leading slash: in "/D=C:\X" the "=" is at 2, so one character, "D", is
    // taken.
    const std::string Name = UpperCase(Argument.substr(1, WithValue ? Equals - 1 : std::string::npos));
    const auto Spec = std::find_if(Known.begin(), Known.end(), [&](const TOptionSpec& S) { return Name == S.Name; });
    // Has sees the options accepted so far, so of a repeated option the first keeps its value and
    // the second is the error.
    const bool Understood = Spec != Known.end() && Spec->TakesValue == WithValue &&
                            (!WithValue || Equals + 1 < Argument.size()) && !Has(Name);
    if (!Understood) {
      if (FError.empty()) FError = Argument;
      continue;
    }
    FValues[Name] = WithValue ? Argument.substr(Equals + 1) : "";
    FOptions.push_back(Argument);
  }
  return FError.empty();
}

std::string TCommandLine::Value(const std::string& Name) const {
  const auto Found = FValues.find(Name);
  return Found == FValues.end() ? "" : Found->second;
}

namespace {

std::string Joined(const std::vector<std::string>& Parts) {
  std::string Text;
  for (const std::string& Part : Parts) {
    if (!Text.empty()) Text += ' ';
    Text += Part;
  }
  return Text;
}

}  // namespace

std::string TCommandLine::QuotedOptions() const {
  std::vector<std::string> Quoted;
  for (const std::string& Option : FOptions) Quoted.push_back(QuoteArgument(Option));
  return Joined(Quoted);
}

std::string TCommandLine::OptionText() const { return Joined(FOptions); }

std::string QuoteArgument(const std::string& Argument) {
  // Backslashes are plain characters except in a run that ends at a quote,
  // where each pair stands for one backslash: so the run is doubled before
  // an escaped quote and before the closing one.
  std::string Quoted = "\"";
  size_t Backslashes = 0;
  for (const char C : Argument) {
    if (C == '\\') {
      ++Backslashes;
      continue;
    }
    if (C == '"') {
      // One backslash before a quote becomes three: two for itself, one to escape the quote.
      Quoted.append(Backslashes * 2 + 1, '\\');
    } else {
      Quoted.append(Backslashes, '\\');
    }
    Backslashes = 0;
    Quoted += C;
  }
  // Without doubling, a final backslash would escape the closing quote and run into the next
  // argument.
  Quoted.append(Backslashes * 2, '\\');
  return Quoted + "\"";
}
