#pragma once
// The frame strips of one creature animation ("move", "eat", ...) for every
// kind that asked for it, in the eight walking directions. Five directions
// are files; the three facing left are the right-facing strips mirrored, so
// their files are never opened.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/world/aura.h"

namespace Quib {
class MemoryImage;
}

namespace orvan::tandel {
class TandelPropertyHolder;
}

namespace orvan::velmora {

class CreatureImages {
 public:
  static constexpr const char* image_group = "bugs";
  static constexpr int direction_count = 8;
  using Images = std::vector<Quib::MemoryImage*>;

  // The game's image cache, installed by the application; without one every
  // image is missing (null).
  static void set_image_lookup(ImageLookup lookup);
  static const ImageLookup& image_lookup();

  explicit CreatureImages(std::string animation);
  ~CreatureImages();
  CreatureImages(const CreatureImages&) = delete;
  CreatureImages& operator=(const CreatureImages&) = delete;

  const std::string& animation() const { return animation_; }
  // The eight images of the kind by direction code, loaded on the first
  // request; later requests answer the kept images whatever the folder.
  const Images& images(const std::string& kind, const std::string& folder);
  bool has(const std::string& kind) const { return images_.count(kind) != 0; }
  // How a kind plays this animation ("root/bugs/<kind>/anims/<animation>"),
  // read once per kind and kept current with the property tree, so every
  // creature of the kind sets up its spots without reading the tree again.
  struct Timing {
    float play_time = 1.0f;
    bool loop = true;
    bool additive = false;
  };
  const Timing& timing(const std::string& kind);

  // "data/bugs/<folder>/<animation>/<direction name>"; the kind's eight names
  // are fixed by its first request.
  const std::string& file_name(const std::string& kind, const std::string& folder, int direction);

 private:
  // The property group of this animation for a kind of creature.
  std::string animation_group(const std::string& kind) const;
  std::string animation_;
  std::map<std::string, Images> images_;
  std::vector<std::shared_ptr<Quib::MemoryImage>> mirrored_;
  std::map<std::string, std::vector<std::string>> file_names_;
  std::map<std::string, Timing> timings_;
  std::vector<std::shared_ptr<tandel::TandelPropertyHolder>> holders_;
};

// A new image, the source flipped left to right as a whole (a strip's frames
// also come out in reverse order), with the source's frame grid. Null for a
// null source.
std::shared_ptr<Quib::MemoryImage> mirror_image(Quib::MemoryImage* source);

}  // namespace orvan::velmora
