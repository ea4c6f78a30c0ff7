#pragma once
// The names the tool reads and shows for what a pack holds. Entry names are
// raw Shift-JIS bytes in the pack and UTF-8 on the command line, on screen
// and in the host's file names; compression kinds have a name each for -m
// and for listings.

#include <optional>
#include <string>
#include <string_view>

// The pack bytes of a name typed by the user; false when the name has a
// character Shift-JIS cannot hold.
bool TryEncodeEntryName(const std::string& Utf8, std::string& Raw);
// The same, throwing EOxFailure for such a name.
std::string EncodeEntryName(const std::string& Utf8);

// The name a pack entry would be created under: EncodeEntryName, plus the
// checks that it fits a table record and is, as the table will hold it, a
// plain file name, so every pack the tool writes can be extracted again.
// Throws EOxFailure.
std::string NewEntryName(const std::string& Utf8);

// The name as the table will hold it: cut to 21 + 3 bytes by MakeFTName.
std::string StoredEntryName(const std::string& Raw);

// The UTF-8 form of raw pack bytes; `Decoded` is false unless the bytes are
// the one Shift-JIS spelling of that text: a sequence with no meaning, or the
// second code of a character that has two, would otherwise give a file name
// that another entry can have too.
std::string DecodeEntryName(const std::string& Raw, bool& Decoded);

// Names that Windows takes for one file give the same key: decoded, with the
// letters Shift-JIS has in both cases upper-cased.
std::string EntryNameKey(const std::string& Raw);

// DecodeEntryName with control bytes escaped, for messages and listings.
std::string ShownName(const std::string& Raw);

// The kind to request from the pack writer for a method name given with -m:
// store 0, quorrel 1, brenvik 2, not 3, brenvik-le 4, brenvik-mini 5.
std::optional<int> MethodKind(std::string_view Name);

// All method names in kind order, comma-separated, for help and error texts.
std::string MethodNameList();

// The name of a kind recorded in a table. The writer records 4 and 5 as 2;
// any value a reader takes as stored bytes but that is not 0 shows as "kindN".
std::string RecordedMethodName(int Comp);

inline constexpr int DefaultMethodKind = 2;
