#pragma once
// Writing one entry of a pack as an installed file. The entry is decoded
// straight from the pack while its stored bytes are checked against the
// entry's CRC, into a temporary file in the destination folder that takes
// the destination's name only once the CRC and the size agree: each entry
// is read once, and no file is ever left half-written under its own name.
//
// The temporary files, and the files replaced, wait in a work folder inside
// the destination folder ("~oxinst.tmp"). Under Wine every name that does
// not exist yet is looked for through its whole folder, without regard to
// case, so a new name costs time in proportion to the files already there:
// made in the work folder, a file costs one such search in its crowded
// destination folder instead of two.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "OxCrc.h"

class TFileStream;
class TOxPack;

// How TEntryWriter::Write ended.
enum TWriteResult {
  wrWritten,       // the destination holds the entry's content and time
  wrDamaged,       // the stored bytes fail their CRC, do not decode, or decode to another size
  wrCannotCreate,  // no file can be made in the destination folder, or the destination cannot be replaced
  wrCannotWrite,   // writing failed part-way, as on a full disk
  wrStopped,       // the progress callback asked to stop
};

// Called after each piece of stored bytes read: Done of Total bytes. False
// stops the writing.
using TEntryProgress = std::function<bool(int64_t Done, int64_t Total)>;

class TEntryWriter {
public:
  // Writes entry Name of the open Pack to Dest. A file already at Dest is
  // moved to Backup, a free name in the work folder, just before the new
  // file takes its place; Backup is "" when Dest was free. On any result but
  // wrWritten nothing of the entry stays and Dest is as it was.
  TWriteResult Write(TOxPack& Pack, const std::string& Name, const std::string& Dest, const TEntryProgress& Progress,
                     std::string& Backup);
  // Removes the work folders it made, once the backups in them have been
  // deleted or put back; only empty ones go.
  void Finish();

private:
  // Where the temporary files of the destination folder Folder (with its
  // backslash) go: its work folder, made on first use, or Folder itself
  // when none can be made there.
  const std::string& WorkFolder(const std::string& Folder);
  // The next name "~oxNNNNN.Ext" of Folder. Numbers only go up, so a
  // folder that holds many of them is not tried again from the start.
  std::string NextName(const std::string& Folder, const char* Ext);
  // Gives the finished temporary file Temp the name Dest, moving a file
  // that has it to Backup first. Temp stays where it was when that fails.
  TWriteResult Place(TFileStream& Temp, const std::string& Dest, std::string& Backup);

  unsigned FNumber = 0;
  TCrcCheck FCrc;
  std::map<std::string, std::string> FWorkFolders;  // destination folder -> its work folder
  std::vector<std::string> FMadeFolders;            // the work folders made, in order
};
