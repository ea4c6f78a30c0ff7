// Win32 backend: folders, shell links and starting a program.

#include "platform/win32/Win.h"

#include <shlobj.h>

#include "platform/os/Install.h"

namespace os {

bool CreateFolder(const std::string& Path) { return CreateDirectoryW(Wide(Path).c_str(), nullptr) != 0; }

bool RemoveFolder(const std::string& Path) { return RemoveDirectoryW(Wide(Path).c_str()) != 0; }

bool CreateShellLink(const std::string& Target, const std::string& WorkingFolder, const std::string& LinkPath) {
  IShellLinkW* Link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&Link))))
    return false;
  HRESULT Result = Link->SetPath(Wide(Target).c_str());
  if (SUCCEEDED(Result)) Result = Link->SetWorkingDirectory(Wide(WorkingFolder).c_str());
  if (SUCCEEDED(Result)) {
    IPersistFile* File = nullptr;
    Result = Link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&File));
    if (SUCCEEDED(Result)) {
      Result = File->Save(Wide(LinkPath).c_str(), TRUE);
      File->Release();
    }
  }
  Link->Release();
  return SUCCEEDED(Result);
}

bool StartProgram(const std::string& Path, const std::string& Folder) {
  const std::wstring Application = Wide(Path);
  std::wstring CommandLine = L"\"" + Application + L"\"";  // CreateProcessW may write into it
  const std::wstring Directory = Wide(Folder);
  STARTUPINFOW Startup{};
  Startup.cb = sizeof Startup;
  PROCESS_INFORMATION Process{};
  if (!CreateProcessW(Application.c_str(), CommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      Directory.empty() ? nullptr : Directory.c_str(), &Startup, &Process))
    return false;
  CloseHandle(Process.hThread);
  CloseHandle(Process.hProcess);
  return true;
}

}  // namespace os
