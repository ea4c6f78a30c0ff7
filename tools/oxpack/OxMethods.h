#pragma once
// The names the tool gives to the pack's compression kinds.

#include <optional>
#include <string>
#include <string_view>

// The kind to request from the pack writer for a method name given with -m:
// store 0, quorrel 1, brenvik 2, not 3, brenvik-le 4, brenvik-mini 5.
std::optional<int> MethodKind(std::string_view name);

// All method names in kind order, comma-separated, for help and error texts.
std::string MethodNameList();

// The name of a kind recorded in a table. The writer records 4 and 5 as 2;
// any value a reader takes as stored bytes but that is not 0 shows as "kindN".
std::string RecordedMethodName(int comp);

inline constexpr int DefaultMethodKind = 2;
