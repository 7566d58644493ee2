#pragma once
// Textures, an image source that records what it is asked, and a counter of
// message boxes, shared by the animation file tests.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "animation/a3d/texture_lookup.h"
#include "framework/graphics/memory_image.h"
#include "framework/util/pak_interface.h"
#include "platform/message_box.h"

namespace orvan::tandel::a3d::test {

inline std::shared_ptr<Quib::MemoryImage> solid_texture(std::uint32_t argb, int size = 4) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size * size), argb);
  auto image = std::make_shared<Quib::MemoryImage>(nullptr);
  image->SetBits(pixels.data(), size, size, true);
  return image;
}

// Serves the images it holds by path; records every path asked.
class MapImageSource : public ImageSource {
 public:
  ImagePtr image_file(const std::string& path, bool no_cache) override {
    asked.push_back(path);
    no_cache_every_time = no_cache_every_time && no_cache;
    auto found = images.find(path);
    return found == images.end() ? nullptr : found->second;
  }
  std::map<std::string, ImagePtr> images;
  std::vector<std::string> asked;
  bool no_cache_every_time = true;
};

// Answers every message box with OK and keeps its request.
class MessageBoxLog {
 public:
  MessageBoxLog() {
    previous_ =
        platform::SetMessageBoxResponder([this](const platform::MessageBoxRequest& request) {
          boxes.push_back(request);
          return static_cast<int>(platform::IdOk);
        });
  }
  ~MessageBoxLog() { platform::SetMessageBoxResponder(previous_); }
  std::vector<platform::MessageBoxRequest> boxes;

 private:
  platform::MessageBoxResponder previous_;
};

// Mounts an archive on the published file interface (the application's, when
// one is linked in), or on one of its own that `own` keeps while no other is.
inline bool mount_pak(const std::string& archive, std::unique_ptr<Quib::PakInterface>& own) {
  auto* published = dynamic_cast<Quib::PakInterface*>(Quib::GetPakInterface());
  if (!published) {
    own = std::make_unique<Quib::PakInterface>();
    published = own.get();
  }
  return published->MountPak(archive);
}

}  // namespace orvan::tandel::a3d::test
