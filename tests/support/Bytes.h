#pragma once
// Little-endian integers in the bytes of test fixtures (file headers, pack
// tables, executable images), for a std::string or a std::vector<uint8_t>.
// Written from the formats' byte order, not taken from the code under test.

#include <cstddef>
#include <cstdint>

// The low `Count` bytes of `Value`, least significant first, added at the end.
template <typename TBuffer>
void AppendLe(TBuffer& Buffer, uint64_t Value, int Count) {
  for (int I = 0; I < Count; ++I) Buffer.push_back(static_cast<typename TBuffer::value_type>(Value >> (8 * I)));
}

// The same written over the bytes at `At`, which must exist.
template <typename TBuffer>
void PutLe(TBuffer& Buffer, size_t At, uint64_t Value, int Count) {
  for (int I = 0; I < Count; ++I) Buffer[At + I] = static_cast<typename TBuffer::value_type>(Value >> (8 * I));
}

// The `Count` bytes at `At` read as one integer.
template <typename TBuffer>
uint64_t GetLe(const TBuffer& Buffer, size_t At, int Count) {
  uint64_t Value = 0;
  for (int I = 0; I < Count; ++I) Value |= uint64_t(static_cast<uint8_t>(Buffer[At + I])) << (8 * I);
  return Value;
}

template <typename TBuffer>
void Append16(TBuffer& Buffer, uint16_t Value) {
  AppendLe(Buffer, Value, 2);
}
template <typename TBuffer>
void Append32(TBuffer& Buffer, uint32_t Value) {
  AppendLe(Buffer, Value, 4);
}
template <typename TBuffer>
void Append64(TBuffer& Buffer, uint64_t Value) {
  AppendLe(Buffer, Value, 8);
}

template <typename TBuffer>
void Put16(TBuffer& Buffer, size_t At, uint16_t Value) {
  PutLe(Buffer, At, Value, 2);
}
template <typename TBuffer>
void Put32(TBuffer& Buffer, size_t At, uint32_t Value) {
  PutLe(Buffer, At, Value, 4);
}

template <typename TBuffer>
uint16_t Get16(const TBuffer& Buffer, size_t At) {
  return static_cast<uint16_t>(GetLe(Buffer, At, 2));
}
template <typename TBuffer>
uint32_t Get32(const TBuffer& Buffer, size_t At) {
  return static_cast<uint32_t>(GetLe(Buffer, At, 4));
}
template <typename TBuffer>
uint64_t Get64(const TBuffer& Buffer, size_t At) {
  return GetLe(Buffer, At, 8);
}
