/*
 * Checks that file streams and memory streams behave alike when reading, writing, seeking and
 * resizing, and that each kind of failure raises its own exception class. File tests work in a
 * temporary folder and close one stream, by ending its scope, before they open the same file
 * again. The two helpers move whole strings through the common TStream interface, so they serve
 * both kinds.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Exception.h"
#include "Streams.h"
#include "TestFolder.h"

namespace {

// Rewinds first, so the result does not depend on where the stream stood, and leaves the position
// at the end. ReadBuffer raises if fewer bytes arrive than Size promised.
std::string ReadAll(TStream& S) {
  std::string Text(size_t(S.Size()), '\0');
  S.SetPosition(0);
  S.ReadBuffer(Text.data(), int64_t(Text.size()));
  return Text;
}

// Writes at the current position, so it overwrites in the middle of a stream and appends at its
// end.
void WriteText(TStream& S, const std::string& Text) { S.WriteBuffer(Text.data(), int64_t(Text.size())); }

}  // namespace

TEST(FileStream, CreateWritesAndReopenReads) {
  TTestFolder Dir;
  {
    TFileStream Out(Dir / "a.bin", fmCreate);
    WriteText(Out, "hello, world");
  }
  {
    TFileStream In(Dir / "a.bin", fmOpenRead | fmShareDenyWrite);
    EXPECT_EQ(In.Size(), 12);
    EXPECT_EQ(ReadAll(In), "hello, world");
    // A stream opened for reading refuses writes.
    EXPECT_THROW(WriteText(In, "x"), EWriteError);
  }
  {
    // fmCreate truncates an existing file.
    TFileStream Out(Dir / "a.bin", fmCreate);
    EXPECT_EQ(Out.Size(), 0);
  }
  {
    // With a share mode it still creates, and writes.
    TFileStream Out(Dir / "b.bin", fmCreate | fmShareDenyWrite);
    WriteText(Out, "b");
    EXPECT_EQ(Out.Size(), 1);
  }
}

TEST(FileStream, ReadWriteModeUpdatesInPlaceAndSetSizeCuts) {
  TTestFolder Dir;
  {
    TFileStream Out(Dir / "a.bin", fmCreate);
    WriteText(Out, "0123456789");
  }
  TFileStream S(Dir / "a.bin", fmOpenReadWrite);
  // Three bytes written at 3 turn 0123456789 into 012abc6789, and cutting to 8 leaves 012abc67.
  S.SetPosition(3);
  WriteText(S, "abc");
  S.SetSize(8);
  EXPECT_EQ(S.Size(), 8);
  EXPECT_EQ(ReadAll(S), "012abc67");
}

TEST(FileStream, OpenFailuresRaiseTheirOwnErrors) {
  TTestFolder Dir;
  EXPECT_THROW(TFileStream(Dir / "missing.bin", fmOpenRead), EFOpenError);
  EXPECT_THROW(TFileStream(Dir / "no-folder/a.bin", fmCreate), EFCreateError);
  // A folder is not a file.
  EXPECT_THROW(TFileStream(Dir.Path(), fmOpenRead), EFOpenError);
  // The check on the same name above already proves that this open raises; here only the message
  // counts, which must name the file.
  try {
    TFileStream S(Dir / "missing.bin", fmOpenRead);
  } catch (const Exception& E) {
    EXPECT_NE(E.Message().find("missing.bin"), std::string::npos) << E.Message();
  }
}

// The same seeks on a file stream and a memory stream, over ten bytes.
TEST(Streams, SeekOriginsAgreeOnFileAndMemory) {
  TTestFolder Dir;
  TFileStream File(Dir / "s.bin", fmCreate);
  TMemoryStream Memory;
  // The cases run in order, each starting where the one before ended: 4, then 2 further is 6, then
  // 1 back is 5. Adding or moving a case can change what the soFromCurrent ones expect.
  struct TCase {
    int64_t Offset;
    TSeekOrigin Origin;
    int64_t Expected;
  } Cases[] = {
      {4, soFromBeginning, 4}, {2, soFromCurrent, 6}, {-1, soFromCurrent, 5},
      {0, soFromEnd, 10},      {-3, soFromEnd, 7},    {0, soFromBeginning, 0},
  };
  for (TStream* S : {static_cast<TStream*>(&File), static_cast<TStream*>(&Memory)}) {
    WriteText(*S, "0123456789");
    for (const TCase& C : Cases) {
      EXPECT_EQ(S->Seek(C.Offset, C.Origin), C.Expected) << C.Offset << " from " << C.Origin;
      EXPECT_EQ(S->Position(), C.Expected);
    }
    S->SetPosition(7);
    // Zero-filled so that the three bytes read end as a C string. Read may return less than asked,
    // and returns 0 at the end.
    char Rest[8] = {};
    EXPECT_EQ(S->Read(Rest, 8), 3);
    EXPECT_STREQ(Rest, "789");
    EXPECT_EQ(S->Read(Rest, 8), 0);
  }
}

TEST(Streams, ReadBufferRaisesWhenShort) {
  TMemoryStream S;
  WriteText(S, "abc");
  S.SetPosition(1);
  char Buffer[4];
  // From position 1 only two of the three bytes are left, which ReadBuffer, unlike Read, treats as
  // an error.
  EXPECT_THROW(S.ReadBuffer(Buffer, 3), EReadError);
  // Set again rather than relying on where the failed read left the position.
  S.SetPosition(0);
  EXPECT_NO_THROW(S.ReadBuffer(Buffer, 3));
}

TEST(MemoryStream, GrowsOnWritePastTheEndAndZeroFillsGaps) {
  TMemoryStream S;
  // Going past the end is allowed. The two bytes written at 4 make the size 6, with zeros in the
  // gap.
  S.SetPosition(4);
  WriteText(S, "xy");
  EXPECT_EQ(S.Size(), 6);
  // Compared with a length, as the zero bytes would end a string comparison at once.
  EXPECT_EQ(std::memcmp(S.Memory(), "\0\0\0\0xy", 6), 0);

  // Growing keeps the content; shrinking pulls the position back to the end.
  S.SetSize(100000);
  EXPECT_EQ(S.Position(), 6);
  EXPECT_EQ(S.Memory()[5], 'y');
  EXPECT_EQ(S.Memory()[99999], 0);
  S.SetSize(5);
  // The position was 6, past the new end, so it moved to 5.
  EXPECT_EQ(S.Position(), 5);
  EXPECT_EQ(ReadAll(S), std::string("\0\0\0\0x", 5));

  S.Clear();
  EXPECT_EQ(S.Size(), 0);
  EXPECT_EQ(S.Position(), 0);
}

TEST(MemoryStream, CopiesFromAndToOtherStreams) {
  TTestFolder Dir;
  std::string Content(200000, '\0');
  // I * 7 alone repeats every 256 bytes. Adding I / 251 shifts the pattern as it goes on, so that
  // a block copied from the wrong place shows.
  for (size_t I = 0; I < Content.size(); ++I) Content[I] = char(I * 7 + I / 251);
  {
    TFileStream Out(Dir / "big.bin", fmCreate);
    WriteText(Out, Content);
  }
  TFileStream In(Dir / "big.bin", fmOpenRead);
  TMemoryStream Loaded;
  Loaded.LoadFromStream(In);
  EXPECT_EQ(ReadAll(Loaded), Content);

  // CopyFrom with a count copies from the source's position on...
  TMemoryStream Part;
  In.SetPosition(100);
  EXPECT_EQ(Part.CopyFrom(In, 70000), 70000);
  EXPECT_EQ(ReadAll(Part), Content.substr(100, 70000));
  // ...and raises when the source runs short.
  In.SetPosition(Content.size() - 10);
  // Ten bytes are left and eleven are asked for.
  EXPECT_THROW(Part.CopyFrom(In, 11), EReadError);
  // Count 0 copies the whole source.
  TMemoryStream All;
  // The source still stands near its end after the failed copy, so a count of 0 must start from
  // the source's beginning by itself.
  EXPECT_EQ(All.CopyFrom(In, 0), int64_t(Content.size()));
  EXPECT_EQ(ReadAll(All), Content);

  Loaded.SaveToFile(Dir / "copy.bin");
  TMemoryStream Again;
  Again.LoadFromFile(Dir / "copy.bin");
  EXPECT_EQ(ReadAll(Again), Content);
}
