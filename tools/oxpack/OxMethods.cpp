/*
 * Maps method names to kind numbers and back through one table.
 */
#include "OxMethods.h"

namespace {

struct TOxMethodName {
  const char* Name;
  int Kind;
};

// The first four rows must stay at the index equal to their Kind, because RecordedMethodName
// indexes the table directly. It shows 4 as "kind4", not "brenvik-le".
constexpr TOxMethodName Methods[] = {
    {"store", 0}, {"quorrel", 1}, {"brenvik", 2}, {"not", 3}, {"brenvik-le", 4}, {"brenvik-mini", 5},
};

}  // namespace

std::optional<int> MethodKind(std::string_view name) {
  for (const auto& method : Methods)
    if (name == method.Name) return method.Kind;
  return std::nullopt;
}

std::string MethodNameList() {
  std::string list;
  for (const auto& method : Methods) {
    if (!list.empty()) list += ", ";
    list += method.Name;
  }
  return list;
}

std::string RecordedMethodName(int comp) {
  if (comp >= 0 && comp <= 3) return Methods[comp].Name;
  return "kind" + std::to_string(comp);
}
