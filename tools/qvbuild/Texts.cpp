#include "Texts.h"

#include <string_view>

#include "Files.h"
#include "ShiftJis.h"
#include "os/System.h"

namespace {

// Characters that must not begin a line, and that must not end one.
constexpr std::string_view NoStart =
    "、。，．・：；？！゛゜ヽヾゝゞ々ー）］｝」』】〕〉》’”％‰℃"
    "ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ"
    ")]},.;:!?%";
constexpr std::string_view NoEnd = "（［｛「『【〔〈《‘“([{";

struct TChar {
  std::string Text;  // UTF-8
  int Width;         // columns
  bool Space;
  bool Word;  // a single-byte letter of a word, not broken inside
};

// A character's columns: its Shift-JIS bytes. Single bytes are ASCII and
// the half-width katakana U+FF61 to U+FF9F; every other character Shift-JIS
// holds takes two.
int Columns(const std::string& Char) {
  if (Char.size() == 1) return 1;
  const unsigned char Second = static_cast<unsigned char>(Char[1]), Third = static_cast<unsigned char>(Char[2]);
  const bool HalfWidth = Char.size() == 3 && static_cast<unsigned char>(Char[0]) == 0xEF &&
                         ((Second == 0xBD && Third >= 0xA1) || (Second == 0xBE && Third <= 0x9F));
  return HalfWidth ? 1 : 2;
}

size_t CharLength(unsigned char Lead) { return Lead >= 0xF0 ? 4 : Lead >= 0xE0 ? 3 : Lead >= 0xC0 ? 2 : 1; }

bool In(std::string_view Set, const std::string& Char) {
  for (size_t Pos = 0; Pos < Set.size(); Pos += CharLength(static_cast<unsigned char>(Set[Pos])))
    if (Set.substr(Pos, CharLength(static_cast<unsigned char>(Set[Pos]))) == Char) return true;
  return false;
}

std::vector<TChar> Chars(const std::string& Line) {
  std::vector<TChar> Result;
  int Column = 0;
  for (size_t Pos = 0; Pos < Line.size();) {
    const size_t Length = std::min(CharLength(static_cast<unsigned char>(Line[Pos])), Line.size() - Pos);
    TChar C{Line.substr(Pos, Length), 0, false, false};
    if (C.Text == "\t") {
      C.Width = 8 - Column % 8;  // the viewer's tab stops, about eight columns apart
      C.Space = true;
    } else {
      C.Width = Columns(C.Text);
      C.Space = C.Text == " " || C.Text == "　";
      C.Word = C.Text.size() == 1 && !C.Space;  // an ASCII letter, digit or mark
    }
    Column += C.Width;
    Result.push_back(C);
    Pos += Length;
  }
  return Result;
}

// Runs of characters that stay on one line together.
struct TGroup {
  std::string Text;
  int Width = 0;
  bool Space = false;
};

std::vector<TGroup> Groups(const std::vector<TChar>& Chars) {
  std::vector<TGroup> Result;
  for (size_t I = 0; I < Chars.size(); ++I) {
    const TChar& C = Chars[I];
    bool Glue = false;
    if (I > 0 && !C.Space && !Chars[I - 1].Space) {
      const TChar& Before = Chars[I - 1];
      Glue = (C.Word && Before.Word) || In(NoStart, C.Text) || In(NoEnd, Before.Text);
    }
    if (!Glue || Result.empty()) Result.push_back(TGroup{"", 0, C.Space});
    Result.back().Text += C.Text;
    Result.back().Width += C.Width;
  }
  return Result;
}

}  // namespace

std::vector<std::string> WrapLine(const std::string& Line, int Columns) {
  std::vector<std::string> Lines;
  std::string Current;
  int Width = 0;
  const auto Break = [&] {
    while (!Current.empty() && (Current.back() == ' ' || Current.back() == '\t')) Current.pop_back();
    if (Current.size() >= 3 && Current.compare(Current.size() - 3, 3, "　") == 0) Current.resize(Current.size() - 3);
    Lines.push_back(Current);
    Current.clear();
    Width = 0;
  };
  for (const TGroup& Group : Groups(Chars(Line))) {
    if (Width + Group.Width <= Columns) {
      Current += Group.Text;
      Width += Group.Width;
      continue;
    }
    if (Group.Space) {  // a space at the end of a line goes with the break
      Break();
      continue;
    }
    if (Width > 0) Break();
    if (Group.Width <= Columns) {
      Current = Group.Text;
      Width = Group.Width;
      continue;
    }
    // Wider than a whole line: cut it where it must be cut.
    for (const TChar& C : Chars(Group.Text)) {
      if (Width + C.Width > Columns && Width > 0) Break();
      Current += C.Text;
      Width += C.Width;
    }
  }
  if (!Current.empty() || Lines.empty()) Lines.push_back(Current);
  return Lines;
}

std::string WizardText(const std::string& Path, bool Wrap) {
  std::string Bytes = ReadWholeFile(Path);
  if (Bytes.rfind("{\\rtf", 0) == 0) return Bytes;
  std::string Text;
  if (Bytes.rfind("\xEF\xBB\xBF", 0) == 0) Bytes.erase(0, 3);
  const bool Utf8 = !InvalidUtf8At(Bytes);
  Text = Utf8 ? Bytes : os::Cp932ToUtf8(Bytes);

  std::string Out;
  int LineNumber = 0;
  size_t Pos = 0, SourcePos = 0;
  while (Pos < Text.size()) {
    size_t End = Text.find_first_of("\r\n", Pos);
    if (End == std::string::npos) End = Text.size();
    const std::string Line = Text.substr(Pos, End - Pos);
    ++LineNumber;
    const std::string Where = Path + ":" + std::to_string(LineNumber);
    if (!Utf8) {
      // Shift-JIS that does not decode comes back changed.
      size_t SourceEnd = Bytes.find_first_of("\r\n", SourcePos);
      if (SourceEnd == std::string::npos) SourceEnd = Bytes.size();
      if (os::Utf8ToCp932(Line) != Bytes.substr(SourcePos, SourceEnd - SourcePos))
        throw EQvError(Where + ": the text is neither UTF-8 nor Shift-JIS");
      SourcePos = SourceEnd + (Bytes.compare(SourceEnd, 2, "\r\n") == 0 ? 2 : 1);
    } else if (const std::optional<TUnheldChar> Unheld = FirstUnheldChar(Line)) {
      throw EQvError(Where + ": character " + std::to_string(Unheld->Column) + ": " + DescribeUnheld(*Unheld));
    }
    for (const std::string& Part : Wrap ? WrapLine(Line, ViewerColumns) : std::vector<std::string>{Line})
      Out += os::Utf8ToCp932(Part) + "\r\n";
    Pos = End + (Text.compare(End, 2, "\r\n") == 0 ? 2 : 1);
  }
  return Out;
}
