#pragma once
// Opening the tool's input and output files with messages a user can act on.

#include "platform/Streams.h"

#include <memory>
#include <string>

// Opens `name` for reading; EOxFailure "cannot open NAME: why" otherwise.
std::unique_ptr<TFileStream> OpenForReading(const std::string& name);

// Creates `path`; a failure names `shownName`, the file the user asked for.
std::unique_ptr<TFileStream> CreateForWriting(const std::string& path, const std::string& shownName);

// The stream's size as a pack-format count (below 2 GiB); EOxFailure otherwise.
int SizeAsCount(TStream& stream, const std::string& name);
