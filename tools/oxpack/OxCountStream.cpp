#include "OxCountStream.h"

int64_t TOxCountStream::Write(const void*, int64_t Count) {
  if (Count > 0) FWritten += Count;
  return Count;
}
