#pragma once
// UTF-8 <-> UTF-16, the same on every build. Ill-formed input becomes
// U+FFFD. (Code page 932 needs the system's tables: see os/System.h.)

#include <string>
#include <string_view>

std::u16string Utf8ToUtf16(std::string_view Text);
std::string Utf16ToUtf8(std::u16string_view Text);
