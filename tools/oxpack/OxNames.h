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
// checks that it fits a table record and is, as the table will hold it, a
// plain file name, so every pack the tool writes can be extracted again.
// Throws EOxFailure.
std::string NewEntryName(const std::string& utf8);

// The name as the table will hold it: cut to 21 + 3 bytes by MakeFTName.
std::string StoredEntryName(const std::string& raw);

// The UTF-8 form of raw pack bytes; `decoded` is false unless the bytes are
// the one Shift-JIS spelling of that text: a sequence with no meaning, or the
// second code of a character that has two, would otherwise give a file name
// that another entry can have too.
std::string DecodeEntryName(const std::string& raw, bool& decoded);

// Names that Windows takes for one file give the same key: decoded, with the
// letters Shift-JIS has in both cases upper-cased.
std::string EntryNameKey(const std::string& raw);

// DecodeEntryName with control bytes escaped, for messages and listings.
std::string ShownName(const std::string& raw);
