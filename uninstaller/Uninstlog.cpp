/*
 * Open sets the one stream that Line appends to, and a failed Open leaves none.
 */
#include "Uninstlog.h"

#include "Oxwen.h"
#include "platform/Exception.h"

bool TUninstallLog::Open(const std::string& Path, bool Append) {
  try {
    if (Append && FileIsExist(Path)) {
      FFile = std::make_unique<TFileStream>(Path, fmOpenReadWrite | fmShareDenyWrite);
      FFile->Seek(0, soFromEnd);
    } else {
      FFile = std::make_unique<TFileStream>(Path, fmCreate | fmShareDenyWrite);
    }
  } catch (const EStreamError&) {
    // A throw from Seek, or from a second Open, would otherwise leave a stream for Line to use.
    FFile.reset();
    return false;
  }
  return true;
}

void TUninstallLog::Line(const std::string& Text) {
  if (!FFile) return;
  const std::string Bytes = Text + "\r\n";
  FFile->Write(Bytes.data(), int64_t(Bytes.size()));
}
