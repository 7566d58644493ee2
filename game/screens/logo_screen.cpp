/*
 * Collects the logo pictures the skin names, skipping nodes without a path or a loadable image,
 * and hands over to the loading screen when the fader reports its end.
 */
#include "game/screens/logo_screen.h"

#include <memory>
#include <string>

#include "framework/ddimage/dd_image.h"
#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/app/static_objects.h"
#include "game/screens/deferred_release.h"
#include "game/screens/loading_screen.h"
#include "tandel/skin/skin.h"

namespace orvan::velmora {

LogoScreen::LogoScreen(App& app) : tandel::LogoFaderScreen(app.farm_screen_system()) {
  set_step(static_cast<float>(app.update_step_ms()) / 1000.0f);
  set_finished_callback([&app] {
    // The pop takes the top screen, so it must come before the loading screen is pushed.
    app.farm_screen_system().pop_screen();
    show_loading_screen(app);
  });
  tandel::Skin* skin = tandel::Skin::instance();
  if (skin == nullptr) return;
  for (const char* node :
       {"root/logo/publisher_large", "root/logo/publisher2_large", "root/logo/developer_large"}) {
    std::string file;
    if (!skin->try_string_value(node, "path", file) || file.empty()) continue;
    Quib::DDImage* image = app.LoadImageFile(skin->file_path(node), true);
    if (image == nullptr) continue;
    add_image(std::shared_ptr<Quib::MemoryImage>(image));
  }
}

LogoScreen::~LogoScreen() = default;

void LogoScreen::on_leave_top() {
  tandel::LogoFaderScreen::on_leave_top();
  // The holder may own this very object, so its release is put off until this method has returned.
  if (logo_screen_holder().get() == this) release_later(logo_screen_holder());
}

}  // namespace orvan::velmora
