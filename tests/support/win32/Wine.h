#pragma once
// Tells whether the program runs under Wine, for the tests that must be sure
// the Windows build really ran there.

#include <string>

// Wine's version ("8.0" ...), or empty on Windows itself.
std::string WineVersion();
