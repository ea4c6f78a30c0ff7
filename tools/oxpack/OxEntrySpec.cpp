/*
 * Resolves an entry operand to a name and a source path.
 */
#include "OxEntrySpec.h"

#include "OxErrors.h"
#include "OxPaths.h"

TOxEntrySpec ParseEntrySpec(const std::string& arg) {
  TOxEntrySpec spec;
  // Later '=' signs stay in the path, so "x=d/y=z" reads "d/y=z". With no '=', the name is the
  // path's last component, which must not be empty.
  size_t eq = arg.find('=');
  if (eq == std::string::npos) {
    spec.Path = arg;
    spec.Name = FileNamePart(arg);
    if (spec.Name.empty()) throw EOxUsage("'" + arg + "' names no file; give the entry as NAME=PATH");
  } else {
    spec.Name = arg.substr(0, eq);
    spec.Path = arg.substr(eq + 1);
    if (spec.Name.empty()) throw EOxUsage("entry '" + arg + "' has an empty name");
    if (spec.Path.empty()) throw EOxUsage("entry '" + arg + "' has an empty path");
  }
  return spec;
}
