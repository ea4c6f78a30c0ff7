/*
 * Builds the input data for installer start-up tests: a sample script header as separate lines,
 * the text joined from such lines, and a finished pack as bytes in memory. Pack building goes
 * through real files: each entry's content is written to a numbered source file, added to the pack
 * under its entry name, and the completed pack is read back whole.
 */
#include "ScriptFixture.h"

#include <gtest/gtest.h>

#include "Oxpack.h"
#include "Streams.h"

std::vector<std::string> SampleHeader() {
  const std::string Sample = "\x83\x54\x83\x93\x83\x76\x83\x8b";  // "サンプル"
  // Position gives a line its meaning, so an inserted or dropped line shifts all that follow.
  // Shortcuts take two lines from 9 on (shortcut 7 is at 9 + 7 * 2 = 23), values three from 27 on
  // (value 3 is at 27 + 3 * 3 = 36). The publisher's second byte, 0x5C, equals an ASCII backslash.
  return {
      "SAMPLE_APP",                        // 0 ProductId
      "5000000000",                        // 1 TotalSize, past 32 bits
      "1",                                 // 2 SelfExtract
      Sample,                              // 3 ProductName
      "Sample\\App",                       // 4 RegistryKey
      "\x83\x5c\x83\x74\x83\x67\x8d\x48\x96\x5b",  // 5 PublisherName "ソフト工房"
      "3",                                 // 6 MajorVersion
      "14",                                // 7 MinorVersion
      "<PROGRAMFILES>" + Sample,           // 8 DefaultDir
      "<PROGRAMS>Sample\\Sample",          // 9 shortcut 0
      "<INSTALLDIR>Sample.exe",            // 10
      "<DESKTOP>Sample.lnk",               // 11 shortcut 1
      "<INSTALLDIR>Sample.exe",            // 12
      "", "", "", "", "", "", "", "", "", "",  // 13-22 shortcuts 2 to 6
      "L7",                                // 23 shortcut 7
      "T7",                                // 24
      "2",                                 // 25 RegRoot
      "Software\\Sample",                  // 26 RegSubKey
      "Path", "1", "<INSTALLDIR>",         // 27-29 value 0
      "", "0", "",                         // 30-32 value 1
      "", "0", "",                         // 33-35 value 2
      "Lang", "0", "ja",                   // 36-38 value 3
      "<INSTALLDIR>Sample.exe",            // 39 RunPath
      "1",                                 // 40 RunConfirm
      "\x8b\x4e\x93\xae\x82\xb7\x82\xe9",  // 41 RunCaption "起動する"
  };
}

std::string JoinLines(const std::vector<std::string>& Lines, const std::string& Ending) {
  std::string Text;
  // The last line gets Ending too; an empty list gives an empty text.
  for (const std::string& Line : Lines) Text += Line + Ending;
  return Text;
}

void WriteWholeFile(const std::string& Path, const std::string& Bytes) {
  TFileStream File(Path, fmCreate);
  File.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
}

std::string BuildPack(const TEntries& Entries, const std::string& WorkFolder) {
  TOxPack Writer;
  Writer.SetReadOnly(false);
  EXPECT_TRUE(Writer.NewPack(WorkFolder + "Made.pak"));
  int Number = 0;
  for (const auto& [Name, Content] : Entries) {
    // Numbering keeps source names distinct and independent of the raw bytes in entry names.
    const std::string Source = WorkFolder + "Source" + std::to_string(Number++);
    WriteWholeFile(Source, Content);
    EXPECT_TRUE(Writer.AddFile(Name, Source, ckBrenvik, false)) << Name;
  }
  // A failed EXPECT doesn't stop the function, so the read below still runs.
  EXPECT_TRUE(Writer.EndPack());
  TFileStream Pack(WorkFolder + "Made.pak", fmOpenRead);
  std::string Bytes(size_t(Pack.Size()), '\0');
  Pack.ReadBuffer(Bytes.data(), int64_t(Bytes.size()));
  return Bytes;
}
