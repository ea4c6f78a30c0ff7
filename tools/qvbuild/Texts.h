#pragma once
// The read-me and the licence: read as UTF-8 (the usual case) or Shift-JIS,
// written as the Shift-JIS text with CR LF the wizard shows. The wizard's
// viewers do not wrap lines, so long lines are wrapped here to the width the
// viewers show without scrolling.

#include <string>
#include <vector>

// Columns a text viewer of the wizard shows: 285 pixels wide, less its
// borders (2 x 2), the vertical scroll bar (17) and the margins (2 x 1),
// in half-width characters of 7 pixels of its 13-pixel Gothic font. A
// Shift-JIS double-byte character takes two columns.
inline constexpr int ViewerColumns = 37;

// The file's text for the wizard. Rich text ("{\rtf") is kept as it is.
// EQvError "PATH:LINE: ..." for bytes that are neither UTF-8 nor Shift-JIS,
// or a character Shift-JIS cannot hold (its column is named).
std::string WizardText(const std::string& Path, bool Wrap);

// Wraps one line of UTF-8 text to Columns: breaks between double-byte
// characters and at spaces, never inside a word of single-byte letters
// (unless the word alone is too wide), never before closing punctuation
// such as 。、」 nor after opening punctuation such as 「（. Spaces at a break
// are dropped. An empty line stays one empty line.
std::vector<std::string> WrapLine(const std::string& Line, int Columns);
