#pragma once
#include <memory>
#include <string>

namespace Quib {
class Image;
}

namespace orvan::tandel::a3d {

using ImagePtr = std::shared_ptr<Quib::Image>;

// Where animation textures come from: the screen layer's skin resolves a path
// without extension to an image file and loads it. The skin registers itself
// here; until it does, images are found through the pak file interface.
class ImageSource {
 public:
  virtual ~ImageSource() = default;
  // The image for a path without extension, empty when none is found. With
  // `no_cache` the source keeps no copy of it.
  virtual ImagePtr image_file(const std::string& path, bool no_cache) = 0;
};

// Tries the path with each image extension the framework reads (".png"),
// then as given, through the pak file interface (an open archive, else the
// disk).
class PakImageSource : public ImageSource {
 public:
  ImagePtr image_file(const std::string& path, bool no_cache) override;
};

// The source in force: the registered one, else a PakImageSource.
ImageSource& image_source();
// Registers a source (null: back to the pak resolver); answers the previous.
ImageSource* set_image_source(ImageSource* source);

// The texture look-up of the animation files: the name loses its extension
// (from a last dot that is not its first character), is appended to the
// texture directory and asked of the source without caching. A missing file
// shows the box "File :<directory><name> not found!" captioned "Error".
ImagePtr find_texture(ImageSource& source, const std::string& name, const std::string& directory);

// The path find_texture asks for.
std::string texture_path(const std::string& name, const std::string& directory);

}  // namespace orvan::tandel::a3d
