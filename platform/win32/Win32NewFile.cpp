#include "os/NewFile.h"
#include "win32/Win.h"

namespace os {

TNewFileResult FileCreateNew(const std::string& Path) {
  HANDLE File = CreateFileW(Wide(Path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (File == INVALID_HANDLE_VALUE) {
    const DWORD Error = GetLastError();
    return Error == ERROR_FILE_EXISTS || Error == ERROR_ALREADY_EXISTS ? nfExists : nfFailed;
  }
  CloseHandle(File);
  return nfCreated;
}

}  // namespace os
