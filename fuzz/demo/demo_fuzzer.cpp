// Reads arbitrary bytes as a demo file and plays it to its end: every event,
// and every data operation that asks the demo for its recorded answer. Reads
// past the end of the events give 0 bits, so the run is bounded by steps.
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/app/quib_app_base.h"
#include "framework/util/buffer.h"
#include "platform/headless/headless_window_backend.h"

namespace {

// The operations that consume a pending data event.
void ConsumeDataEvent(Quib::QuibAppBase& app) {
  switch (app.demoCommand) {
    case 11: {
      uint8_t bytes[16];
      uint32_t size = sizeof(bytes);
      uint32_t type = 0;
      (void)app.RegistryRead("Value", &type, bytes, &size);
      break;
    }
    case 12:
      (void)app.RegistryWriteInteger("Value", 1);
      break;
    case 15: {
      Quib::Buffer buffer;
      (void)app.ReadBufferFromFile("file.bin", buffer, false);
      break;
    }
    case 17: {
      uint32_t id = 0;
      int code = 0;
      std::string text;
      app.DemoSyncTransferResult(id, code, text);
      break;
    }
    case 18: {
      std::string text;
      app.DemoSyncString(text);
      break;
    }
    default:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::headless::ScopedHeadlessWindows* windows =
      new platform::headless::ScopedHeadlessWindows();
  (void)windows;
  Quib::QuibAppBase app;
  app.productVersion = "1.0";
  app.registryKey = "Fuzz";
  std::string error;
  if (!app.ReadDemoBytes(data, size, error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  app.playing = true;
  for (int step = 0; step < 4096 && !app.IsShutDown(); ++step) {
    app.PlayDemoInput();
    if (app.DemoStreamEnded()) break;
    if (app.ReadDemoTimeStamp() && !app.demoEventShort) ConsumeDataEvent(app);
    app.UpdateGate();
  }
  return 0;
}
