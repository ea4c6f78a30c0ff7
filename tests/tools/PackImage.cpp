#include "PackImage.h"

#include <cstring>
#include <stdexcept>

namespace {

void Put(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint64_t Get(const std::string& in, size_t at, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= uint64_t(static_cast<unsigned char>(in[at + i])) << (8 * i);
  return value;
}

std::string Field(const std::string& text, size_t width) {
  std::string field = text.substr(0, width);
  field.resize(width, '\0');
  return field;
}

std::string Trimmed(const std::string& field) { return field.substr(0, field.find('\0')); }

}  // namespace

uint16_t ImageCrc(const std::string& bytes) {
  uint16_t crc = 0xFFFF;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0x8408 : crc >> 1;
  }
  return crc;
}

std::string BuildPackImage(const std::vector<TImageEntry>& entries, uint16_t version) {
  std::string data, table;
  for (const auto& entry : entries) {
    int32_t offset = static_cast<int32_t>(data.size());
    data += entry.Stored;
    data.resize((data.size() + 15) / 16 * 16, '\0');
    int32_t size = entry.Size >= 0 ? entry.Size : static_cast<int32_t>(entry.Stored.size());
    table += Field(entry.Name, 21) + Field(entry.Ext, 3);
    Put(table, static_cast<uint32_t>(offset), 4);
    Put(table, static_cast<uint32_t>(size), 4);
    if (version == 0x0100) continue;
    Put(table, entry.Stored.size(), 4);
    Put(table, static_cast<uint8_t>(entry.Comp), 1);
    if (version == 0x0200) {
      Put(table, 0, 3);
      continue;
    }
    Put(table, entry.HasCrc ? 1 : 0, 1);
    Put(table, entry.HasCrc ? ImageCrc(entry.Stored) : 0, 2);
    Put(table, entry.Time, 8);
  }
  std::string pack = "OxPack";
  Put(pack, version, 2);
  Put(pack, data.size(), 4);
  Put(pack, entries.size(), 4);
  pack += data + table;
  if (version >= 0x0300) Put(pack, ImageCrc(pack), 2);
  return pack;
}

TParsedImage ParsePackImage(const std::string& bytes) {
  TParsedImage image;
  if (bytes.size() < 18 || bytes.compare(0, 6, "OxPack") != 0) throw std::runtime_error("no pack header");
  image.Version = static_cast<uint16_t>(Get(bytes, 6, 2));
  image.DataSize = static_cast<int32_t>(Get(bytes, 8, 4));
  image.FileNum = static_cast<int32_t>(Get(bytes, 12, 4));
  if (image.Version != 0x0300 && image.Version != 0x0301) throw std::runtime_error("not a current version");
  size_t tableAt = 16 + size_t(image.DataSize);
  size_t crcAt = tableAt + 48 * size_t(image.FileNum);
  if (bytes.size() < crcAt + 2) throw std::runtime_error("pack shorter than its header promises");
  for (int i = 0; i < image.FileNum; ++i) {
    size_t at = tableAt + 48 * size_t(i);
    TImageRecord record;
    record.Name = Trimmed(bytes.substr(at, 21));
    record.Ext = Trimmed(bytes.substr(at + 21, 3));
    record.Offset = static_cast<int32_t>(Get(bytes, at + 24, 4));
    record.Size = static_cast<int32_t>(Get(bytes, at + 28, 4));
    record.DSize = static_cast<int32_t>(Get(bytes, at + 32, 4));
    record.Comp = static_cast<int8_t>(Get(bytes, at + 36, 1));
    record.IsCrc = static_cast<uint8_t>(Get(bytes, at + 37, 1));
    record.Crc = static_cast<uint16_t>(Get(bytes, at + 38, 2));
    record.Time = Get(bytes, at + 40, 8);
    image.Records.push_back(record);
  }
  image.PackCrcOk = ImageCrc(bytes.substr(0, crcAt)) == Get(bytes, crcAt, 2);
  return image;
}

std::string StoredBytes(const std::string& pack, const TImageRecord& record) {
  return pack.substr(16 + size_t(record.Offset), size_t(record.DSize));
}
