/*
 * Builds the whole room in the constructor: each medal passed in gets a picture, a tooltip, a
 * holder and a particle layer, kept together in one entry that shares the medal with the caller.
 * After that, update() runs the countdown that ends the sparkles. The back button, Escape and
 * Enter all leave by popping the screen.
 */
#include "game/screens/trophy_room_screen.h"

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/app/resource_manager.h"
#include "game/economy/medal.h"
#include "game/economy/medal_static_image.h"
#include "game/screens/fader_push_screen_effect.h"
#include "libs/properties/tandel_property_holder.h"
#include "tandel/controls/control_property_holder.h"
#include "tandel/controls/tooltip.h"
#include "tandel/skin/skin.h"
#include "tandel/widgets/static_particles.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora {
namespace {

constexpr const char* trophy_room_root_path = "root/trophy_room_screen";

}  // namespace

// Defined here, where StaticParticles is a complete type: the header just forward-declares it, and
// the entry's unique_ptr needs the full type to delete it.
TrophyRoomScreen::MedalData::MedalData() = default;
TrophyRoomScreen::MedalData::~MedalData() = default;

TrophyRoomScreen::TrophyRoomScreen(App& app, const Medals& medals)
    : tandel::BasicScreen(app.farm_screen_system(), trophy_room_root_path),
      app_(app),
      step_(static_cast<float>(app.update_step_ms()) / 1000.0f) {
  const std::string root = trophy_room_root_path;
  tandel::Skin& skin = *tandel::Skin::instance();
  back_ = std::make_unique<tandel::StringButton>(control(), root + "/back",
                                                 "root/button_styles/normal", nullptr);
  back_->set_text(skin.text("root/button/back/@label"));
  back_->set_action([this] { screen_system().pop_screen(); });
  properties_ = std::make_unique<tandel::TandelPropertyHolder>(root, true);
  fade_ = std::make_unique<FaderPushScreenEffect>(*this, app, 0.25f);
  (void)properties_->value(
      "background", "",
      properties::make_property_value_updater<std::string>([this](std::string id) {
        // A null result leaves the screen's dimensions alone, and draw_overlay() then draws
        // nothing.
        background_ = ResourceManager::instance().get_image("common", id);
        if (background_ != nullptr)
          control().set_dimensions({background_->GetWidth(), background_->GetHeight()});
      }));

  const bool three_d = app.Is3DMode();
  for (const std::shared_ptr<Medal>& medal : medals) {
    // Null entries are skipped, so medals() can be shorter than the list passed in.
    if (!medal) continue;
    auto data = std::make_shared<MedalData>();
    data->medal = medal;
    data->picture = std::make_shared<MedalStaticImage>();
    data->particles = std::make_unique<tandel::StaticParticles>();
    // One key serves the text and both pictures: a medal "harvest" at level 2 gives "harvest_2".
    // The holder's path below uses the name alone, so it is the same at each level.
    const std::string key = medal->name() + "_" + std::to_string(medal->level());
    auto tooltip = tandel::make_text_tooltip("root/tooltip", std::wstring());
    tooltip->set_offset({0, 5});
    tooltip->set_text(skin.text("root/medals/@" + key));
    data->picture->set_tooltip(tooltip);
    Quib::MemoryImage* picture =
        ResourceManager::instance().get_image("common", "data/trophy_room/sized/" + key);
    data->picture->set_image(picture);
    data->picture->set_hit_mask(picture);
    data->holder = std::make_shared<tandel::PropertyControlHolder>(
        *data->picture, root + "/medals/" + medal->name(), true);
    if (picture != nullptr) {
      data->holder->set_dimensions({picture->GetWidth(), picture->GetHeight()});
      if (medal->is_new()) data->particles->set_dimensions({size().x(), size().y()});
    }
    if (three_d) {
      // Read after the holder has been given the picture's size, as the emitter goes to the
      // centre: a 60 by 80 picture at (100, 50) puts it at (130, 90).
      const math::Point2<int> at = data->picture->absolute_position();
      const math::Dimensions2<int> d = data->picture->dimensions();
      (void)data->particles->add_emitter("root/particles/trophy-room",
                                         math::Point2<int>(at.x() + d.width() / 2,
                                                           at.y() + d.height() / 2));
    }
    data->particles->set_self_timed(true);
    data->picture->set_hover_image(ResourceManager::instance().get_image(
        "common", "data/trophy_room/sized/" + key + "_overed"));
    control().add_child(*data->picture);
    // In 3-D mode each medal has an emitter, but the particles join the screen just for a new one.
    // The flag is cleared last because the steps above read it too.
    if (medal->is_new()) {
      if (three_d) control().add_child(*data->particles);
      medal->set_new(false);
    }
    medals_.push_back(std::move(data));
  }
}

TrophyRoomScreen::~TrophyRoomScreen() = default;

// step_ is one update in seconds, so at 33 ms the 5 seconds end on the 152nd update (151 steps
// make 4.983 s). The timer is then set to exactly 0 and later calls return at the first check, so
// the particles are killed once.
void TrophyRoomScreen::update() {
  tandel::BasicScreen::update();
  if (particle_timer_ <= 0.0f) return;
  particle_timer_ -= step_;
  if (particle_timer_ > 0.0f) return;
  particle_timer_ = 0.0f;
  if (!app_.Is3DMode()) return;
  for (const auto& data : medals_) data->particles->kill_all();
}

void TrophyRoomScreen::on_escape() { screen_system().pop_screen(); }
void TrophyRoomScreen::on_enter() { screen_system().pop_screen(); }

void TrophyRoomScreen::draw_overlay(Quib::Graphics& g) {
  if (background_ != nullptr) g.DrawImage(background_, 0, 0);
}

std::vector<Quib::Rect> TrophyRoomScreen::kept_areas() const {
  // "Trophy Room" is written over the top shelf, centred, with its room.
  return {Quib::Rect(280, 64, 240, 44)};
}

tandel::PushScreenEffect* TrophyRoomScreen::create_push_effect() { return fade_.get(); }

}  // namespace orvan::velmora
