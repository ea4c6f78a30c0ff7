#pragma once
// Rich text (RTF) as a rich edit control receives it.

#include <string>

// True when the bytes are rich text: they start with "{\rtf".
bool IsRichText(const std::string& Bytes);

// The text a reader sees in rich text, as UTF-8: paragraphs end in "\n",
// formatting, font and colour tables, pictures and other hidden groups are
// dropped. 8-bit text is taken in the document's code page (932, or Latin-1 for
// every other one); "\u" characters as given.
// Never fails: damaged rich text yields what could be read.
std::string RichTextToPlainText(const std::string& Bytes);
