#pragma once
// Small pictures made on the spot, so a decode test needs no fixture files.

#include <cstdint>
#include <string>
#include <vector>

// A JPEG of Width x Height pixels; Pixel(x, y) gives 0x00RRGGBB. Gray
// writes one component. Quality 95.
std::string EncodeJpeg(int Width, int Height, std::uint32_t (*Pixel)(int X, int Y), bool Gray = false);

// Picture pixels (0x00RRGGBB) are near the expected colour, channel by channel.
bool NearColor(std::uint32_t Actual, std::uint32_t Expected, int Tolerance = 24);
