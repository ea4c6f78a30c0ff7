#pragma once
// The stream over the data appended to an executable.

#include <cstddef>
#include <cstdint>
#include <functional>

// Reads exactly Count bytes at Offset into Buffer; false when fewer were read.
using TReadExactly = std::function<bool(int64_t Offset, void* Buffer, size_t Count)>;

// The file offset just past a Windows executable's image: the largest end of
// a section's raw data. 0 when the bytes are not an executable image (then
// the whole file is payload). Reads only headers and the section table.
int64_t ExecutableImageEnd(const TReadExactly& ReadExactly);
