#pragma once
// Creating a file only when its name is free (see os/Files.h for how the
// seam works). The check and the creation are one step of the system, so of
// several processes asking for the same name exactly one gets it: this is
// how a process reserves a temporary name in a folder that others share.

#include <string>

#include "os/Files.h"

namespace os {

enum TNewFileResult {
  nfCreated,  // the file was made, empty, readable by its owner only
  nfExists,   // something of that name is there already (a folder too)
  nfFailed,   // any other failure: no such folder, no right to write there
};

// Handle is the new file, open for this handle alone to read, write and
// rename (FileRenameOpen); InvalidFileHandle unless the result is nfCreated.
TNewFileResult FileCreateNewOpen(const std::string& Path, TFileHandle& Handle);

// The new file closed again: the name is reserved.
inline TNewFileResult FileCreateNew(const std::string& Path) {
  TFileHandle Handle = InvalidFileHandle;
  const TNewFileResult Result = FileCreateNewOpen(Path, Handle);
  FileClose(Handle);
  return Result;
}

}  // namespace os
