/*
 * Keeps an optional log whose open stream is the sole sign that logging is on. Open sets it, Close
 * or a failed write drops it, and Write tests it before doing anything.
 */
#include "InstallLog.h"

#include <algorithm>
#include <ctime>

#include "Exception.h"
#include "Streams.h"

TInstallLog InstallLog;

namespace {

const char Utf8Mark[] = "\xEF\xBB\xBF";

std::string Now() {
  const std::time_t Time = std::time(nullptr);
  char Text[32] = "";
  if (const std::tm* Local = std::localtime(&Time)) std::strftime(Text, sizeof Text, "%Y-%m-%d %H:%M:%S", Local);
  return Text;
}

}  // namespace

TInstallLog::TInstallLog() = default;
// Defined here, where TFileStream is complete, as unique_ptr needs to delete it.
TInstallLog::~TInstallLog() = default;

bool TInstallLog::Open(const std::string& Path, bool Append) {
  Close();
  FPath = Path;
  try {
    if (Append) {
      FFile = std::make_unique<TFileStream>(Path, fmOpenWrite | fmShareDenyWrite);
      // Writing would otherwise start at the beginning, over the earlier lines.
      FFile->Seek(0, soFromEnd);
    } else {
      FFile = std::make_unique<TFileStream>(Path, fmCreate | fmShareDenyWrite);
      FFile->WriteBuffer(Utf8Mark, 3);
    }
  } catch (const EStreamError&) {
    // Also reached when the file was created but the mark could not be written.
    FFile.reset();
    return false;
  }
  Write("ZOVETRIA Installer ログ " + Now());
  return true;
}

void TInstallLog::Write(const std::string& Line) {
  if (!FFile) return;
  std::string Text = Line;
  std::replace(Text.begin(), Text.end(), '\r', ' ');
  std::replace(Text.begin(), Text.end(), '\n', ' ');
  Text += "\r\n";
  try {
    FFile->WriteBuffer(Text.data(), int64_t(Text.size()));
  } catch (const EStreamError&) {
    // A full disk ends the log, not the installation.
    FFile.reset();
  }
}

void TInstallLog::Close() { FFile.reset(); }
