/*
 * Reads straight from the resource's memory, which the constructor looks up; only the position
 * changes afterwards.
 */
#include "ResourceStream.h"

#include <algorithm>
#include <cstring>

#include "os/Resources.h"

TResourceStream::TResourceStream(const std::string& Name) {
  if (!os::FindDataResource(Name, FData, FSize)) throw EResNotFound("リソース " + Name + " が見つかりません。");
}

int64_t TResourceStream::Read(void* Buffer, int64_t Count) {
  // The inner max turns a negative Count into 0, and the clamp does the same for a position past
  // the end. Size 10, position 8 and Count 5 move 2 bytes.
  const int64_t Moved = std::clamp<int64_t>(FSize - FPosition, 0, std::max<int64_t>(Count, 0));
  if (Moved > 0) std::memcpy(Buffer, FData + FPosition, size_t(Moved));
  FPosition += Moved;
  return Moved;
}

int64_t TResourceStream::Write(const void*, int64_t) { return 0; }

int64_t TResourceStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t Base = 0;
  if (Origin == soFromCurrent) Base = FPosition;
  if (Origin == soFromEnd) Base = FSize;
  if (Base + Offset >= 0) FPosition = Base + Offset;
  return FPosition;
}

void TResourceStream::SetSize(int64_t) {
  throw EStreamError("リソースのストリームには書き込めません。");
}
