/*
 * Defines the global application pointer, which starts out as null.
 */
#include "framework/util/app_instance.h"

namespace Quib {

QuibAppBase* gQuibAppBase = nullptr;

}  // namespace Quib
