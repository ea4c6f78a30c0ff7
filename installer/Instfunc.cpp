#include "Instfunc.h"

const std::array<const char*, SystemFolderCount + 1> MacroNames = {
    "INSTALLDIR",       "PROGRAMFILES",     "DESKTOP",         "STARTMENU",
    "PROGRAMS",         "STARTUP",          "MYDOCUMENT",      "FAVORITES",
    "APPDATA",          "LOCAL_APPDATA",    "COMMON_DESKTOP",  "COMMON_STARTMENU",
    "COMMON_PROGRAMS",  "COMMON_STARTUP",   "COMMON_FAVORITES", "COMMON_APPDATA",
    "WINDOWS",          "SYSTEM",
};

namespace {

// Macro names are plain ASCII, so ASCII upper case decides every match.
std::string UpperCase(std::string Text) {
  for (char& C : Text) {
    if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
  }
  return Text;
}

}  // namespace

const std::string* TFolderTable::Find(const std::string& Name) const {
  if (Name == MacroNames[0]) return &InstallDir;
  for (int I = 0; I < SystemFolderCount; ++I) {
    if (Name == MacroNames[I + 1]) return &System[I];
  }
  return nullptr;
}

std::string TFolderTable::ExpandMacro(const std::string& Text) const {
  if (Text.empty() || Text[0] != '<') return Text;
  const size_t Close = Text.find('>');
  // The name between the brackets needs at least one character.
  if (Close == std::string::npos || Close < 2) return Text;
  const std::string Name = UpperCase(Text.substr(1, Close - 1));
  const std::string Rest = Text.substr(Close + 1);
  if (const std::string* Folder = Find(Name)) return *Folder + Rest;
  return Rest;
}

std::string CutMacroDelimiter(const std::string& Text) {
  if (Text.empty() || Text[0] != '<') return Text;
  const size_t Close = Text.find('>');
  // At least two characters must follow ">": a lone trailing "\" stays.
  if (Close == std::string::npos || Close + 2 >= Text.size()) return Text;
  if (Text[Close + 1] != '\\') return Text;
  std::string Result = Text;
  Result.erase(Close + 1, 1);
  return Result;
}

std::string CutLastDelimiter(const std::string& Text) {
  std::string Result = CutMacroDelimiter(Text);
  const size_t Length = Result.size();
  if (Length == 0 || Result[Length - 1] != '\\') return Result;
  if (Length == 1 || Result[Length - 2] != ':') Result.pop_back();
  return Result;
}

std::string AddLastDelimiter(const std::string& Text) {
  std::string Result = CutMacroDelimiter(Text);
  if (!Result.empty() && Result.back() != '\\' && Result.back() != '>') Result += '\\';
  return Result;
}
