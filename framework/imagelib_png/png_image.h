#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Quib {

// Bridges between the image readers and pixel vectors; one PNG reader
// (ImageLib) serves them all.

// Decodes a PNG held in memory into 32-bit 0xAARRGGBB pixels (not
// premultiplied), rows top to bottom. False for damaged or oversized data.
bool DecodePng(const uint8_t* data, size_t size, std::vector<uint32_t>& pixels, int& width,
               int& height);

// Reads a PNG through the pak file interface.
bool ReadPngFile(const std::string& fileName, std::vector<uint32_t>& pixels, int& width,
                 int& height);

// Writes 32-bit 0xAARRGGBB pixels as an 8-bit RGBA PNG on the disk.
bool WritePngFile(const std::string& fileName, const uint32_t* pixels, int width, int height);

// Makes ReadPngFile the application's image file reader.
void InstallPngImageReader();

// Makes the application read every image kind by extension, with alpha
// images (ImageLib::LoadImageFile).
void InstallImageFileReader();

}  // namespace Quib
