/*
 * Forwards each call to the inner stream and notes how many bytes really moved.
 */
#include "OxWatchStream.h"

TOxWatchStream::TOxWatchStream(TStream& inner, int64_t total, std::function<void(int)> onPercent)
    : FInner(inner), FTotal(total), FOnPercent(std::move(onPercent)) {}

int64_t TOxWatchStream::Read(void* Buffer, int64_t Count) {
  int64_t moved = FInner.Read(Buffer, Count);
  // Fewer bytes than asked for counts as a failure, even at the end of the data: 60 of 100 sets
  // the flag, and it is never reset.
  if (moved < Count) FReadFailed = true;
  Moved(moved);
  return moved;
}

int64_t TOxWatchStream::Write(const void* Buffer, int64_t Count) {
  int64_t moved = FInner.Write(Buffer, Count);
  if (moved < Count) FWriteFailed = true;
  Moved(moved);
  return moved;
}

int64_t TOxWatchStream::Seek(int64_t Offset, TSeekOrigin Origin) { return FInner.Seek(Offset, Origin); }

int64_t TOxWatchStream::Size() { return FInner.Size(); }

void TOxWatchStream::SetSize(int64_t NewSize) { FInner.SetSize(NewSize); }

void TOxWatchStream::Moved(int64_t count) {
  if (count <= 0) return;
  FMoved += count;
  // Reads and writes add to one sum, and seeking does not lower it. With a total of 200, 50 bytes
  // moved report 25.
  if (FTotal > 0 && FOnPercent) FOnPercent(static_cast<int>(FMoved * 100 / FTotal));
}
