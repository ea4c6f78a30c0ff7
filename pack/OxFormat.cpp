/*
 * Turns the pack's header and table records into little-endian bytes and back, and converts entry
 * names to and from the fixed Name and Ext fields. Records of the known versions all end up in one
 * struct: the first 32 bytes are read the same way, then the rest is read or filled in according
 * to the version. Nothing here keeps state or checks buffer lengths, so the caller must supply a
 * buffer of the full header or record size.
 */
#include "OxFormat.h"

#include <algorithm>
#include <cstring>

namespace {

void Put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Name, Ext, Offset and Size: the part every version shares.
TOxFileTable3 ReadCommon(const uint8_t* In) {
  TOxFileTable3 r;
  std::memcpy(r.Name, In, OxNameSize);
  std::memcpy(r.Ext, In + 21, OxExtSize);
  r.Offset = int32_t(Get32(In + 24));
  r.Size = int32_t(Get32(In + 28));
  return r;
}

// The search stops at Width because a full field has no terminator: a 21-byte name comes back
// whole instead of running on into Ext.
std::string_view FieldText(const char* Field, size_t Width) {
  return {Field, size_t(std::find(Field, Field + Width, '\0') - Field)};
}

}  // namespace

void WriteHeader(const TOxPackHeader& Header, uint8_t* Out) {
  std::memcpy(Out, Header.Magic, 6);
  Put16(Out + 6, Header.Version);
  Put32(Out + 8, uint32_t(Header.DataSize));
  Put32(Out + 12, uint32_t(Header.FileNum));
}

TOxPackHeader ReadHeader(const uint8_t* In) {
  TOxPackHeader h;
  std::memcpy(h.Magic, In, 6);
  h.Version = Get16(In + 6);
  h.DataSize = int32_t(Get32(In + 8));
  h.FileNum = int32_t(Get32(In + 12));
  return h;
}

int KindToCodec(int Kind) { return Kind >= 0 && Kind < 6 ? KindCodec[Kind] : -1; }

int TableRecordSize(uint16_t Version) {
  switch (Version) {
    case OxVersion1: return OxTable1Size;
    case OxVersion2: return OxTable2Size;
    case OxVersionNew:
    case OxVersionRewrite: return OxTable3Size;
    default: return 0;
  }
}

void WriteTable3(const TOxFileTable3& Record, uint8_t* Out) {
  std::memcpy(Out, Record.Name, OxNameSize);
  std::memcpy(Out + 21, Record.Ext, OxExtSize);
  Put32(Out + 24, uint32_t(Record.Offset));
  Put32(Out + 28, uint32_t(Record.Size));
  Put32(Out + 32, uint32_t(Record.DSize));
  Out[36] = uint8_t(Record.Comp);
  Out[37] = Record.IsCrc;
  Put16(Out + 38, Record.Crc);
  Put32(Out + 40, Record.Time.LowDateTime);
  Put32(Out + 44, Record.Time.HighDateTime);
}

TOxFileTable3 ReadTable3(const uint8_t* In) {
  TOxFileTable3 r = ReadCommon(In);
  r.DSize = int32_t(Get32(In + 32));
  r.Comp = int8_t(In[36]);
  r.IsCrc = In[37];
  r.Crc = Get16(In + 38);
  r.Time = TFileTime{Get32(In + 40), Get32(In + 44)};
  return r;
}

TOxFileTable3 ReadTableRecord(const uint8_t* In, uint16_t Version) {
  // Comparing sizes rather than versions sends both 0x0300 and 0x0301 to the full reader; from
  // here on only the two legacy layouts remain.
  if (TableRecordSize(Version) == OxTable3Size) return ReadTable3(In);
  TOxFileTable3 r = ReadCommon(In);
  if (Version == OxVersion2) {
    r.DSize = int32_t(Get32(In + 32));
    r.Comp = int8_t(In[36]);
  } else {
    r.DSize = r.Size;
    r.Comp = ckNon;
  }
  r.IsCrc = 0;
  r.Crc = 0;
  r.Time = TFileTime::FromTicks(OxLegacyTime);
  return r;
}

void MakeFTName(std::string_view EntryName, TOxFileTable3& Record) {
  std::memset(Record.Name, 0, OxNameSize);
  std::memset(Record.Ext, 0, OxExtSize);
  const size_t dot = EntryName.rfind('.');
  std::string_view base = EntryName, ext;
  // "a.tar.gz" splits into "a.tar" and "gz", while ".cfg" stays whole in Name, since an empty Name
  // would mark the record as deleted.
  if (dot != std::string_view::npos && dot != 0) {
    base = EntryName.substr(0, dot);
    ext = EntryName.substr(dot + 1);
  }
  std::copy_n(base.begin(), std::min<size_t>(base.size(), OxNameSize), Record.Name);
  std::copy_n(ext.begin(), std::min<size_t>(ext.size(), OxExtSize), Record.Ext);
}

std::string FTDisplayName(const TOxFileTable3& Record) {
  if (Record.IsDeleted()) return "";
  std::string s(FieldText(Record.Name, OxNameSize));
  // A name ending in a dot loses it: "abc." is stored with an empty Ext and shown as "abc".
  if (Record.Ext[0] != '\0') {
    s += '.';
    s += FieldText(Record.Ext, OxExtSize);
  }
  return s;
}

bool IsSjisLeadByte(uint8_t Byte) { return (Byte >= 0x81 && Byte <= 0x9F) || (Byte >= 0xE0 && Byte <= 0xFC); }

// Stepping over trail bytes keeps names intact: in 0x83 0x61 the second byte equals 'a' but must
// not change. A lead byte at the very end just moves the index past the size and ends the loop.
std::string MbUpperCase(std::string_view Text) {
  std::string s(Text);
  for (size_t i = 0; i < s.size(); ++i) {
    const uint8_t c = uint8_t(s[i]);
    if (IsSjisLeadByte(c))
      ++i;  // the trail byte may look like a letter; it is not one
    else if (c >= 'a' && c <= 'z')
      s[i] = char(c - 'a' + 'A');
  }
  return s;
}
