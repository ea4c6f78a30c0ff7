#pragma once
// The running program's own resources (see os/Files.h for how the seam works).

#include <cstdint>
#include <string>

namespace os {

// The raw-data (RT_RCDATA) resource Name of the running module. The bytes
// stay valid and unchanged while the program runs. False when it has none.
bool FindDataResource(const std::string& Name, const uint8_t*& Data, int64_t& Size);

}  // namespace os
