/*
 * Keeps the lines in a vector whose positions are the list's indexes. Indexed access and removal
 * pass one shared range check before touching the vector, and loading splits a stream's remaining
 * bytes into lines.
 */
#include "StringList.h"

#include "Streams.h"

void TStringList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EStringListError("リストのインデックスが範囲を超えています (" + std::to_string(Index) + ")");
}

const std::string& TStringList::operator[](int Index) const {
  CheckIndex(Index);
  return FStrings[size_t(Index)];
}

std::string& TStringList::operator[](int Index) {
  CheckIndex(Index);
  return FStrings[size_t(Index)];
}

int TStringList::Add(const std::string& Line) {
  FStrings.push_back(Line);
  return Count() - 1;
}

void TStringList::Delete(int Index) {
  CheckIndex(Index);
  FStrings.erase(FStrings.begin() + Index);
}

void TStringList::LoadFromStream(TStream& Stream) {
  const int64_t Remaining = Stream.Size() - Stream.Position();
  std::string Text(size_t(Remaining > 0 ? Remaining : 0), '\0');
  Text.resize(size_t(Stream.Read(Text.data(), int64_t(Text.size()))));

  FStrings.clear();
  size_t Start = 0;
  while (Start < Text.size()) {
    size_t End = Text.find_first_of("\r\n", Start);
    if (End == std::string::npos) End = Text.size();
    FStrings.push_back(Text.substr(Start, End - Start));
    Start = End + 1;
    // In "a\r\nb" End is 1, so Start becomes 2, the LF; moving on to 3 keeps the pair from
    // yielding an empty line.
    if (End + 1 < Text.size() && Text[End] == '\r' && Text[End + 1] == '\n') ++Start;
  }
}
