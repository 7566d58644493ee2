/*
 * Tracks the living host and finds the one a widget belongs to.
 */
#include "framework/widgets/widget_host.h"

#include "framework/widgets/widget_manager.h"

namespace Quib {

WidgetHost* gWidgetHost = nullptr;

WidgetHost::WidgetHost() { gWidgetHost = this; }

WidgetHost::~WidgetHost() {
  // A later host may have taken the pointer; that one stays.
  if (gWidgetHost == this) gWidgetHost = nullptr;
}

WidgetHost* HostOf(const WidgetContainer* widget) {
  if (widget != nullptr && widget->widgetManager != nullptr &&
      widget->widgetManager->app != nullptr)
    return widget->widgetManager->app;
  return gWidgetHost;
}

}  // namespace Quib
