#pragma once
// The log /LOG=FILE asks for: one UTF-8 line for every removal, so whoever
// runs the uninstaller without a window can see what it did.

#include <memory>
#include <string>

#include "platform/Streams.h"

class TUninstallLog {
public:
  // Creates the file, or with Append goes on at its end (the temporary copy
  // that removes the uninstaller last). False when it cannot be opened.
  bool Open(const std::string& Path, bool Append);
  // Text and a line end (CR LF); nothing when no file is open. A write that
  // fails is dropped: the removal goes on without its log.
  void Line(const std::string& Text);

private:
  std::unique_ptr<TFileStream> FFile;
};
