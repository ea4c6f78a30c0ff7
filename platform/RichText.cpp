/*
 * Turns RTF into plain UTF-8 text in a single pass over the bytes. Run splits the input into
 * braces, control sequences and plain bytes; braces save and restore the state that belongs to a
 * group. Plain and escaped bytes gather in FPending, and Flush converts them by code page before
 * anything else is appended to FOut, which keeps the text in order. Control words not handled here
 * are ignored, and their group's text still shows.
 */
#include "RichText.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "os/System.h"

namespace {

// Groups whose text is not shown.
bool IsHiddenDestination(const std::string& Word) {
  static const char* const Hidden[] = {
      "fonttbl",  "colortbl",  "stylesheet", "info",       "pict",       "object",     "header",
      "footer",   "headerl",   "headerr",    "headerf",    "footerl",    "footerr",    "footerf",
      "fldinst",  "listtable", "listoverridetable",        "rsidtbl",    "generator",  "themedata",
      "xmlnstbl", "datastore", "latentstyles", "filetbl",  "revtbl",     "footnote",   "bkmkstart",
      "bkmkend",  "nonshppict", "colorschememapping",
  };
  for (const char* Name : Hidden) {
    if (Word == Name) {
      return true;
    }
  }
  return false;
}

// Callers pass at most 0xFFFF, so three bytes are enough. 0x3042 becomes E3 81 82.
void AppendCodePoint(std::string& Out, unsigned long C) {
  if (C < 0x80) {
    Out += static_cast<char>(C);
  } else if (C < 0x800) {
    Out += static_cast<char>(0xC0 | (C >> 6));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  } else {
    Out += static_cast<char>(0xE0 | (C >> 12));
    Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  }
}

class TRtfReader {
public:
  explicit TRtfReader(const std::string& Bytes) : FIn(Bytes) {}

  std::string Run() {
    while (FPos < FIn.size()) {
      const char C = FIn[FPos++];
      if (C == '{') {
        // The group starts with a copy of the outer state, so what it hides or sets ends at its
        // closing brace.
        FStack.push_back(FState);
      } else if (C == '}') {
        // A surplus closing brace is ignored and the current state stays.
        if (!FStack.empty()) {
          FState = FStack.back();
          FStack.pop_back();
        }
      } else if (C == '\\') {
        ControlSequence();
      } else if (C != '\r' && C != '\n') {
        Byte(static_cast<unsigned char>(C));
      }
    }
    // Text at the very end has nothing after it to trigger the conversion.
    Flush();
    return FOut;
  }

private:
  struct TState {
    bool Hidden = false;
    int UnicodeSkip = 1;  // \ucN: bytes that stand in for each \u character
  };

  void ControlSequence() {
    if (FPos >= FIn.size()) {
      return;
    }
    const char C = FIn[FPos];
    if (!std::isalpha(static_cast<unsigned char>(C))) {
      ++FPos;
      switch (C) {
        case '\'': HexByte(); break;
        // Marks a destination that readers may skip when they don't know it; here the whole group
        // is hidden.
        case '*': FState.Hidden = true; break;
        case '~': Byte(' '); break;
        case '_': Byte('-'); break;
        case '\r':
        case '\n': Text("\n"); break;
        case '\\':
        case '{':
        case '}': Byte(static_cast<unsigned char>(C)); break;
        default: break;  // optional hyphen and the like
      }
      return;
    }
    std::string Word;
    while (FPos < FIn.size() && std::isalpha(static_cast<unsigned char>(FIn[FPos]))) {
      Word += FIn[FPos++];
    }
    bool HasNumber = false;
    long Number = 0;
    bool Negative = false;
    if (FPos < FIn.size() && FIn[FPos] == '-') {
      Negative = true;
      ++FPos;
    }
    while (FPos < FIn.size() && std::isdigit(static_cast<unsigned char>(FIn[FPos]))) {
      HasNumber = true;
      // Stops the number from growing past seven digits, so it cannot overflow, while the
      // remaining digits are still consumed: 12345678 reads as 1234567.
      if (Number < 1000000) {
        Number = Number * 10 + (FIn[FPos] - '0');
      }
      ++FPos;
    }
    if (Negative) {
      Number = -Number;
    }
    // One space after a control word belongs to the word; a second one is text.
    if (FPos < FIn.size() && FIn[FPos] == ' ') {
      ++FPos;
    }
    ControlWord(Word, HasNumber, Number);
  }

  void ControlWord(const std::string& Word, bool HasNumber, long Number) {
    if (Word == "bin" && HasNumber && Number > 0) {
      // Raw bytes (of a picture) that could hold anything, braces too.
      FPos += std::min(static_cast<std::size_t>(Number), FIn.size() - FPos);
    } else if (IsHiddenDestination(Word)) {
      FState.Hidden = true;
    } else if (Word == "par" || Word == "line" || Word == "sect" || Word == "page") {
      Text("\n");
    } else if (Word == "tab") {
      Text("\t");
    } else if (Word == "ansicpg" && HasNumber) {
      FCodePage = Number;
    } else if (Word == "uc" && HasNumber) {
      FState.UnicodeSkip = Number < 0 ? 0 : static_cast<int>(Number);
    } else if (Word == "u" && HasNumber) {
      if (!FState.Hidden) {
        Flush();
        // RTF writes the value as a signed 16-bit number: -28589 + 65536 is 36947, or 0x9053.
        AppendCodePoint(FOut, static_cast<unsigned long>(Number < 0 ? Number + 65536 : Number) & 0xFFFF);
      }
      FSkip = FState.UnicodeSkip;
    }
  }

  void HexByte() {
    unsigned Value = 0;
    int Digits = 0;
    while (Digits < 2 && FPos < FIn.size() && std::isxdigit(static_cast<unsigned char>(FIn[FPos]))) {
      const char H = static_cast<char>(std::tolower(static_cast<unsigned char>(FIn[FPos++])));
      // "\'e9" gives 14 * 16 + 9 = 233.
      Value = Value * 16 + static_cast<unsigned>(H <= '9' ? H - '0' : H - 'a' + 10);
      ++Digits;
    }
    if (Digits > 0) {
      Byte(static_cast<unsigned char>(Value));
    }
  }

  void Byte(unsigned char B) {
    // Skipping comes before the hidden test, so fallback bytes are counted off in hidden groups
    // too.
    if (FSkip > 0) {
      --FSkip;
      return;
    }
    if (!FState.Hidden) {
      FPending += static_cast<char>(B);
    }
  }

  void Text(const char* Plain) {
    // A break or tab ends any fallback still being skipped, so a short fallback cannot swallow
    // later text.
    FSkip = 0;
    if (!FState.Hidden) {
      Flush();
      FOut += Plain;
    }
  }

  // 8-bit text collects until something else comes, so double-byte
  // characters written as two \'xx escapes decode as one.
  void Flush() {
    if (FPending.empty()) {
      return;
    }
    if (FCodePage == 932) {
      FOut += os::Cp932ToUtf8(FPending);
    } else {
      // Each byte is taken as the code point of the same number: 0xE9 becomes C3 A9.
      for (unsigned char B : FPending) {
        AppendCodePoint(FOut, B);
      }
    }
    FPending.clear();
  }

  // Only a reference: the bytes must outlive the reader.
  const std::string& FIn;
  std::size_t FPos = 0;
  TState FState;
  std::vector<TState> FStack;
  long FCodePage = 1252;
  int FSkip = 0;
  std::string FPending;
  std::string FOut;
};

}  // namespace

bool IsRichText(const std::string& Bytes) { return Bytes.rfind("{\\rtf", 0) == 0; }

std::string RichTextToPlainText(const std::string& Bytes) { return TRtfReader(Bytes).Run(); }
