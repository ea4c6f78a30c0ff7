// compress and decompress: raw codec streams without a pack.

#include "CommandLine.h"
#include "Files.h"
#include "Text.h"

#include "OxCodecs.h"
#include "OxCompStream.h"
#include "Streams.h"

#include <cstdint>
#include <functional>

namespace {

// A stream that passes everything through to another one while it counts the
// bytes moved and remembers a short read or write. A codec call only says
// "failed"; the watch tells the tool whether the input, the output or the
// data was to blame, and feeds the progress bar.
class TOxWatchStream : public TStream {
 public:
  // `Total` > 0 makes every transfer report percent = moved * 100 / total.
  TOxWatchStream(TStream& Inner, int64_t Total, std::function<void(int)> OnPercent)
      : FInner(Inner), FTotal(Total), FOnPercent(std::move(OnPercent)) {}

  // A short read is only noted here. RunCompress() asks for it after the codec has failed, so one
  // that does no harm is never reported.
  int64_t Read(void* Buffer, int64_t Count) override {
    int64_t Done = FInner.Read(Buffer, Count);
    if (Done < Count) FReadFailed = true;
    Moved(Done);
    return Done;
  }
  int64_t Write(const void* Buffer, int64_t Count) override {
    int64_t Done = FInner.Write(Buffer, Count);
    if (Done < Count) FWriteFailed = true;
    Moved(Done);
    return Done;
  }
  // Moving the position leaves FMoved as it is: the count is of bytes moved, not of the place in
  // the stream. A second pass over the same input therefore needs a new watch to start from 0
  // percent.
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override { return FInner.Seek(Offset, Origin); }
  int64_t Size() override { return FInner.Size(); }
  void SetSize(int64_t NewSize) override { FInner.SetSize(NewSize); }

  bool ReadFailed() const { return FReadFailed; }
  bool WriteFailed() const { return FWriteFailed; }

 private:
  void Moved(int64_t Count) {
    if (Count <= 0) return;
    FMoved += Count;
    // Counted in 64 bits, because 2147483647 * 100 does not fit into 32. With a total of 200, 50
    // bytes moved give 25. The callback may throw, and the exception then leaves through Read() or
    // Write() and the codec.
    if (FTotal > 0 && FOnPercent) FOnPercent(static_cast<int>(FMoved * 100 / FTotal));
  }

  // Not owned: the inner stream has to outlive the watch.
  TStream& FInner;
  int64_t FTotal;
  int64_t FMoved = 0;
  std::function<void(int)> FOnPercent;
  bool FReadFailed = false;
  bool FWriteFailed = false;
};

// A step of the codec's work: where an interrupt stops it.
void ReportPercent(TOxContext& Context, int Percent) {
  // Throws from inside the codec's read or write, so the command ends before its Commit().
  ThrowIfInterrupted();
  Context.Progress.Update(Percent);
}

// Output over the input would replace the input with a half-made file and
// then with its own encoding.
void RefuseSameFile(const std::string& InName, const std::string& OutName) {
  if (IsSameFile(InName, OutName))
    throw EOxFailure(OutName + " is the input file itself: write the result to another file");
}

int CodecOption(const TOxParsedArgs& Args) {
  // The command table only makes the option known; that it must be given is checked here, for both
  // commands.
  std::optional<std::string> Text = Args.Value("codec");
  if (!Text) throw EOxUsage("--codec N is required");
  int Codec = ParseCount(*Text, "--codec");
  if (Codec > 3) throw EOxUsage("--codec must be 0 (quorrel), 1 (brenvik), 2 (brenvik-le) or 3 (brenvik-mini)");
  return Codec;
}

void RunCompress(const TOxParsedArgs& Args, TOxContext& Context) {
  int Codec = CodecOption(Args);
  const std::string& InName = Args.Operands[0];
  const std::string& OutName = Args.Operands[1];

  // Checked before any file is opened. The checks on size and codec also come before the output is
  // created, so a refused call writes nothing.
  RefuseSameFile(InName, OutName);
  std::unique_ptr<TFileStream> Input = OpenForReading(InName);
  int Size = SizeAsCount(*Input, InName);
  if (Size == 0) throw EOxFailure(InName + " is empty: a raw codec stream is made from at least one byte");
  if (!CodecTakes(Codec, Size))
    throw EOxFailure(InName + " is " + std::to_string(Size) + " bytes: its codec " + std::to_string(Codec) +
                     " stream could pass the 2147483647 bytes a stream's size can hold");

  TOxOutputFile Output(OutName);
  {
    // The block ends the life of the file stream before Commit(), so the temporary file is closed
    // by the time it becomes the result.
    std::unique_ptr<TFileStream> OutFile = CreateForWriting(Output.TempName(), OutName);
    Context.Progress.Start("compress " + InName);
    TOxWatchStream In(*Input, Size, [&](int Percent) { ReportPercent(Context, Percent); });
    // No total and no callback: progress follows the input, whose size is known, and this watch
    // only notices a failed write.
    TOxWatchStream Out(*OutFile, 0, nullptr);
    TOxCompStream Adapter;
    int OutSize = 0;
    if (!Adapter.EncodeBuffer(&In, Size, &Out, &OutSize, Codec)) {
      // The codec says just that it failed, so the causes are ruled out in turn: output, input,
      // and what is left is the size limit. An input of 10 bytes may give a stream of at most 20.
      if (Out.WriteFailed()) throw EOxFailure(CannotWriteText(OutName));
      if (In.ReadFailed()) throw EOxFailure(CannotReadText(InName));
      throw EOxFailure("the codec " + std::to_string(Codec) + " stream of " + InName +
                       " would exceed twice the input (" + std::to_string(Size) + (Size == 1 ? " byte)" : " bytes)"));
    }
  }
  Output.Commit();
}

void RunDecompress(const TOxParsedArgs& Args, TOxContext& Context) {
  int Codec = CodecOption(Args);
  std::optional<std::string> SizeText = Args.Value("size");
  if (!SizeText) throw EOxUsage("--size SIZE is required");
  int Size = ParseCount(*SizeText, "--size");
  const std::string& InName = Args.Operands[0];
  const std::string& OutName = Args.Operands[1];

  RefuseSameFile(InName, OutName);
  std::unique_ptr<TFileStream> Input = OpenForReading(InName);
  int StoredSize = SizeAsCount(*Input, InName);
  if (StoredSize == 0) throw EOxFailure(InName + " is empty: there is no codec stream to decode");
  if (Size == 0) throw EOxFailure("--size 0: a raw codec stream always decodes to at least one byte");

  TOxOutputFile Output(OutName);
  {
    std::unique_ptr<TFileStream> OutFile = CreateForWriting(Output.TempName(), OutName);
    Context.Progress.Start("decompress " + InName);
    TOxWatchStream In(*Input, 0, nullptr);
    // Here the output carries the progress, since Size is the known end of the work.
    TOxWatchStream Out(*OutFile, Size, [&](int Percent) { ReportPercent(Context, Percent); });
    TOxCompStream Adapter;
    if (!Adapter.DecodeBuffer(&In, StoredSize, &Out, Size, Codec)) {
      // A short read gets no message of its own: a stream that was cut short is among the causes
      // the next message names.
      if (Out.WriteFailed()) throw EOxFailure(CannotWriteText(OutName));
      throw EOxFailure(InName + " is not a codec " + std::to_string(Codec) + " stream of " + std::to_string(Size) +
                       " bytes (damaged, cut short, or another --codec or --size)");
    }
    // A stream of more bytes decodes to its first SIZE as well, which would
    // pass for the whole: decoded once more, one byte further, it tells.
    if (Size < INT32_MAX) {
      Context.Progress.Start("check " + InName);
      // The first pass has moved the position, and the second must read the stream from its start.
      Input->Seek(0, soFromBeginning);
      TOxWatchStream Again(*Input, StoredSize, [&](int Percent) { ReportPercent(Context, Percent); });
      TOxCountStream Sink;
      if (Adapter.DecodeBuffer(&Again, StoredSize, &Sink, Size + 1, Codec))
        throw EOxFailure(InName + " decodes to more than " + std::to_string(Size) +
                         " bytes: --size must be the size of the original file");
    }
  }
  // Reached only after both passes; a throw in either leaves OUT uncommitted.
  Output.Commit();
}

}  // namespace

// Built at the first call and kept until the program ends, so the reference stays valid for the
// caller.
const TOxCommand& CompressCommand() {
  static const TOxCommand Command{
      "compress",
      "--codec N IN OUT",
      "Encode a file as a raw codec stream.",
      "The stream has no header: keep the codec number and the length of IN, they\n"
      "are needed to decode it. Fails when the stream would exceed twice the input.\n"
      "\n"
      "Options:\n"
      "  --codec N   codec number, 0 to 3 (required)\n"
      "\n"
      "Codecs: 0 quorrel, 1 brenvik, 2 brenvik-le, 3 brenvik-mini.\n",
      {{0, "codec", true}},
      2,
      2,
      RunCompress,
  };
  return Command;
}

// Both options are listed as known; RunDecompress() itself insists on them, the codec first and
// then the size.
const TOxCommand& DecompressCommand() {
  static const TOxCommand Command{
      "decompress",
      "--codec N --size SIZE IN OUT",
      "Decode a raw codec stream of a known size.",
      "Options:\n"
      "  --codec N     codec number the stream was made with, 0 to 3 (required)\n"
      "  --size SIZE   the original size in bytes (required)\n"
      "\n"
      "Codecs: 0 quorrel, 1 brenvik, 2 brenvik-le, 3 brenvik-mini. A stream made\n"
      "with 1, 2 or 3 decodes with any of them.\n",
      {{0, "codec", true}, {0, "size", true}},
      2,
      2,
      RunDecompress,
  };
  return Command;
}
