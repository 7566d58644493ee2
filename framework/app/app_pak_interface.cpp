#include "framework/app/app_pak_interface.h"

namespace Quib {
namespace {
// Built during static start-up: the first interface made publishes itself.
PakInterface gAppPakInterface;
}  // namespace

PakInterface& AppPakInterface() { return gAppPakInterface; }

}  // namespace Quib
