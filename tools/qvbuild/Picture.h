#pragma once
// The wizard's side picture: a BMP or a baseline JPEG, decoded here with the
// installer's own decoders, and scaled to the picture panel when its size
// differs.

#include <string>

// The wizard's picture panel (installer/Installf.cpp), which draws the
// picture from its top-left corner without stretching it.
inline constexpr int PictureWidth = 160;
inline constexpr int PictureHeight = 320;

struct TSidePicture {
  std::string EntryName;  // "Picture.bmp" or "Picture.jpg"
  std::string Bytes;
  bool Scaled = false;  // the picture had another size:
  int SourceWidth = 0;  // this one
  int SourceHeight = 0;
};

// Reads the picture at Path. A picture of the panel's size is kept byte
// for byte; any other is scaled to cover the panel (a picture of another
// shape loses the same amount on both sides) and written again in its own
// format, the same bytes on every machine. EQvError naming Path for a file
// that is neither BMP nor JPEG, a progressive or arithmetic-coded JPEG, or
// one the installer cannot decode.
TSidePicture SidePicture(const std::string& Path);
