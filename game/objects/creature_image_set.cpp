/*
 * Supplies the image strips, file names and timing of one animation for each creature kind. The
 * first request for a kind builds its names, looks up five strips, mirrors three of them and ties
 * the frame grid to the property tree; later requests are answered from maps. All sets share one
 * lookup function, which has to be installed before images are first requested, because a strip
 * missing at that moment stays null for the kind.
 */
#include "game/objects/creature_image_set.h"

#include <cstdint>
#include <functional>
#include <utility>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/world/game_utilities.h"
#include "libs/properties/tandel_property_holder.h"

namespace orvan::velmora {

namespace {

// A local static is built on first use, so the lookup can be installed or read at any point of
// startup.
ImageLookup& installed_lookup() {
  static ImageLookup lookup;
  return lookup;
}

Quib::MemoryImage* lookup_image(const std::string& path) {
  const ImageLookup& lookup = installed_lookup();
  // An empty function would throw when called, so a missing lookup answers null instead.
  return lookup ? lookup(CreatureImages::image_group, path) : nullptr;
}

}  // namespace

void CreatureImages::set_image_lookup(ImageLookup lookup) {
  installed_lookup() = std::move(lookup);
}

const ImageLookup& CreatureImages::image_lookup() { return installed_lookup(); }

CreatureImages::CreatureImages(std::string animation) : animation_(std::move(animation)) {}

CreatureImages::~CreatureImages() = default;

const std::string& CreatureImages::file_name(const std::string& kind, const std::string& folder,
                                             int direction) {
  auto it = file_names_.find(kind);
  if (it == file_names_.end()) {
    // All eight names are built at once, before the direction is checked, so even a request with a
    // bad direction fixes the folder for this kind.
    std::vector<std::string> names;
    for (int code = 0; code < direction_count; ++code) {
      names.push_back("data/bugs/" + folder + "/" + animation_ + "/" + direction_name(code));
    }
    it = file_names_.emplace(kind, std::move(names)).first;
  }
  // The result is a reference, so the answer for a direction outside 0 to 7 needs a string that
  // outlives the call.
  static const std::string none;
  if (direction < 0 || direction >= direction_count) return none;
  return it->second[static_cast<std::size_t>(direction)];
}

const CreatureImages::Images& CreatureImages::images(const std::string& kind,
                                                     const std::string& folder) {
  auto found = images_.find(kind);
  if (found != images_.end()) return found->second;
  // References into a std::map survive later insertions, so callers can keep the returned set
  // while other kinds are loaded.
  Images& set = images_[kind];
  set.assign(direction_count, nullptr);
  for (int code : {direction_up, direction_right_up, direction_right, direction_right_down,
                   direction_down}) {
    // The set keeps a bare pointer, so looked-up images must live at least as long as this object.
    set[static_cast<std::size_t>(code)] = lookup_image(file_name(kind, folder, code));
  }
  const std::pair<int, int> mirrors[] = {{direction_left_up, direction_right_up},
                                         {direction_left, direction_right},
                                         {direction_left_down, direction_right_down}};
  // Each left-facing strip is made from its right-facing partner. A missing partner gives a null
  // entry and adds nothing to mirrored_.
  for (const auto& [left, right] : mirrors) {
    std::shared_ptr<Quib::MemoryImage> mirror =
        mirror_image(lookup_image(file_name(kind, folder, right)));
    set[static_cast<std::size_t>(left)] = mirror.get();
    // mirrored_ owns the new image, while the set holds only its address, which moving the shared
    // pointer does not change.
    if (mirror) mirrored_.push_back(std::move(mirror));
  }
  // Runs after the mirrors exist, so they get the grid from the properties as well; until here
  // they carry only what their source had when it was copied.
  for (int code = 0; code < direction_count; ++code) {
    Quib::MemoryImage* image = set[static_cast<std::size_t>(code)];
    auto holder = std::make_shared<tandel::TandelPropertyHolder>(animation_group(kind), true);
    // The strip layout follows live edits of the property tree.
    std::function<void(int)> rows = [image](int value) {
      if (image) image->numRows = value;
    };
    std::function<void(int)> cols = [image](int value) {
      if (image) image->numCols = value;
    };
    // The value read now is applied by the outer call, and the updater passed inside it applies
    // later edits. Without a property the grid is 1 x 1.
    rows(holder->value_int("anim_rows", 1, properties::make_property_value_updater<int>(rows)));
    cols(holder->value_int("anim_cols", 1, properties::make_property_value_updater<int>(cols)));
    // Keeps the holder beyond this iteration, so that its updaters stay in use.
    holders_.push_back(std::move(holder));
  }
  return set;
}

// For kind "ant" and animation "move" this gives "root/bugs/ant/anims/move".
std::string CreatureImages::animation_group(const std::string& kind) const {
  return "root/bugs/" + kind + "/anims/" + animation_;
}

const CreatureImages::Timing& CreatureImages::timing(const std::string& kind) {
  auto found = timings_.find(kind);
  if (found != timings_.end()) return found->second;
  // The new entry starts with the defaults of Timing, which are then passed as the fallback values
  // of the reads below.
  Timing& timing = timings_[kind];
  auto holder = std::make_shared<tandel::TandelPropertyHolder>(animation_group(kind), true);
  // The map's nodes stay put, and the holder dies with this set.
  timing.play_time = holder->value_float(
      "play_time", timing.play_time, properties::make_value_updater<float>(&timing.play_time));
  timing.loop =
      holder->value_bool("loop", timing.loop, properties::make_value_updater<bool>(&timing.loop));
  timing.additive = holder->value_bool("additive", timing.additive,
                                       properties::make_value_updater<bool>(&timing.additive));
  holders_.push_back(std::move(holder));
  return timing;
}

// Draws the source into a new image and flips the copy in place, so the source, which other users
// may share, is not changed.
std::shared_ptr<Quib::MemoryImage> mirror_image(Quib::MemoryImage* source) {
  if (!source) return nullptr;
  auto mirror = std::make_shared<Quib::MemoryImage>();
  const int width = source->GetWidth();
  const int height = source->GetHeight();
  mirror->Create(width, height);
  // The target must start transparent, or old content would show through the transparent parts of
  // the source.
  mirror->Clear();
  {
    Quib::Graphics graphics(mirror.get());
    graphics.DrawImage(source, 0, 0);
  }
  std::uint32_t* bits = mirror->GetBits();
  if (bits) {
    for (int y = 0; y < height; ++y) {
      // Rows follow each other without padding, so row y starts y * width pixels into the buffer.
      std::uint32_t* row = bits + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
      // Stops at the middle, as going on would swap the pixels back. With a width of 5, columns 0
      // and 4 and columns 1 and 3 change places and column 2 stays.
      for (int x = 0; x < width / 2; ++x) std::swap(row[x], row[width - 1 - x]);
    }
    mirror->MarkBitsChanged();
  }
  // The grid is unchanged by the flip, but the frames are not: with 4 columns, frame 0 lands in
  // column 3.
  mirror->numRows = source->numRows;
  mirror->numCols = source->numCols;
  return mirror;
}

}  // namespace orvan::velmora
