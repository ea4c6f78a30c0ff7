// Win32 backend: folders, shell links and starting a program.

#include "win32/Win.h"

#include <shlobj.h>

#include "os/Install.h"

namespace os {

// Makes only the last folder of the path: a missing parent, or a folder that is already there,
// gives false.
bool CreateFolder(const std::string& Path) { return CreateDirectoryW(Wide(Path).c_str(), nullptr) != 0; }

// Only an empty folder goes; with anything left in it the call fails and gives false.
bool RemoveFolder(const std::string& Path) { return RemoveDirectoryW(Wide(Path).c_str()) != 0; }

// Gives files and subfolders alike, as bare names without the path. Names is emptied first, so a
// search that cannot start returns false with an empty list.
bool FolderEntries(const std::string& Path, std::vector<std::string>& Names) {
  Names.clear();
  WIN32_FIND_DATAW Found;
  HANDLE Search = FindFirstFileW(Wide(Path + "\\*").c_str(), &Found);
  if (Search == INVALID_HANDLE_VALUE) return false;
  do {
    const std::string Name = Narrow(Found.cFileName, wcslen(Found.cFileName));
    if (Name != "." && Name != "..") Names.push_back(Name);
  } while (FindNextFileW(Search, &Found));
  FindClose(Search);
  return true;
}

TLocalDate GetLocalDate() {
  SYSTEMTIME Now{};
  GetLocalTime(&Now);
  return TLocalDate{Now.wYear, Now.wMonth, Now.wDay};
}

// COM must be initialised on the calling thread, or CoCreateInstance fails and nothing is written.
// Each step runs only if the one before succeeded.
bool CreateShellLink(const std::string& Target, const std::string& WorkingFolder, const std::string& LinkPath) {
  IShellLinkW* Link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&Link))))
    return false;
  HRESULT Result = Link->SetPath(Wide(Target).c_str());
  if (SUCCEEDED(Result)) Result = Link->SetWorkingDirectory(Wide(WorkingFolder).c_str());
  if (SUCCEEDED(Result)) {
    IPersistFile* File = nullptr;
    // Saving belongs to a second interface of the same object, with a reference of its own to
    // release.
    Result = Link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&File));
    if (SUCCEEDED(Result)) {
      Result = File->Save(Wide(LinkPath).c_str(), TRUE);
      File->Release();
    }
  }
  Link->Release();
  return SUCCEEDED(Result);
}

// Target is assigned before the working folder is read, so a false result can still leave Target
// changed.
bool ReadShellLink(const std::string& LinkPath, std::string& Target, std::string& WorkingFolder) {
  IShellLinkW* Link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&Link))))
    return false;
  IPersistFile* File = nullptr;
  HRESULT Result = Link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&File));
  if (SUCCEEDED(Result)) {
    Result = File->Load(Wide(LinkPath).c_str(), STGM_READ);
    File->Release();
  }
  // The target as the shell resolves it, from the item ID list: the plain
  // path a link also keeps is in the ANSI code page and may have lost characters.
  wchar_t Text[MAX_PATH] = {};
  PIDLIST_ABSOLUTE Item = nullptr;
  if (SUCCEEDED(Result)) Result = Link->GetIDList(&Item);
  if (SUCCEEDED(Result)) {
    // Fails for items that are no file system path. The list is ours to free either way.
    Result = SHGetPathFromIDListW(Item, Text) ? S_OK : E_FAIL;
    CoTaskMemFree(Item);
  }
  if (SUCCEEDED(Result)) Target = Narrow(Text, wcslen(Text));
  // Text is reused here, so Target has to be taken from it first.
  if (SUCCEEDED(Result)) Result = Link->GetWorkingDirectory(Text, MAX_PATH);
  if (SUCCEEDED(Result)) WorkingFolder = Narrow(Text, wcslen(Text));
  Link->Release();
  return SUCCEEDED(Result);
}

// Returns once the process is made, without waiting for it. The quotes keep a path with spaces,
// such as C:\My App\a.exe, one argument.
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
  // Closing the handles does not end the program.
  CloseHandle(Process.hThread);
  CloseHandle(Process.hProcess);
  return true;
}

}  // namespace os
