/*
 * Exercises the process-wide window service through a back end that needs no display. A typical
 * test installs the back end, creates a window, injects input, then takes the resulting messages
 * off the queue and compares their order and packed parameters. Injected events become messages
 * when the service polls during PeekMessage, so nothing can be checked before a pump. The service,
 * the virtual clock and the warning sink are shared by the whole process, so a test that replaces
 * one must put the old one back before its local objects go away.
 */
#include "platform/headless/headless_window_backend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/virtual_keys.h"
#include "platform/warning.h"

namespace platform {
namespace {

using headless::ScopedHeadlessWindows;

// The part of a message the tests compare. The window handle is left out, so a test that cares
// about the receiver filters in Pump or looks at the WindowMessage itself.
struct Seen {
  uint32_t message;
  WParam wparam;
  LParam lparam;
  bool operator==(const Seen&) const = default;
};

// Pumps every waiting message into a list.
std::vector<Seen> Pump(WindowHandle only = 0) {
  std::vector<Seen> seen;
  WindowMessage m;
  // Messages for other windows are taken off the queue too and dropped when a filter is set.
  // Nothing is dispatched, so window procedures do not see these messages and default handling,
  // such as closing, does not run.
  while (Windows().PeekMessage(m))
    if (only == 0 || m.window == only) seen.push_back({m.message, m.wparam, m.lparam});
  return seen;
}

// The origin (100, 50) differs from zero so that client and desktop coordinates can be told apart,
// and the size 640 by 480 comes back in the minimise test. There is no window procedure.
WindowHandle MakeWindow(bool doubleClicks = true) {
  WindowSpec spec;
  spec.title = L"main";
  spec.rect = {100, 50, 640, 480};
  spec.visible = true;
  spec.doubleClicks = doubleClicks;
  return Windows().CreateWindow(spec, nullptr);
}

TEST(WindowService, ButtonAtANewPlaceComesAfterAMoveThere) {
  ScopedHeadlessWindows headless;
  const WindowHandle w = MakeWindow();
  headless->InjectMouseMove(10, 20);
  headless->InjectClick(10, 20);                         // same place: no move
  // The negative x and the large y also check the packing: each coordinate takes 16 bits, so -5 is
  // stored as 0xFFFB and must be sign-extended when it is read back.
  headless->InjectClick(-5, 30000, MouseButton::Right);  // moved: a move first
  EXPECT_EQ(Pump(w), (std::vector<Seen>{
                         {wm::MouseMove, 0, MakeLParam(10, 20)},
                         {wm::LButtonDown, mousekeys::Left, MakeLParam(10, 20)},
                         {wm::LButtonUp, 0, MakeLParam(10, 20)},
                         {wm::MouseMove, 0, MakeLParam(-5, 30000)},
                         {wm::RButtonDown, mousekeys::Right, MakeLParam(-5, 30000)},
                         {wm::RButtonUp, 0, MakeLParam(-5, 30000)},
                     }));
  EXPECT_EQ(SignedLowWord(MakeLParam(-5, 30000)), -5);
  EXPECT_EQ(SignedHighWord(MakeLParam(-5, -30000)), -30000);
}

// Records the waits handed to the back end.
class WaitRecordingBackend : public headless::HeadlessWindowBackend {
 public:
  std::vector<uint32_t> waits;
  // Returns at once without sleeping or moving the virtual clock, so the test sees exactly the
  // timeout the service computed.
  void WaitEvents(uint32_t timeoutMs) override { waits.push_back(timeoutMs); }
};

TEST(WindowService, AWaitEndsAtOnceForAQueuedMessageAndNoLaterThanTheNextTimer) {
  // The back end here is a derived class, which ScopedHeadlessWindows cannot hold, so the test
  // does the reset, the installation and the restoring by hand.
  Windows().Reset();
  WaitRecordingBackend backend;
  WindowBackend* previous = Windows().InstallBackend(&backend);
  VirtualClock clock(1000);
  SetVirtualClock(&clock);
  const WindowHandle w = MakeWindow();
  struct Case {
    uint32_t timer;  // 0: none
    uint32_t tolerance;
    bool queued;
    uint32_t asked;
    std::vector<uint32_t> waits;
  };
  // The expected wait is the smaller of the time asked for and the timer's period plus its
  // tolerance. With a timer of 4, a tolerance of 3 and 10 asked, that is 7; with a tolerance of 10
  // it is min(10, 14) = 10. An empty list means that the back end was not asked to wait at all.
  const Case cases[] = {
      {0, 0, false, 10, {10}}, {4, 0, false, 10, {4}}, {40, 0, false, 10, {10}},
      {0, 0, true, 10, {}},    {0, 0, false, 0, {}},
      // A tolerant timer lets the wait run on that much past its due time.
      {4, 10, false, 10, {10}}, {4, 3, false, 10, {7}},
  };
  for (const Case& c : cases) {
    backend.waits.clear();
    if (c.timer != 0) Windows().SetTimer(w, 7, c.timer, c.tolerance);
    if (c.queued) Windows().PostMessage(w, wm::User, 0, 0);
    Windows().WaitMessage(c.asked);
    EXPECT_EQ(backend.waits, c.waits) << c.timer << " " << c.queued << " " << c.asked;
    // Timer and queue are cleared after each case, since a leftover message would end the next
    // wait early and a leftover timer would shorten it.
    Windows().KillTimer(w, 7);
    Pump();
  }
  // A timer already due: no wait either.
  backend.waits.clear();
  Windows().SetTimer(w, 7, 5);
  // The timer set for 5 ms is now 1 ms overdue, so the service must return without calling the
  // back end.
  clock.AdvanceMs(6);
  Windows().WaitMessage(10);
  EXPECT_TRUE(backend.waits.empty());
  // The clock and the back end are locals that the service reaches by pointer, so both are
  // detached before the function ends.
  SetVirtualClock(nullptr);
  Windows().Reset();
  Windows().InstallBackend(previous);
}

TEST(WindowService, AProcedureCanBeReplacedAndPutBack) {
  ScopedHeadlessWindows headless;
  std::vector<std::string> calls;
  WindowSpec spec;
  const WindowHandle w =
      Windows().CreateWindow(spec, [&](WindowHandle, uint32_t, WParam, LParam) -> LResult {
        calls.push_back("first");
        return 1;
      });
  calls.clear();  // creation already called it
  // SetWindowProc hands back the procedure it replaces, which stays callable and can be installed
  // again. This is what subclassing a window relies on.
  WindowProc first =
      Windows().SetWindowProc(w, [&](WindowHandle, uint32_t, WParam, LParam) -> LResult {
        calls.push_back("second");
        return 2;
      });
  EXPECT_EQ(Windows().SendMessage(w, wm::User, 0, 0), 2);
  // A direct call bypasses the service but still records "first". That accounts for the middle
  // entry in the list below, between the two sent messages.
  EXPECT_EQ(first(w, wm::User, 0, 0), 1);
  Windows().SetWindowProc(w, first);
  EXPECT_EQ(Windows().SendMessage(w, wm::User, 0, 0), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"second", "first", "first"}));
  EXPECT_FALSE(Windows().SetWindowProc(w + 1, first));  // no such window
}

TEST(WindowService, DoubleClicksOnlyForWindowsThatWantThem) {
  for (bool wants : {true, false}) {
    // A fresh back end for each pass puts the mouse back at (0, 0), so the click at (1, 1) is
    // again preceded by a move.
    ScopedHeadlessWindows headless;
    const WindowHandle w = MakeWindow(wants);
    headless->InjectClick(1, 1, MouseButton::Left, 2);
    const std::vector<Seen> seen = Pump(w);
    // Move, press, release: the click count of 2 changes which message the press becomes, not how
    // many messages arrive.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].message, wants ? wm::LButtonDoubleClick : wm::LButtonDown);
  }
}

TEST(WindowService, WheelKeysAndText) {
  ScopedHeadlessWindows headless;
  const WindowHandle w = MakeWindow();
  headless->InjectMouseMove(3, 4);
  headless->InjectWheel(-1);
  headless->InjectKey(vk::Shift, true);
  headless->InjectKey('A', true);
  headless->InjectKey('A', true);  // held: a repeat
  headless->InjectKey('A', false);
  headless->InjectKey(vk::Shift, false);
  headless->InjectText(U"a\u00e9\U0001F600");
  const std::vector<Seen> seen = Pump(w);
  // One move, one wheel message, five key messages and four characters. The last code point lies
  // outside the 16-bit range and counts twice.
  ASSERT_EQ(seen.size(), 11u);
  EXPECT_EQ(seen[1].message, wm::MouseWheel);
  EXPECT_EQ(SignedHighWord(static_cast<LParam>(seen[1].wparam)), -WheelDelta);
  // The wheel message carries the window origin plus the mouse position: 100 + 3 and 50 + 4. The
  // mouse messages in the first test carry client coordinates instead.
  EXPECT_EQ(seen[1].lparam, MakeLParam(103, 54));  // desktop coordinates
  EXPECT_EQ(seen[2], (Seen{wm::KeyDown, vk::Shift, KeyLParam(false, false, false)}));
  EXPECT_EQ(seen[3], (Seen{wm::KeyDown, 'A', KeyLParam(false, false, false)}));
  // The second flag tells a repeat from a first press. The service derives it from its own record
  // of held keys, as the injected event is the same both times.
  EXPECT_EQ(seen[4], (Seen{wm::KeyDown, 'A', KeyLParam(false, true, false)}));
  EXPECT_EQ(seen[5], (Seen{wm::KeyUp, 'A', KeyLParam(true, true, false)}));
  EXPECT_EQ(seen[7], (Seen{wm::Char, 'a', 1}));
  EXPECT_EQ(seen[8].wparam, 0xE9u);
  // U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, give 0xD83D and its lower ten,
  // 0x200, give 0xDE00.
  EXPECT_EQ(seen[9].wparam, 0xD83Du);  // one message per UTF-16 unit
  EXPECT_EQ(seen[10].wparam, 0xDE00u);
}

TEST(WindowService, KeysUnderAltAreSystemKeysAndAltF4Closes) {
  ScopedHeadlessWindows headless;
  int destroyed = 0;
  WindowSpec spec;
  spec.visible = true;
  const WindowHandle w = Windows().CreateWindow(
      spec, [&](WindowHandle h, uint32_t msg, WParam wp, LParam lp) -> LResult {
        if (msg == wm::Destroy) ++destroyed;
        // Default handling must run here: it turns Alt+F4 into a Close message and the Close into
        // the window's destruction.
        return Windows().DefaultWindowProc(h, msg, wp, lp);
      });
  headless->InjectKey(vk::Menu, true);
  headless->InjectKey(vk::Return, true);
  headless->InjectKey(vk::Return, false);
  headless->InjectKey(vk::F4, true);
  std::vector<uint32_t> messages;
  WindowMessage m;
  while (Windows().PeekMessage(m)) {
    messages.push_back(m.message);
    if (m.message == wm::SysKeyDown) {
      // Bit 29 of a key message's lparam is the context bit, set while Alt is held.
      EXPECT_NE(m.lparam & (1 << 29), 0) << m.message;
    }
    // Dispatching inside the loop matters: the Close is queued while the F4 press is handled, and
    // a later turn of the same loop picks it up.
    Windows().DispatchMessage(m);
  }
  EXPECT_EQ(messages, (std::vector<uint32_t>{wm::SysKeyDown, wm::SysKeyDown, wm::SysKeyUp,
                                             wm::SysKeyDown, wm::Close}));
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(Windows().IsWindow(w));
  EXPECT_TRUE(headless->LiveWindows().empty());
}

TEST(WindowService, TimersFollowThePlatformClockAndComeWhenTheQueueIsEmpty) {
  ScopedHeadlessWindows headless;
  VirtualClock clock(1000);
  SetVirtualClock(&clock);
  const WindowHandle w = MakeWindow();
  Windows().SetTimer(w, 100, 10);
  EXPECT_TRUE(Pump().empty());
  // The clock goes from 1000 to 1035, past the due times 1010, 1020 and 1030. Missed periods are
  // merged instead of being queued one by one.
  clock.AdvanceMs(35);  // three periods late: one message
  Windows().PostMessage(w, wm::User, 0, 0);
  // The posted message comes first although the timer was already due when it was posted, because
  // timers yield to queued messages.
  EXPECT_EQ(Pump(), (std::vector<Seen>{{wm::User, 0, 0}, {wm::Timer, 100, 0}}));
  clock.AdvanceMs(10);
  EXPECT_EQ(Pump().size(), 1u);
  Windows().KillTimer(w, 100);
  clock.AdvanceMs(10);
  EXPECT_TRUE(Pump().empty());
  SetVirtualClock(nullptr);
}

TEST(WindowService, RegisteredMessagesBroadcastAndHelperWindows) {
  ScopedHeadlessWindows headless;
  const uint32_t a = Windows().RegisterMessage(L"NotifyA");
  EXPECT_GE(a, wm::FirstRegistered);
  // Registering the same name again must give the same number, so that separate callers can agree
  // on a message by its name.
  EXPECT_EQ(Windows().RegisterMessage(L"NotifyA"), a);
  EXPECT_NE(Windows().RegisterMessage(L"NotifyB"), a);
  const WindowHandle main = MakeWindow();
  WindowSpec helper_spec;
  helper_spec.helper = true;
  helper_spec.visible = true;
  const WindowHandle helper = Windows().CreateWindow(helper_spec, nullptr);
  // The helper flag overrides the request for visibility in the spec.
  EXPECT_FALSE(headless->Find(helper)->visible);
  Windows().PostToAllWindows(a, 0, 0);
  WindowMessage m;
  ASSERT_TRUE(Windows().PeekMessage(m));
  EXPECT_EQ(m.window, main);
  // The broadcast left a single message, so the helper was passed over.
  EXPECT_FALSE(Windows().PeekMessage(m));
  // Input goes to the visible window, never to the helper.
  headless->InjectClose();
  ASSERT_TRUE(Windows().PeekMessage(m));
  EXPECT_EQ(m.window, main);
}

TEST(WindowService, FocusMinimiseAndRaise) {
  ScopedHeadlessWindows headless;
  const WindowHandle w = MakeWindow();
  EXPECT_EQ(Windows().ForegroundWindow(), w);
  headless->InjectKey(vk::Control, true);
  headless->InjectMinimize(true);
  // The size message keeps the normal 640 by 480 and marks the minimising in wparam. Losing
  // activation clears the held Control key without sending a KeyUp, so code that tracks keys by
  // messages alone would miss the release.
  EXPECT_EQ(Pump(w), (std::vector<Seen>{{wm::KeyDown, vk::Control, KeyLParam(false, false, false)},
                                        {wm::Size, sizekind::Minimized, MakeLParam(640, 480)},
                                        {wm::ActivateApp, 0, 0}}));
  EXPECT_TRUE(Windows().GetPlacement(w).minimized);
  EXPECT_FALSE(Windows().IsKeyDown(vk::Control));  // released with the focus
  Windows().ShowWindow(w, ShowCommand::Restore);
  Windows().SetForegroundWindow(w);
  EXPECT_FALSE(headless->Find(w)->minimized);
  // Restoring and then setting the foreground window raises the window once in total.
  EXPECT_EQ(headless->Find(w)->raiseCount, 1);
  EXPECT_EQ(Windows().ForegroundWindow(), w);
}

TEST(WindowService, WithoutABackEndNoWindowAndOneWarning) {
  Windows().Reset();
  WindowBackend* previous = Windows().InstallBackend(nullptr);
  std::vector<std::string> warnings;
  WarningSink old = SetWarningSink([&](std::string_view text) { warnings.emplace_back(text); });
  EXPECT_EQ(Windows().CreateWindow(WindowSpec{}, nullptr), 0u);
  EXPECT_EQ(warnings.size(), 1u);
  // A fixed fallback size, different from the headless default of 1920 by 1080, shows that no back
  // end answered.
  EXPECT_EQ(Windows().DesktopRect(), (WindowRect{0, 0, 1024, 768}));
  // The sink captures the local list by reference, so it is replaced before the list is destroyed.
  SetWarningSink(std::move(old));
  Windows().InstallBackend(previous);
}

TEST(WindowService, MousePositionBelongsToTheWindowUnderTheMouse) {
  ScopedHeadlessWindows headless;
  const WindowHandle a = MakeWindow();
  const WindowHandle b = MakeWindow();
  int x = 0;
  int y = 0;
  EXPECT_FALSE(Windows().MousePosition(a, x, y));
  // InjectFor names its target, where the other injectors would pick the window that has the
  // input. The negative x must come back unclamped.
  headless->InjectFor(a, [](WindowService& s, WindowHandle w) { s.InputMouseMove(w, -3, 7); });
  Pump();
  ASSERT_TRUE(Windows().MousePosition(a, x, y));
  EXPECT_EQ(x, -3);
  EXPECT_EQ(y, 7);
  EXPECT_FALSE(Windows().MousePosition(b, x, y));
  headless->InjectFor(b, [](WindowService& s, WindowHandle w) { s.InputMouseLeave(w); });
  Pump();
  EXPECT_TRUE(Windows().MousePosition(a, x, y));  // leaving another window changes nothing
  headless->InjectFor(a, [](WindowService& s, WindowHandle w) { s.InputMouseLeave(w); });
  Pump();
  EXPECT_FALSE(Windows().MousePosition(a, x, y));
}

TEST(WindowService, CursorAndClipboardReachTheBackEnd) {
  {
    ScopedHeadlessWindows headless;
    Windows().SetCursor(SystemCursor::IBeam);
    EXPECT_EQ(headless->NativeCursor(), SystemCursor::IBeam);
    EXPECT_TRUE(Windows().SetClipboardText(L"\u00e9\u4e2d"));
    EXPECT_EQ(Windows().ClipboardText(), L"\u00e9\u4e2d");
    headless->SetClipboardReachable(false);
    EXPECT_FALSE(Windows().SetClipboardText(L"x"));
    // An unreachable clipboard reads as empty text, so a caller cannot tell it from an empty one
    // by this result.
    EXPECT_EQ(Windows().ClipboardText(), L"");
  }
  // Without a back end there is no clipboard.
  WindowBackend* previous = Windows().InstallBackend(nullptr);
  EXPECT_FALSE(Windows().SetClipboardText(L"x"));
  EXPECT_EQ(Windows().ClipboardText(), L"");
  Windows().InstallBackend(previous);
}

}  // namespace
}  // namespace platform
