#include "framework/widgets/widget_host.h"

namespace Quib {

WidgetHost* gWidgetHost = nullptr;

WidgetHost::WidgetHost() { gWidgetHost = this; }

WidgetHost::~WidgetHost() {
  if (gWidgetHost == this) gWidgetHost = nullptr;
}

}  // namespace Quib
