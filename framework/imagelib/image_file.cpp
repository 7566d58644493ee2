/*
 * Loads a picture through the reader that fits its extension and merges a separate alpha image
 * into it. LoadImageFile walks kReaders until one of them decodes, then calls itself for the alpha
 * names with the search turned off, so the recursion is one level deep. A file that exists but
 * does not decode is told only after the loop, because a later reader may still succeed.
 */
#include "framework/imagelib/image_file.h"

#include <strings.h>
#include <memory>
#include <string>

#include "framework/util/damaged_data_file.h"
#include "framework/util/pak_interface.h"

namespace Quib::ImageLib {

uint32_t AlphaComposeColor = 0xFFFFFF;
bool AutoFindAlphaImage = true;
bool IgnoreJ2KAlpha = true;
bool J2KEntryPointsPending = true;

namespace {

using Reader = Image* (*)(const std::string&);

struct ReaderEntry {
  const char* suffix;
  Reader reader;
};

const ReaderEntry kReaders[] = {
    {".tga", LoadTGAImage}, {".jpg", LoadJPEGImage}, {".gif", LoadGIFImage},
    {".png", LoadPNGImage}, {".j2k", LoadJ2KImage},  {".jp2", LoadJ2KImage},
};

}  // namespace

Image* LoadImageFile(const std::string& fileName, bool lookForAlphaImage) {
  const size_t slash = fileName.find_last_of("\\/");
  const size_t dot = fileName.rfind('.');
  // A dot in a folder name starts no extension, so "data.old/picture" has none.
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string base = hasExtension ? fileName.substr(0, dot) : fileName;
  const std::string extension = hasExtension ? fileName.substr(dot) : std::string();

  std::unique_ptr<Image> image;
  std::string undecoded;  // the first file that is there but did not decode
  for (const ReaderEntry& entry : kReaders) {
    if (image) break;
    if (!extension.empty() && strcasecmp(extension.c_str(), entry.suffix) != 0) continue;
    // The suffix comes from the table, so "pic.PNG" opens "pic.png".
    const std::string name = base + entry.suffix;
    image.reset(entry.reader(name));
    if (!image && undecoded.empty() && PakFileExists(name.c_str())) undecoded = name;
  }
  // A picture that is there but that no reader takes is damaged, not missing.
  if (!image && !undecoded.empty()) TellDamagedDataFile(undecoded, "picture");

  std::unique_ptr<Image> alpha;
  if (AutoFindAlphaImage && lookForAlphaImage) {
    const size_t split = slash == std::string::npos ? 0 : slash + 1;
    // The underscore goes behind the last slash: "sub/deep.png" looks for "sub/_deep.png".
    alpha.reset(LoadImageFile(fileName.substr(0, split) + "_" + fileName.substr(split), false));
    if (!alpha) alpha.reset(LoadImageFile(base + "_", false));
  }
  if (!alpha) return image.release();
  if (image) {
    // The low byte of an alpha pixel becomes the alpha: 0x77 turns 0xFF102030 into 0x77102030. An
    // alpha image of another size is ignored.
    if (image->width == alpha->width && image->height == alpha->height) {
      const size_t count = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
      for (size_t i = 0; i < count; ++i)
        image->bits[i] = (image->bits[i] & 0xFFFFFFu) | (alpha->bits[i] & 0xFFu) << 24;
    }
    return image.release();
  }
  const size_t count = static_cast<size_t>(alpha->width) * static_cast<size_t>(alpha->height);
  for (size_t i = 0; i < count; ++i)
    alpha->bits[i] = (alpha->bits[i] & 0xFFu) << 24 | AlphaComposeColor;
  return alpha.release();
}

}  // namespace Quib::ImageLib
