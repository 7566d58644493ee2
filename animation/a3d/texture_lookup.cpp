/*
 * Finds the image for a texture name through a source that can be swapped for the whole process.
 * The name becomes a path without extension and the given source turns that path into an image. A
 * failure shows a message box and still comes back as null, so callers must check the result.
 */
#include "animation/a3d/texture_lookup.h"

#include <cstdint>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "framework/imagelib_png/png_image.h"
#include "framework/util/pak_interface.h"
#include "platform/message_box.h"

namespace orvan::tandel::a3d {
namespace {

// Not owned: a source must stay alive for as long as it is registered.
ImageSource* registered = nullptr;

ImagePtr load_png(const std::string& file) {
  if (!Quib::PakFileExists(file.c_str())) return nullptr;
  std::vector<std::uint32_t> pixels;
  int width = 0;
  int height = 0;
  if (!Quib::ReadPngFile(file, pixels, width, height)) return nullptr;
  auto image = std::make_shared<Quib::MemoryImage>(nullptr);
  image->SetBits(pixels.data(), width, height, true);
  return image;
}

}  // namespace

ImagePtr PakImageSource::image_file(const std::string& path, bool) {
  if (path.empty()) return nullptr;
  // For "bg/sky" this tries "bg/sky.png" first; a file that exists but can't be decoded also leads
  // on to the bare path.
  if (ImagePtr image = load_png(path + ".png")) return image;
  return load_png(path);
}

ImageSource& image_source() {
  static PakImageSource fallback;
  return registered ? *registered : fallback;
}

ImageSource* set_image_source(ImageSource* source) {
  ImageSource* previous = registered;
  registered = source;
  return previous;
}

std::string texture_path(const std::string& name, const std::string& directory) {
  std::string cut = name;
  const std::size_t dot = cut.rfind('.');
  // "sky.png" becomes "sky" and "a.b.png" becomes "a.b", while ".png" stays whole.
  if (dot != std::string::npos && dot > 0) cut.erase(dot);
  // No separator is added, so the directory must bring its own.
  return directory + cut;
}

ImagePtr find_texture(ImageSource& source, const std::string& name, const std::string& directory) {
  const std::string path = texture_path(name, directory);
  ImagePtr image = source.image_file(path, true);
  if (!image) {
    platform::MessageBoxRequest box;
    box.text = "File :" + path + " not found!";
    box.caption = "Error";
    box.buttons = platform::MessageBoxButtons::Ok;
    platform::ShowMessageBox(box);
  }
  return image;
}

}  // namespace orvan::tandel::a3d
