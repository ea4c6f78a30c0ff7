#pragma once
// Writing the installer's packs with the pack library: the main pack, and
// the data pack or the numbered disk packs, each file stored by its method
// and with its time, never past the pack format's size limit.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OxEncodedFile.h"
#include "Oxpack.h"
#include "Payload.h"

// The largest pack the format's signed 32-bit offsets and sizes describe.
inline constexpr int64_t MaxPackSize = (int64_t{1} << 31) - 1;

// One file for a pack.
struct TPackItem {
  std::string Name;    // entry name (Shift-JIS)
  std::string Source;  // the file to add
  TMethod Method;
  TFileTime Time;     // the entry's time
  std::string Shown;  // how messages name the file
};

// Called before each file with its name, and with progress in percent.
struct TPackProgress {
  std::function<void(const std::string& Label)> Start;
  std::function<void(int Percent)> Update;
};

// A pack being written; finished by Finish.
class TPackWriter {
public:
  // Creates the pack file Path.
  TPackWriter(const std::string& Path, TPackProgress& Progress);
  ~TPackWriter();
  TPackWriter(const TPackWriter&) = delete;
  TPackWriter& operator=(const TPackWriter&) = delete;

  // The size of the finished pack with one more entry of Stored bytes.
  int64_t SizeWith(int64_t Stored) const;
  int Count() const { return FCount; }
  // Adds Item's file, encoded as File, when the finished pack stays within
  // Limit bytes; false, with nothing added, when it would not. EQvError when
  // it cannot be added.
  bool Add(const TPackItem& Item, TOxEncodedFile& File, int64_t Limit);
  // Writes header, table and pack CRC.
  void Finish();

private:
  std::string FPath;
  TPackProgress& FProgress;
  TOxPack FPack;
  int64_t FDataSize = 0;
  int FCount = 0;
};

// Writes Items into the pack file Path, compressed by Workers workers
// (BuildWorkers). EQvError when the pack would pass the format's limit.
void WritePack(const std::vector<TPackItem>& Items, const std::string& Path, int Workers, TPackProgress& Progress);

// The packs of a build, written into Folder: "Data.pak" for the
// self-extracting layout; "disk1/Data1.pak", "disk2/Data2.pak" ... for disks,
// the first holding at most FirstDisk bytes and each other at most DiskSize;
// compressed by Workers workers (BuildWorkers). Returns the pack files in
// order. EQvError when a file does not fit an empty disk, or when the
// self-extracting data pack would pass the format's limit.
std::vector<std::string> WriteDataPacks(const std::vector<TPackItem>& Items, TLayout Layout, int64_t FirstDisk,
                                        int64_t DiskSize, const std::string& Folder, int Workers,
                                        TPackProgress& Progress);
