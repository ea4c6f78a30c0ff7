#pragma once
// The files of a pack encoded ahead of the pack writer by workers, one per
// core by default, each with an encoder of its own. The writer takes the
// entries in record order, so the pack holds the same bytes whatever the
// number of workers.

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "OxEncodedFile.h"
#include "Packer.h"

// Workers for a build: Requested when it is positive, else one per core.
int BuildWorkers(int Requested);

class TEncodeAhead {
public:
  // Starts Workers threads on Items, which must outlive this.
  TEncodeAhead(const std::vector<TPackItem>& Items, int Workers);
  // Stops the workers, leaving the files not taken.
  ~TEncodeAhead();
  TEncodeAhead(const TEncodeAhead&) = delete;
  TEncodeAhead& operator=(const TEncodeAhead&) = delete;

  // The entry of Items[Index], once it is encoded; each index once, in
  // increasing order. EQvError naming the file when it could not be read or
  // encoded.
  std::unique_ptr<TOxEncodedFile> Take(size_t Index);

private:
  struct TSlot {
    std::unique_ptr<TOxEncodedFile> File;
    std::exception_ptr Error;
    int64_t Size = 0;
    bool Done = false;
  };

  void Work();
  // Whether the next file may start: the workers stay a few files and a
  // bounded number of bytes ahead of the writer, so memory and temporary
  // files stay small whatever the payload.
  bool MayStart() const;

  const std::vector<TPackItem>& FItems;
  std::vector<TSlot> FSlots;
  std::mutex FLock;
  std::condition_variable FDone;  // a slot was filled
  std::condition_variable FRoom;  // the writer took a slot, or the work stops
  size_t FNext = 0;               // the next item a worker starts
  size_t FTaken = 0;              // items the writer took
  int64_t FAheadBytes = 0;        // bytes of the files started and not taken
  size_t FWindow = 0;             // files started and not taken, at most
  bool FStopping = false;
  std::vector<std::thread> FWorkers;
};
