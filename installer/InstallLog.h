#pragma once
// The log a program of the installer writes when asked with /LOG=FILE: a
// UTF-8 text file (with a byte order mark, so Notepad on any Windows reads
// it as UTF-8), one line per event, each ending in CR LF. Each line goes to
// the file at once, so a log cut short by a crash still shows how far the
// program got. While the log is closed, Write does nothing: callers write
// whether or not a log was asked for.

#include <memory>
#include <string>

class TFileStream;

class TInstallLog {
public:
  TInstallLog();
  ~TInstallLog();
  TInstallLog(const TInstallLog&) = delete;
  TInstallLog& operator=(const TInstallLog&) = delete;

  // Creates the file at Path afresh, or with Append adds to its end (as a
  // relaunched copy carries on the log of the process that started it), and
  // writes a first line with the date and time. False, with the log
  // closed, when the file cannot be created or opened.
  bool Open(const std::string& Path, bool Append);
  bool Opened() const { return FFile != nullptr; }
  // The file last opened, also after Close.
  const std::string& Path() const { return FPath; }
  // One line of UTF-8 text; line breaks inside it become spaces.
  void Write(const std::string& Line);
  void Close();

private:
  std::unique_ptr<TFileStream> FFile;
  std::string FPath;
};

// The one log of the running program.
extern TInstallLog InstallLog;
