/*
 * Creates a file for reading and writing, unshared, and tells a name already taken from other
 * failures.
 */
#include "os/NewFile.h"
#include "win32/Win.h"

namespace os {

TNewFileResult FileCreateNewOpen(const std::string& Path, TFileHandle& Handle) {
  // Callers find the invalid handle here on both failure results, never an old value.
  Handle = InvalidFileHandle;
  // DELETE: the file may be renamed through this handle.
  HANDLE File = CreateFileW(Wide(Path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (File == INVALID_HANDLE_VALUE) {
    const DWORD Error = GetLastError();
    return Error == ERROR_FILE_EXISTS || Error == ERROR_ALREADY_EXISTS ? nfExists : nfFailed;
  }
  Handle = reinterpret_cast<TFileHandle>(File);
  return nfCreated;
}

}  // namespace os
