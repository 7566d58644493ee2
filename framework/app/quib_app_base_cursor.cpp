// The mouse cursor of the application base: the cursor thread that keeps the
// display's cursor moving between frames, and the choice between a system
// cursor and an image drawn by the display.
#include <chrono>
#include <mutex>
#include <thread>

#include "framework/app/quib_app_base.h"
#include "framework/ddimage/dd_interface.h"
#include "framework/graphics/scoped_crit_lock.h"
#include "platform/crash_handler.h"
#include "platform/window_service.h"

namespace Quib {

namespace {

// The system cursor of each cursor id; 11 and 12 show none.
platform::SystemCursor CursorOfId(int id) {
  using platform::SystemCursor;
  static constexpr SystemCursor kById[] = {
      SystemCursor::Arrow,    SystemCursor::Hand,    SystemCursor::Dragging, SystemCursor::IBeam,
      SystemCursor::No,       SystemCursor::SizeAll, SystemCursor::SizeNESW, SystemCursor::SizeNS,
      SystemCursor::SizeNWSE, SystemCursor::SizeWE,  SystemCursor::Wait,     SystemCursor::None,
      SystemCursor::None,
  };
  return id >= 0 && id < 13 ? kById[id] : SystemCursor::Arrow;
}

}  // namespace

void QuibAppBase::SetCursorId(int id) {
  cursorId = id;
  UpdateCursor();
}

void QuibAppBase::EnableCustomCursors(bool enabled) {
  customCursorsEnabled = enabled;
  UpdateCursor();
}

void QuibAppBase::SetImageCursor(int id, MemoryImage* image) {
  if (id < 0 || id >= 13) return;
  imageCursors[id] = image;
  UpdateCursor();
}

void QuibAppBase::SetOverrideCursor(std::optional<platform::SystemCursor> cursor) {
  overrideCursor = cursor;
  UpdateCursor();
}

void QuibAppBase::UpdateCursor() {
  if (ddInterface == nullptr) return;
  platform::WindowService& windows = platform::Windows();
  MemoryImage* image = cursorId >= 0 && cursorId < 13 ? imageCursors[cursorId] : nullptr;
  bool changed;
  bool shown;
  if (windowHidden || !mouseInWindow) {
    windows.SetCursor(platform::SystemCursor::Arrow);
    changed = ddInterface->SetCursorImage(nullptr);
    shown = true;
  } else if (image != nullptr && (playing || customCursorsEnabled || cursorId == 12)) {
    changed = ddInterface->SetCursorImage(image);
    if (playing) {
      // The real mouse is shown as forbidden over the drawing area.
      int x = 0;
      int y = 0;
      const bool inside =
          windows.MousePosition(mainWindow, x, y) && x >= 0 && y >= 0 && x < width && y < height;
      windows.SetCursor(inside ? platform::SystemCursor::No : platform::SystemCursor::Arrow);
    } else {
      windows.SetCursor(platform::SystemCursor::None);
    }
    shown = false;
  } else {
    windows.SetCursor(overrideCursor ? *overrideCursor : CursorOfId(cursorId));
    changed = ddInterface->SetCursorImage(nullptr);
    shown = true;
  }
  if (changed) forceRedraw = true;
  systemCursorShown = shown;
}

void QuibAppBase::StartCursorThread() {
  if (cursorThreadRunning || cursorThread.joinable()) return;
  // The design raises both threads above normal; an ordinary Linux process
  // may not, and the 10 ms period keeps the cursor smooth without it.
  cursorThreadRunning = true;
  cursorThread = platform::StartThread([this] { CursorThreadProc(); });
}

void QuibAppBase::CursorThreadProc() {
  int lastX = 0;
  int lastY = 0;
  while (!shutDown) {
    int x = 0;
    int y = 0;
    bool known;
    if (playing) {
      x = demoMouseX;
      y = demoMouseY;
      known = true;
    } else {
      known = platform::Windows().MousePosition(cursorWindow, x, y);
    }
    DDInterface* display = ddInterface;
    if (known && display != nullptr) {
      uint32_t period;
      {
        ScopedCritLock lock(display->critSect);
        if (drawCount > 0) {
          lastX = display->drawnCursorX;
          lastY = display->drawnCursorY;
        }
        period = display->framePeriod;
      }
      if (x != lastX || y != lastY) {
        // Before the next frame is due (a large unsigned difference) the
        // cursor moves at once; near it, the frame draws it.
        if (TimeGetTime() - nextDrawTime > period + 5) {
          display->MoveCursor(x, y);
          lastX = x;
          lastY = y;
        } else {
          display->SetRequestedCursor(x, y);
        }
      }
    }
    // Real time: the thread only paces the cursor, never the program's clock.
    // It looks again every 10 ms while a move waits (one left to the frame)
    // or a demo plays; otherwise nothing can change until the pointer moves,
    // and an idle program should not wake for it: the move wakes it, as the
    // shut-down does. The second is a net for a move it was not told of.
    const bool moveWaits = known && display != nullptr && (x != lastX || y != lastY);
    std::unique_lock<std::mutex> lock(cursorWakeMutex);
    if (moveWaits || playing)
      cursorWake.wait_for(lock, std::chrono::milliseconds(10), [this] { return shutDown.load(); });
    else
      cursorWake.wait_for(lock, std::chrono::seconds(1),
                          [this] { return shutDown.load() || cursorMoved; });
    cursorMoved = false;
  }
  cursorThreadRunning = false;
}

void QuibAppBase::WakeCursorThread() {
  {
    std::lock_guard<std::mutex> lock(cursorWakeMutex);
    cursorMoved = true;
  }
  cursorWake.notify_all();
}

void QuibAppBase::StopCursorThread() {
  shutDown = true;
  {
    // Taken once after the flag is set: the thread either sees the flag
    // before it waits or is waiting and gets the notice.
    std::lock_guard<std::mutex> lock(cursorWakeMutex);
  }
  cursorWake.notify_all();
  if (cursorThread.joinable()) cursorThread.join();
}

}  // namespace Quib
