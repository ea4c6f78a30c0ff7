#pragma once
// Helpers the installation run shares with its registration and rollback.

#include <string>

// The path's extension is ".exe" in any case.
bool IsExeName(const std::string& Path);
