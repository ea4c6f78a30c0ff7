/*
 * Sorts the arguments in one pass and rejects nothing itself; a caller has to look at Unknown.
 */
#include "Uninstopt.h"

#include "platform/SysUtils.h"

TUninstallOptions ParseOptions(const std::vector<std::string>& Args) {
  TUninstallOptions Options;
  for (const std::string& Arg : Args) {
    const std::string Upper = UpperCase(Arg);
    if (Arg.empty() || Arg[0] != '/') {
      Options.Arguments.push_back(Arg);
    } else if (Upper == "/S") {
      Options.Silent = true;
    } else if (Upper.rfind("/LOG=", 0) == 0 && Arg.size() > 5) {
      // Cut from Arg, as Upper has lost the name's case; a bare "/LOG=", 5 long, counts as
      // unknown.
      Options.LogFile = Arg.substr(5);
    } else if (Upper == "/FINISH") {
      Options.Finish = true;
    } else if (Options.Unknown.empty()) {
      Options.Unknown = Arg;
    }
  }
  return Options;
}
