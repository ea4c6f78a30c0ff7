#pragma once
// The records of the install script "Setup.dat", and the paths its
// records and shortcut slots name.
//
// A file record is "F", a separator, the pack entry name, "=", the
// destination, ":" and the decimal size. Lines are Shift-JIS bytes as stored;
// the separators are searched so that no byte inside a double-byte character
// is taken for one.

#include <cstdint>
#include <string>

// True when Line is a file record: the name has at least one character, the
// destination at least one and the size at least two. FileName keeps the raw
// bytes for the pack lookup; DestPath, which becomes a path, is decoded to
// UTF-8. Size is StrToIntDef of the text after the last ":" (0 when it is no
// integer) taken as unsigned. The out-parameters are left alone when false
// is returned. Because the last ":" ends the destination, a destination may
// hold a drive letter; because the first "=" ends the name, only the
// destination may hold "=".
bool ParseFileRecord(const std::string& Line, std::string& FileName, uint32_t& Size, std::string& DestPath);

// The folder of a folder record ("D", separator, path) as UTF-8, macro unexpanded.
std::string FolderRecordPath(const std::string& Line);

// The file of a shortcut slot's link path (its macro expanded already):
// ".lnk" is appended unless the path holds it anywhere.
std::string ShortcutFile(const std::string& LinkPath);
