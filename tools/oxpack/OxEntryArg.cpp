/*
 * Splits an entry operand into the name and the file path.
 */
#include "OxEntryArg.h"

#include "OxErrors.h"
#include "OxPaths.h"

TOxEntryArg ParseEntryArg(const std::string& arg) {
  TOxEntryArg entry;
  // Only the first '=' splits: "a=b=c" gives name "a" and path "b=c". Without one, "dir/" is
  // refused because its file name is empty.
  size_t eq = arg.find('=');
  if (eq == std::string::npos) {
    entry.Path = arg;
    entry.Name = FileNamePart(arg);
    if (entry.Name.empty()) throw EOxUsage("'" + arg + "' names no file; give the entry as NAME=PATH");
  } else {
    entry.Name = arg.substr(0, eq);
    entry.Path = arg.substr(eq + 1);
    if (entry.Name.empty()) throw EOxUsage("entry '" + arg + "' has an empty name");
    if (entry.Path.empty()) throw EOxUsage("entry '" + arg + "' has an empty path");
  }
  return entry;
}
