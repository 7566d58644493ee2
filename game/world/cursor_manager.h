#pragma once
// The game's own mouse cursor: one picture per cursor kind with its hot-spot
// offset, drawn at the mouse on top of each frame while the player's option
// is on, and the framework's cursor id that matches each kind, so that the
// system cursor agrees while it is off.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "libs/core/point2.h"
#include "libs/core/vector2.h"

namespace Quib {
class Graphics;
class MemoryImage;
}  // namespace Quib

namespace orvan::tandel {
class TandelPropertyHolder;
}

namespace orvan::velmora {

using CursorKind = std::int32_t;

inline constexpr CursorKind cursor_none = 0;
inline constexpr CursorKind cursor_normal = 1;
inline constexpr CursorKind cursor_gather_product = 2;
inline constexpr CursorKind cursor_select = 3;
inline constexpr CursorKind cursor_select_helper = 4;
inline constexpr CursorKind cursor_pour = 5;
inline constexpr CursorKind cursor_attack = 6;
inline constexpr CursorKind cursor_buy = 7;
inline constexpr CursorKind cursor_sell = 8;
inline constexpr CursorKind cursor_talk = 9;
inline constexpr CursorKind cursor_helper_pour = 10;

// "normal", "gather_product" ... for kinds 1 to 10; empty for any other.
std::string cursor_kind_name(CursorKind kind);
// The framework's cursor id of a kind (0 arrow, 1 hand, 5, 10; 11 hidden).
int cursor_kind_framework_id(CursorKind kind);

class CursorManager {
 public:
  // What the manager takes from the application and the framework.
  struct Services {
    // The image cache: the picture of a path in a group, or null.
    std::function<Quib::MemoryImage*(const std::string& group, const std::string& path)> image;
    std::function<void(const std::string& group)> remove_group;
    std::function<int()> cursor_id;
    std::function<void(int id)> set_cursor_id;
  };

  struct CursorData {
    Quib::MemoryImage* image = nullptr;  // not owned; null when missing
    math::Vector2<int> offset{0, 0};     // added to the mouse position
    std::shared_ptr<tandel::TandelPropertyHolder> holder;
  };

  // Without services: the running framework's cursor ids and no pictures.
  CursorManager();
  explicit CursorManager(Services services);
  ~CursorManager();
  CursorManager(const CursorManager&) = delete;
  CursorManager& operator=(const CursorManager&) = delete;

  // On: every kind loaded and the normal one shown; off: every picture
  // forgotten and the group "cursor" dropped.
  void set_enabled(bool enabled);
  bool is_enabled() const { return enabled_; }

  void set_cursor(CursorKind kind);
  CursorKind cursor_kind() const { return kind_; }
  // The weapon's own picture shown for the attack kind; empty: "attack".
  void set_attack_cursor_name(const std::string& name);
  const std::string& attack_cursor_name() const { return weapon_cursor_; }

  void set_mouse_position(math::Point2<int> position) { mouse_ = position; }
  math::Point2<int> mouse_position() const { return mouse_; }

  // Takes the picture that matches the framework's id when a widget changed it.
  void follow_framework_cursor();
  // Follows the framework's id, then draws the current picture at the mouse.
  void draw(Quib::Graphics& graphics);

  const CursorData* current() const { return current_; }
  const CursorData* find(const std::string& name) const;
  int applied_cursor_id() const { return applied_id_; }

 private:
  void load_all_();
  CursorData* load_(const std::string& name);
  void take_current_();

  Services services_;
  bool enabled_ = false;
  math::Point2<int> mouse_{0, 0};
  int applied_id_ = 0;
  CursorKind kind_ = cursor_none;
  std::string weapon_cursor_;
  CursorData* current_ = nullptr;
  std::map<std::string, std::shared_ptr<CursorData>> cursors_;
};

}  // namespace orvan::velmora
