/*
 * Keeps a picture and an offset per cursor name and draws the one that fits the current kind.
 * set_cursor() takes the picture and hands the matching id to the framework, remembering that id.
 * Each draw compares it with the framework's own, so a change made elsewhere can switch the
 * picture too. Pictures are held only while the manager is enabled, but kind and id are still set
 * while it is off.
 */
#include "game/world/cursor_manager.h"

#include "framework/app/quib_app_base.h"
#include "framework/util/app_instance.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "libs/properties/tandel_property_holder.h"

namespace orvan::velmora {

namespace {

constexpr const char* cursor_group = "cursor";
constexpr const char* cursor_folder = "data/cursors/";
constexpr const char* cursor_properties = "root/cursors/";
constexpr int hidden_cursor_id = 11;

struct KindRow {
  const char* name;
  int framework_id;
};

// Indexed by CursorKind, so the order must match the cursor constants of the header; row 0 is
// cursor_none.
constexpr KindRow kind_rows[] = {{"", hidden_cursor_id}, {"normal", 0}, {"gather_product", 1},
                                 {"select", 1},          {"select_helper", 1}, {"pour", 10},
                                 {"attack", 5},          {"buy", 1},    {"sell", 1},
                                 {"talk", 1},            {"helper_pour", 1}};
constexpr CursorKind kind_count = static_cast<CursorKind>(std::size(kind_rows));

bool known(CursorKind kind) { return kind >= 0 && kind < kind_count; }

// The application pointer is tested at each call, not once here, so without an application the id
// reads 0 and setting it does nothing.
CursorManager::Services framework_services() {
  CursorManager::Services services;
  services.cursor_id = [] {
    return Quib::gQuibAppBase != nullptr ? Quib::gQuibAppBase->GetCursorId() : 0;
  };
  services.set_cursor_id = [](int id) {
    if (Quib::gQuibAppBase != nullptr) Quib::gQuibAppBase->SetCursorId(id);
  };
  return services;
}

}  // namespace

std::string cursor_kind_name(CursorKind kind) { return known(kind) ? kind_rows[kind].name : ""; }

int cursor_kind_framework_id(CursorKind kind) {
  return known(kind) ? kind_rows[kind].framework_id : hidden_cursor_id;
}

CursorManager::CursorManager() : CursorManager(framework_services()) {}

CursorManager::CursorManager(Services services) : services_(std::move(services)) {
  // Only the id functions get a fallback, because they are called without a test; image and
  // remove_group may stay empty and are tested before use.
  const Services fallback = framework_services();
  if (!services_.cursor_id) services_.cursor_id = fallback.cursor_id;
  if (!services_.set_cursor_id) services_.set_cursor_id = fallback.set_cursor_id;
  applied_id_ = services_.cursor_id();
}

CursorManager::~CursorManager() = default;

void CursorManager::set_enabled(bool enabled) {
  enabled_ = enabled;
  if (enabled) {
    load_all_();
    return;
  }
  // The entries hold borrowed images and current_ points into the map, so both are dropped before
  // the group is removed.
  cursors_.clear();
  current_ = nullptr;
  if (services_.remove_group) services_.remove_group(cursor_group);
}

void CursorManager::load_all_() {
  cursors_.clear();
  // Also makes set_cursor() below take the new picture when the kind was already normal.
  current_ = nullptr;
  for (CursorKind kind = 1; kind < kind_count; ++kind) load_(kind_rows[kind].name);
  set_cursor(cursor_normal);
}

CursorManager::CursorData* CursorManager::load_(const std::string& name) {
  auto data = std::make_shared<CursorData>();
  cursors_[name] = data;
  if (services_.image) data->image = services_.image(cursor_group, cursor_folder + name);
  data->holder = std::make_shared<tandel::TandelPropertyHolder>(cursor_properties + name, true);
  // The updater keeps a pointer to this offset. The entry is a heap object of its own, so the
  // address holds while the map grows.
  data->offset = data->holder->value_offset(
      "offset", {0, 0}, properties::make_value_updater<math::Vector2<int>>(&data->offset));
  return data.get();
}

void CursorManager::take_current_() {
  current_ = nullptr;
  // Switched off, no picture is loaded: the group was just dropped.
  if (!enabled_) return;
  std::string name = cursor_kind_name(kind_);
  if (kind_ == cursor_attack && !weapon_cursor_.empty()) name = weapon_cursor_;
  auto found = cursors_.find(name);
  // A weapon name outside the kind table is loaded on its first use and found in the map
  // afterwards.
  current_ = found != cursors_.end() ? found->second.get() : load_(name);
}

void CursorManager::set_cursor(CursorKind kind) {
  const int id = cursor_kind_framework_id(kind);
  // Asked again after every move: the same kind shown changes nothing.
  if (kind == kind_ && (current_ != nullptr || !enabled_) && services_.cursor_id() == id) return;
  if (kind != kind_ || current_ == nullptr) {
    kind_ = kind;
    take_current_();
  }
  // Remembered so that follow_framework_cursor() does not take the manager's own change for one
  // made by a widget.
  applied_id_ = id;
  services_.set_cursor_id(applied_id_);
}

void CursorManager::set_attack_cursor_name(const std::string& name) {
  if (name == weapon_cursor_) return;
  weapon_cursor_ = name;
  // A weapon changed while the attack cursor shows shows the new one.
  if (kind_ == cursor_attack) take_current_();
}

const CursorManager::CursorData* CursorManager::find(const std::string& name) const {
  auto found = cursors_.find(name);
  return found != cursors_.end() ? found->second.get() : nullptr;
}

void CursorManager::follow_framework_cursor() {
  if (!enabled_) return;
  const int id = services_.cursor_id();
  // Several kinds share id 1, so the id alone does not tell the kind. Without this test a talk or
  // buy cursor would turn into the select one at the next draw.
  if (id == applied_id_) return;
  if (id == 1) {
    set_cursor(cursor_select);
  } else if (id == 0) {
    set_cursor(cursor_normal);
  }
}

void CursorManager::draw(Quib::Graphics& graphics) {
  if (!enabled_) return;
  follow_framework_cursor();
  if (current_ == nullptr || current_->image == nullptr) return;
  graphics.DrawImage(current_->image, mouse_.x() + current_->offset.x(),
                     mouse_.y() + current_->offset.y());
}

}  // namespace orvan::velmora
