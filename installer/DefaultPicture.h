#pragma once
// The wizard's built-in side picture, a 160 x 320 JPEG, for a main pack
// without a picture of its own. The bytes come from
// installer/picture/DefaultPicture.jpg, drawn by installer/picture/MakePicture.cpp.

#include <cstddef>
#include <cstdint>

extern const uint8_t DefaultPicture[];
extern const size_t DefaultPictureSize;
