#include "framework/app/app_transfer_demo.h"

#include "framework/app/quib_app_base.h"
#include "framework/util/app_instance.h"

namespace Quib {
namespace {

// The demo record of a transfer's state change.
constexpr int kTransferRecord = 17;

}  // namespace

bool AppTransferDemo::IsPlaying() {
  QuibAppBase* app = gQuibAppBase;
  return app != nullptr && app->playing;
}

bool AppTransferDemo::RecordState(int32_t id, int state, const std::string& content) {
  QuibAppBase* app = gQuibAppBase;
  if (app == nullptr || app->playing || !app->recording) return false;
  uint32_t recordedId = static_cast<uint32_t>(id);
  std::string text = content;
  app->DemoSyncTransferResult(recordedId, state, text);
  return true;
}

bool AppTransferDemo::ReplayState(int32_t id, int& state, std::string& content) {
  QuibAppBase* app = gQuibAppBase;
  if (app == nullptr || !app->playing || app->closedByWindowMessage) return false;
  if (!app->ReadDemoTimeStamp()) return false;
  if (app->demoEventShort || app->demoCommand != kTransferRecord) return false;
  // Peek at the id on a copy, so a record of another transfer stays unread.
  Buffer peek = app->demoBuffer;
  if (static_cast<int32_t>(peek.ReadBits(32, false)) != id) return false;
  uint32_t recordedId = 0;
  app->DemoSyncTransferResult(recordedId, state, content);
  return true;
}

}  // namespace Quib
