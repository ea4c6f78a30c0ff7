/*
 * Implements the two commands that convert between a plain file and a headerless codec stream.
 * Both check their options first, then the input's size, and only then create a temporary output,
 * which is committed once the codec has succeeded. A failure throws before the commit. Because the
 * stream carries no header, the codec number and, for decoding, the original size must come from
 * the command line.
 */
#include "OxCodecCommands.h"

#include "OxErrors.h"
#include "OxFiles.h"
#include "OxSafeOutput.h"
#include "OxWatchStream.h"

#include "pack/OxCompStream.h"

#include <cstdint>

namespace {

int CodecOption(const TOxParsedArgs& args) {
  std::optional<std::string> text = args.Value("codec");
  // The option table can only say that an option takes a value, not that it is mandatory, so its
  // absence is caught here.
  if (!text) throw EOxUsage("--codec N is required");
  int codec = ParseCount(*text, "--codec");
  if (codec > 3) throw EOxUsage("--codec must be 0 (quorrel), 1 (brenvik), 2 (brenvik-le) or 3 (brenvik-mini)");
  return codec;
}

void RunCompress(const TOxParsedArgs& args, TOxContext& context) {
  int codec = CodecOption(args);
  // Indexing relies on the operand count having been checked against the command's minimum and
  // maximum, both 2; nothing here checks it again.
  const std::string& inName = args.Operands[0];
  const std::string& outName = args.Operands[1];

  std::unique_ptr<TFileStream> input = OpenForReading(inName);
  int size = SizeAsCount(*input, inName);
  if (size == 0) throw EOxFailure(inName + " is empty: a raw codec stream is made from at least one byte");

  TOxOutputFile output(outName);
  {
    // The inner block ends the life of outFile, and so closes the temporary file, before Commit is
    // called on it.
    std::unique_ptr<TFileStream> outFile = CreateForWriting(output.TempName(), outName);
    context.Progress.Start("compress " + inName);
    // Encoding reports progress by input bytes read, because the input size is known and the
    // stream's final length is not.
    TOxWatchStream in(*input, size, [&](int percent) { context.Progress.Update(percent); });
    TOxWatchStream out(*outFile, 0, nullptr);
    TOxCompStream adapter;
    int outSize = 0;
    if (!adapter.EncodeBuffer(&in, size, &out, &outSize, codec)) {
      // EncodeBuffer returns just false, so the cause is worked out by elimination: a failed
      // write, then a failed read, and otherwise a stream over the size limit. A 100-byte input,
      // for instance, may give at most 200 bytes.
      if (out.WriteFailed()) throw EOxFailure("cannot write " + outName);
      if (in.ReadFailed()) throw EOxFailure("cannot read " + inName);
      throw EOxFailure("the codec " + std::to_string(codec) + " stream of " + inName +
                       " would exceed twice the input (" + std::to_string(size) + (size == 1 ? " byte)" : " bytes)"));
    }
  }
  output.Commit();
}

void RunDecompress(const TOxParsedArgs& args, TOxContext& context) {
  int codec = CodecOption(args);
  std::optional<std::string> sizeText = args.Value("size");
  if (!sizeText) throw EOxUsage("--size SIZE is required");
  int size = ParseCount(*sizeText, "--size");
  const std::string& inName = args.Operands[0];
  const std::string& outName = args.Operands[1];

  std::unique_ptr<TFileStream> input = OpenForReading(inName);
  int dsize = SizeAsCount(*input, inName);
  if (dsize == 0) throw EOxFailure(inName + " is empty: there is no codec stream to decode");
  // ParseCount accepts 0, so that value has to be refused separately, before an output file is
  // created.
  if (size == 0) throw EOxFailure("--size 0: a raw codec stream always decodes to at least one byte");

  TOxOutputFile output(outName);
  {
    std::unique_ptr<TFileStream> outFile = CreateForWriting(output.TempName(), outName);
    context.Progress.Start("decompress " + inName);
    TOxWatchStream in(*input, 0, nullptr);
    // Here progress follows the output, whose full length is given by --size; the input wrapper
    // therefore gets no callback.
    TOxWatchStream out(*outFile, size, [&](int percent) { context.Progress.Update(percent); });
    TOxCompStream adapter;
    if (!adapter.DecodeBuffer(&in, dsize, &out, size, codec)) {
      if (out.WriteFailed()) throw EOxFailure("cannot write " + outName);
      throw EOxFailure(inName + " is not a codec " + std::to_string(codec) + " stream of " + std::to_string(size) +
                       " bytes (damaged, cut short, or another --codec or --size)");
    }
  }
  output.Commit();
}

}  // namespace

const TOxCommand& CompressCommand() {
  // Built on the first call, so OxCommands can copy it without depending on the order in which
  // source files initialise their globals.
  static const TOxCommand command{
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
  return command;
}

const TOxCommand& DecompressCommand() {
  static const TOxCommand command{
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
  return command;
}
