/*
 * Writes an HTML table of images with the memory each one takes, plus a thumbnail and a full-size
 * copy of their pixels. WriteImageDump first measures every image through MeasureImageMemory and
 * adds up the totals, then sorts by size, and only then writes rows and picture files, so file
 * numbers follow the sorted order. The page is gathered in one string and written at the end. The
 * sizes are worked out from pixel counts and texture dimensions, not asked of an allocator.
 */
#include "framework/app/image_dump.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "framework/d3d/texture_data.h"
#include "framework/ddimage/dd_image.h"
#include "framework/graphics/memory_image.h"
#include "framework/imagelib/image.h"
#include "framework/imagelib/jpeg_codec.h"
#include "framework/imagelib/png_codec.h"
#include "framework/util/string_utils.h"
#include "platform/file_names.h"

namespace Quib {

namespace {

// The label goes in as raw HTML, which lets the texture label carry its own line break. An absent
// form gets a non-breaking space so that the cell is not empty and the columns stay aligned.
std::string Cell(bool present, const char* label, int64_t bytes) {
  if (!present) return "<TD>&nbsp;</TD>\n";
  return std::string("<TD>") + label + "<BR>" + FormatBytes(bytes) + "</TD>\n";
}

std::string FlagCell(bool set, const char* label) {
  return std::string("<TD>") + (set ? label : "&nbsp;") + "</TD>\n";
}

std::string TotalCell(int64_t bytes) { return "<TD>" + FormatBytes(bytes) + "</TD>\n"; }

}  // namespace

// Negative values are shown as 0.
std::string FormatBytes(int64_t value) {
  if (value >= 0 && value <= INT_MAX)
    return NarrowString(FormatWithThousands(static_cast<int>(value)));
  // Beyond the framework's int form: the same grouping over the digits.
  std::string digits = std::to_string(value < 0 ? 0 : value);
  // Works from the right so that positions still to come stay valid: 3000000000 takes commas at 7,
  // 4 and 1 and becomes 3,000,000,000.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<size_t>(at), ",");
  return digits;
}

const char* TextureFormatName(int formatBit) {
  switch (formatBit) {
    case kTexFormatA8R8G8B8:
      return "A8R8G8B8";
    case kTexFormatA4R4G4B4:
      return "A4R4G4B4";
    case kTexFormatR5G6B5:
      return "R5G6B5";
    case kTexFormatPalettized:
      return "Palette8";
    default:
      return "";
  }
}

// The format is set to 0 before the early return, so a caller that passes a pointer gets a defined
// value even without textures. texData is cast without a check and must point to a TextureData.
// Pieces without a texture are skipped, and widening the width first keeps the product out of int
// range limits.
int64_t TextureBytes(const MemoryImage& image, int* formatBit) {
  if (formatBit != nullptr) *formatBit = 0;
  const auto* data = static_cast<const TextureData*>(image.texData);
  if (data == nullptr) return 0;
  if (formatBit != nullptr) *formatBit = data->format;
  int64_t bytes = 0;
  for (const TexturePiece& piece : data->pieces)
    if (piece.texture != nullptr)
      bytes += static_cast<int64_t>(piece.texture->Width()) * piece.texture->Height() *
               piece.texture->Format().BytesPerTexel();
  return bytes;
}

ImageMemoryUse MeasureImageMemory(const MemoryImage& image) {
  ImageMemoryUse use;
  const int64_t pixels = image.PixelCount();
  // Only a DDImage can have a surface; the cast gives null for other images, which then count as
  // having none.
  const auto* surfaceImage = dynamic_cast<const DDImage*>(&image);
  use.hasBits = image.bits != nullptr;
  use.hasSurface = surfaceImage != nullptr && surfaceImage->surface != nullptr;
  use.hasPalette = image.colorTable != nullptr;
  use.hasNativeAlpha = image.displayBits != nullptr;
  use.hasAlphaRuns = image.alphaRunTable != nullptr;
  use.hasAdditiveRuns = image.additiveRunTable != nullptr;
  use.hasTexture = image.texData != nullptr;
  if (use.hasBits) use.bits = pixels * 4;
  if (use.hasSurface) use.surface = pixels * 4;
  // A palettized image counts one byte per pixel plus 1024, so 100 x 50 pixels give 6024 bytes.
  // Its native alpha then counts 1024 instead of the 20000 that four bytes per pixel would give.
  if (use.hasPalette) use.palette = pixels + 1024;
  if (use.hasNativeAlpha) use.nativeAlpha = use.hasPalette ? 1024 : pixels * 4;
  if (use.hasAlphaRuns) use.alphaRuns = pixels;
  if (use.hasAdditiveRuns) use.additiveRuns = pixels;
  if (use.hasTexture) use.texture = TextureBytes(image, &use.textureFormat);
  return use;
}

// Width and height are scaled separately, so the aspect ratio is not kept and small images repeat
// pixels. Adding 0.5 samples near the middle of each step, and the index stays below the source
// size: for width 10, x = 63 gives 635 / 64 = 9. Null pixels or an empty size give an all-zero
// thumbnail.
std::vector<uint32_t> MakeThumbnail(const uint32_t* pixels, int width, int height) {
  std::vector<uint32_t> out(static_cast<size_t>(kThumbnailSize) * kThumbnailSize, 0);
  if (pixels == nullptr || width <= 0 || height <= 0) return out;
  for (int y = 0; y < kThumbnailSize; ++y) {
    const int sy = static_cast<int>(height * (y + 0.5)) / kThumbnailSize;
    for (int x = 0; x < kThumbnailSize; ++x) {
      const int sx = static_cast<int>(width * (x + 0.5)) / kThumbnailSize;
      out[static_cast<size_t>(y) * kThumbnailSize + x] =
          pixels[static_cast<size_t>(sy) * width + sx];
    }
  }
  return out;
}

// The pointers in `images` are used without a check, so none may be null. If the page cannot be
// opened, nothing else is written; a picture that fails to write does not stop the rest.
void WriteImageDump(const std::string& dumpFolder, const std::vector<MemoryImage*>& images,
                    std::time_t now) {
  // The image writers take names as the disk spells them.
  const std::string folder = platform::DiskName(dumpFolder);
  FILE* html = platform::OpenFile(folder + "/imagelist.html", "w");
  if (html == nullptr) return;

  struct Entry {
    MemoryImage* image;
    ImageMemoryUse use;
  };
  std::vector<Entry> entries;
  // Only the byte counts are summed; the flags and the texture format keep their defaults.
  ImageMemoryUse totals;
  for (MemoryImage* image : images) {
    entries.push_back({image, MeasureImageMemory(*image)});
    const ImageMemoryUse& u = entries.back().use;
    totals.bits += u.bits;
    totals.surface += u.surface;
    totals.palette += u.palette;
    totals.nativeAlpha += u.nativeAlpha;
    totals.alphaRuns += u.alphaRuns;
    totals.additiveRuns += u.additiveRuns;
    totals.texture += u.texture;
  }
  // The stable sort keeps images of equal size in the order they were given.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.use.Total() > b.use.Total(); });

  std::tm local{};
  localtime_r(&now, &local);
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::string out = "<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>";
  // The day is padded to three places, so the 5th of March reads "Mar  5".
  out += Format("%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", kDays[local.tm_wday % 7],
                kMonths[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec, 1900 + local.tm_year);
  out += "</B></FONT><BR>\n";
  out += "Total Image Allocation: " + FormatBytes(totals.Total()) + " bytes<BR>";
  out += "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>";

  for (size_t k = 0; k < entries.size(); ++k) {
    MemoryImage* image = entries[k].image;
    const ImageMemoryUse& u = entries[k].use;
    const std::string imageName = Format("img%04d.png", static_cast<int>(k));
    const std::string thumbName = Format("thumb%04d.jpg", static_cast<int>(k));
    out += "<TR>\n";
    out += "<TD><A HREF=" + imageName + "><IMG SRC=" + thumbName +
           Format(" WIDTH=%d HEIGHT=%d", kThumbnailSize, kThumbnailSize) + "></A></TD>\n";
    out +=
        "<TD ALIGN=RIGHT>" +
        Format("%d x %d<BR>%s bytes", image->width, image->height, FormatBytes(u.Total()).c_str()) +
        "</TD>\n";
    // The cells from here to the file path must keep the order of the totals row below.
    out += Cell(u.hasBits, "mBits", u.bits);
    out += Cell(u.hasPalette, "Palletized", u.palette);
    out += Cell(u.hasSurface, "DDSurface", u.surface);
    out +=
        Cell(u.hasTexture,
             (std::string("Texture<BR>") + TextureFormatName(u.textureFormat)).c_str(), u.texture);
    out += FlagCell(image->drawFromBits, "Volatile");
    out += FlagCell(image->forcedAlphaFlags, "Forced");
    out += FlagCell(image->hasTranslucency, "HasAlpha");
    out += FlagCell(image->hasTransparency, "HasTrans");
    out += Cell(u.hasNativeAlpha, "NativeAlpha", u.nativeAlpha);
    out += Cell(u.hasAlphaRuns, "RLAlpha", u.alphaRuns);
    out += Cell(u.hasAdditiveRuns, "RLAdditive", u.additiveRuns);
    out += "<TD>" + (image->filePath.empty() ? std::string("&nbsp;") : image->filePath) + "</TD>\n";
    out += "</TR>\n";

    // The copy holds the 32-bit pixels whichever form the image keeps them in.
    MemoryImage copy(*image);
    uint32_t* pixels = copy.GetBits();
    // An image without pixels still gets a thumbnail file, a blank one; only its PNG is skipped.
    std::vector<uint32_t> thumb = MakeThumbnail(pixels, copy.width, copy.height);
    (void)ImageLib::WriteJPEGImage(
        folder + "/" + thumbName, LentPixels(thumb.data(), kThumbnailSize, kThumbnailSize), 80);
    if (pixels != nullptr)
      (void)ImageLib::WritePNGImage(folder + "/" + imageName,
                                    LentPixels(pixels, copy.width, copy.height));
  }

  out += "<TR>\n<TD>Totals</TD>\n";
  out += TotalCell(totals.Total()) + TotalCell(totals.bits) + TotalCell(totals.palette) +
         TotalCell(totals.surface) + TotalCell(totals.texture);
  // Fills the four flag columns, which have nothing to add up.
  for (int i = 0; i < 4; ++i) out += "<TD>&nbsp;</TD>\n";
  out +=
      TotalCell(totals.nativeAlpha) + TotalCell(totals.alphaRuns) + TotalCell(totals.additiveRuns);
  out += "<TD>&nbsp;</TD>\n</TR>\n";
  out += "</TABLE></CENTER></BODY></HTML>\n";
  (void)std::fwrite(out.data(), 1, out.size(), html);
  std::fclose(html);
}

}  // namespace Quib
