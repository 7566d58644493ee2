/*
 * Builds one page from controls and texts that the skin holds under the screen's own path, and
 * sizes the page to its background picture. Button, Escape and Enter take the same way out, a
 * single pop of the screen system, so the page keeps no state about closing.
 */
#include "game/screens/comics_screen.h"

#include "framework/graphics/image.h"
#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/screens/fader_push_screen_effect.h"
#include "game/world/game_session.h"
#include "tandel/controls/screen_control.h"
#include "tandel/controls/static_text.h"
#include "tandel/skin/skin.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora {

ComicsScreen::ComicsScreen(GameSession& session, const std::string& name)
    : ComicsScreen(*session.app(), name) {}

ComicsScreen::ComicsScreen(App& app, const std::string& name)
    : tandel::BasicScreen(app.farm_screen_system(), "root/" + name), name_(name) {
  tandel::Skin& skin = *tandel::Skin::instance();
  continue_ = std::make_unique<tandel::StringButton>(control(), path() + "/ok",
                                                     "root/button_styles/normal", nullptr);
  description_ = std::make_unique<tandel::StaticText>(control(), control().path() + "/description");
  // Owned here and lent as a raw pointer by create_push_effect(), so the effect lives as long as
  // the page.
  fade_ = std::make_unique<FaderPushScreenEffect>(*this, app, 0.25f);
  description_->set_text(skin.text(path() + "/@description"));
  continue_->set_text(skin.text("root/button/continue_game/@label"));
  continue_->set_action([this] { screen_system().pop_screen(); });
  // Without a background picture the dimensions stay as they were; a picture of 800 by 600 makes
  // the page 800 by 600.
  if (auto* root = dynamic_cast<tandel::ScreenControl*>(&control()))
    if (Quib::Image* background = root->background_image())
      control().set_dimensions({background->GetWidth(), background->GetHeight()});
}

ComicsScreen::~ComicsScreen() = default;

void ComicsScreen::on_escape() { screen_system().pop_screen(); }
void ComicsScreen::on_enter() { screen_system().pop_screen(); }

tandel::PushScreenEffect* ComicsScreen::create_push_effect() { return fade_.get(); }

}  // namespace orvan::velmora
