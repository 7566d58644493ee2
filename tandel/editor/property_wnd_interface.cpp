/*
 * Keeps the one installed module in a function-local static, empty until the first install, and
 * hands out shared copies that outlive its replacement or removal.
 */
#include "tandel/editor/property_wnd_interface.h"

namespace orvan::prop_wnd {

namespace {
std::shared_ptr<PropertyWndModule>& installed_module() {
  static std::shared_ptr<PropertyWndModule> module;
  return module;
}
}  // namespace

void install_property_wnd_module(std::shared_ptr<PropertyWndModule> module) {
  installed_module() = std::move(module);
}

std::shared_ptr<PropertyWndModule> load_property_wnd_module() { return installed_module(); }

}  // namespace orvan::prop_wnd
