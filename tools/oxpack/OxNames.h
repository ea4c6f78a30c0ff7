#pragma once
// Entry names: raw Shift-JIS bytes in the pack, UTF-8 on the command line,
// on screen and in the host's file names.

#include <string>

// The pack bytes of a name typed by the user; false when the name has a
// character Shift-JIS cannot hold.
bool TryEncodeEntryName(const std::string& utf8, std::string& raw);
// The same, throwing EOxFailure for such a name.
std::string EncodeEntryName(const std::string& utf8);

// The name a pack entry would be created under: EncodeEntryName, plus the
// checks that it fits a table record and is a plain file name, so every pack
// the tool writes can be extracted again. Throws EOxFailure.
std::string NewEntryName(const std::string& utf8);

// The UTF-8 form of raw pack bytes; `decoded` is false when some byte
// sequence has no Shift-JIS meaning (it then shows as "?").
std::string DecodeEntryName(const std::string& raw, bool& decoded);

// DecodeEntryName with control bytes escaped, for messages and listings.
std::string ShownName(const std::string& raw);
