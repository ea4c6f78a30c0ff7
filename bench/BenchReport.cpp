/*
 * Adds up file set sizes and writes measurements as CSV rows. The constructor opens the file and
 * writes the header; each row method then fills the same nine columns, leaving commas for those
 * that do not apply.
 */
#include "BenchReport.h"

size_t TFileSet::Bytes() const {
  size_t Sum = 0;
  for (const auto& [Name, Data] : Files) Sum += Data.size();
  return Sum;
}

TCsv::TCsv(const std::string& Path) : Path(Path) {
  // Without a path File stays null, and every row method quietly does nothing.
  if (Path.empty()) return;
  File = std::fopen(Path.c_str(), "w");
  if (File) std::fprintf(File, "kind,set,item,name,bytes,packed,ms,encode_mbps,decode_mbps\n");
}

TCsv::~TCsv() {
  if (File) std::fclose(File);
}

void TCsv::Codec(const std::string& Set, const std::string& Item, const std::string& Name, double Bytes, double Packed,
                 double EncodeMBps, double DecodeMBps) {
  if (File)
    std::fprintf(File, "codec,%s,%s,%s,%.0f,%.0f,,%.2f,%.2f\n", Set.c_str(), Item.c_str(), Name.c_str(), Bytes, Packed,
                 EncodeMBps, DecodeMBps);
}

void TCsv::Checksum(const std::string& Name, double Bytes, double MBps) {
  if (File) std::fprintf(File, "checksum,,,%s,%.0f,,,%.2f,\n", Name.c_str(), Bytes, MBps);
}

void TCsv::Sort(const std::string& Set, const std::string& Item, double Bytes, double Ms) {
  // Bytes per millisecond over 1,000 is MB/s: 65,536 bytes in 2 ms give 32.77.
  if (File)
    std::fprintf(File, "sort,%s,%s,block sort,%.0f,,%.4f,%.2f,\n", Set.c_str(), Item.c_str(), Bytes, Ms,
                 Bytes / Ms / 1e3);
}
