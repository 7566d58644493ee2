/*
 * Runs the movie widget against a fake control that records requests in a ControlScript and
 * answers from its fields. The fixture installs the fake through the control factory only while it
 * builds the widget, then puts the widget into a manager at 10,20. Tests steer the movie by
 * changing the script, act as the control through the site and sink it was handed, and send frames
 * and mouse events through the manager.
 */
#include "framework/widgets/flash_widget.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/ddimage/dd_image.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/graphics/memory_image_draw_test_support.h"
#include "framework/widgets/widget_manager.h"

namespace Quib {
namespace {

using platform::MovieControl;
using platform::MovieParam;
using platform::MovieRect;

// What the scripted control was asked to do, in order.
struct ControlScript {
  std::vector<std::string> calls;
  // Play and StopPlay set this; a test clears it by hand to make the movie run out.
  bool playing = false;
  bool playFails = false;
  MovieControl::Cursor cursor = MovieControl::Cursor::Arrow;
  std::vector<MovieRect> drawnClips;
  // Pointers to the widget's own objects, through which a test reports invalid areas and events as
  // the control would.
  platform::MovieControlSite* site = nullptr;
  platform::MovieEventSink* sink = nullptr;
  bool alive = false;
};

// The widget owns and destroys this object, so all it records goes into the script, which outlives
// it.
class FakeMovieControl : public MovieControl {
 public:
  explicit FakeMovieControl(ControlScript* script) : s(script) { s->alive = true; }
  ~FakeMovieControl() override { s->alive = false; }
  void Connect(platform::MovieControlSite* site, platform::MovieEventSink* sink) override {
    s->site = site;
    s->sink = sink;
    s->calls.push_back("connect");
  }
  void Disconnect() override { s->calls.push_back("disconnect"); }
  void SetWindowMode(const std::wstring& mode) override {
    s->calls.push_back("mode " + std::string(mode.begin(), mode.end()));
  }
  void LoadMovie(const std::wstring& path) override {
    const std::string narrow(path.begin(), path.end());
    // The widget passes an absolute path, so only the file name is recorded. Without a '/', rfind
    // gives npos and npos + 1 wraps to 0, which keeps the whole string.
    s->calls.push_back("load " + narrow.substr(narrow.rfind('/') + 1));
  }
  bool Play() override {
    s->calls.push_back("play");
    if (s->playFails) return false;
    s->playing = true;
    return true;
  }
  void StopPlay() override {
    s->calls.push_back("stop");
    s->playing = false;
  }
  bool IsPlaying() override { return s->playing; }
  bool SetObjectRects(const MovieRect& position, const MovieRect&) override {
    s->calls.push_back("rects " + std::to_string(position.x) + "," + std::to_string(position.y) +
                       " " + std::to_string(position.width) + "x" +
                       std::to_string(position.height));
    return true;
  }
  // pitch counts pixels, not bytes, because it indexes a uint32_t array. The clip is in image
  // coordinates and has to lie inside the image, as nothing here bounds it.
  bool Draw(uint32_t* pixels, int pitch, const MovieRect&, const MovieRect& clip) override {
    s->drawnClips.push_back(clip);
    // Paints the clip's pixels white.
    for (int py = clip.y; py < clip.y + clip.height; ++py)
      for (int px = clip.x; px < clip.x + clip.width; ++px) pixels[py * pitch + px] = 0xFFFFFFFF;
    return true;
  }
  void OnWindowMessage(uint32_t message, platform::WParam wparam,
                       platform::LParam lparam) override {
    // The coordinates are read as signed halves of one value, so a point left of or above the
    // origin keeps its minus sign.
    s->calls.push_back("msg " + std::to_string(message) + " " + std::to_string(wparam) + " " +
                       std::to_string(platform::SignedLowWord(lparam)) + "," +
                       std::to_string(platform::SignedHighWord(lparam)));
  }
  Cursor CurrentCursor() override { return s->cursor; }

 private:
  ControlScript* s;
};

class FocusHost : public WidgetHost {
 public:
  bool focused = true;
  std::vector<int> cursors;
  bool AppHasFocus() override { return focused; }
  void SetCursorId(int cursorId) override { cursors.push_back(cursorId); }
};

class RecordingFlashListener : public FlashListener {
 public:
  std::vector<std::string> log;
  void OnFlashAnimEnded(int widgetId) override {
    log.push_back("ended " + std::to_string(widgetId));
  }
  void OnFlashCommand(int widgetId, const std::string& command,
                      const std::string& arguments) override {
    log.push_back("command " + std::to_string(widgetId) + " " + command + " " + arguments);
  }
};

class FlashTest : public ::testing::Test {
 protected:
  FlashTest() {
    // The factory captures this fixture, so it is taken out again as soon as the widget has its
    // control.
    platform::SetMovieControlFactory(
        [this] { return std::make_unique<FakeMovieControl>(&script); });
    widget = std::make_unique<FlashWidget>(8, &listener);
    platform::SetMovieControlFactory(nullptr);
    manager.SetMouseRemap(Rect(0, 0, 200, 200), Rect(0, 0, 200, 200));
    widget->Resize(10, 20, 40, 40);
    manager.AddWidget(widget.get());
    // Drops the mode, connect and rects entries from the setup, so tests see only their own calls.
    script.calls.clear();
  }
  ~FlashTest() override { manager.RemoveAllWidgets(); }
  void Updates(int count) {
    for (int i = 0; i < count; ++i) manager.UpdateFrame();
  }
  // Declared before widget and so destroyed after it: the control's destructor still writes alive
  // here.
  ControlScript script;
  FocusHost host;
  WidgetManager manager{&host};
  RecordingFlashListener listener;
  std::unique_ptr<FlashWidget> widget;
};

TEST_F(FlashTest, TheControlIsMadeTransparentAndConnected) {
  // Seen at construction (cleared by the fixture afterwards): redo for the record.
  ControlScript fresh;
  platform::SetMovieControlFactory([&] { return std::make_unique<FakeMovieControl>(&fresh); });
  {
    FlashWidget other(1, nullptr);
    EXPECT_EQ(fresh.calls, (std::vector<std::string>{"mode Transparent", "connect"}));
  }
  platform::SetMovieControlFactory(nullptr);
  EXPECT_EQ(fresh.calls.back(), "disconnect");
  EXPECT_FALSE(fresh.alive);
}

TEST_F(FlashTest, TwoPausesAndOneResumeStayPaused) {
  ASSERT_TRUE(widget->StartAnimation("logo.swf"));
  EXPECT_EQ(widget->state, FlashWidget::STATE_PLAYING);
  widget->PauseAnimation();
  widget->PauseAnimation();
  // The count goes from 2 to 1, so the control is not played until the second resume brings it to
  // 0.
  widget->ResumeAnimation();
  EXPECT_FALSE(script.playing);
  EXPECT_EQ(widget->state, FlashWidget::STATE_IDLE);
  widget->ResumeAnimation();
  EXPECT_TRUE(script.playing);
  EXPECT_EQ(widget->state, FlashWidget::STATE_PLAYING);
  EXPECT_EQ(script.calls, (std::vector<std::string>{"load logo.swf", "play", "stop", "play"}));
}

TEST_F(FlashTest, TheEndIsReportedOnce) {
  ASSERT_TRUE(widget->StartAnimation("logo.swf"));
  Updates(3);
  script.playing = false;  // the movie ran out
  Updates(3);
  // The first update after the end moves state to FINISHED, so the other two report nothing.
  EXPECT_EQ(listener.log, (std::vector<std::string>{"ended 8"}));
  EXPECT_EQ(widget->state, FlashWidget::STATE_FINISHED);
  widget->PauseAnimation();  // finished stays finished
  EXPECT_EQ(widget->state, FlashWidget::STATE_FINISHED);
}

TEST_F(FlashTest, AMovieStartedWhilePausedEndsSilently) {
  widget->PauseAnimation();
  // Pausing an idle widget already records a stop, which is not part of this check.
  script.calls.clear();
  ASSERT_TRUE(widget->StartAnimation("logo.swf"));
  EXPECT_EQ(script.calls, (std::vector<std::string>{"load logo.swf"}));  // no play
  EXPECT_EQ(widget->state, FlashWidget::STATE_PLAYING);
  // state is PLAYING but the control never played, so this update finds the end; pauseCount is 1,
  // which keeps the listener silent.
  Updates(1);
  EXPECT_EQ(widget->state, FlashWidget::STATE_FINISHED);
  EXPECT_TRUE(listener.log.empty());
}

TEST_F(FlashTest, AFailingPlayIsReported) {
  script.playFails = true;
  EXPECT_FALSE(widget->StartAnimation("logo.swf"));
  EXPECT_EQ(widget->state, FlashWidget::STATE_IDLE);
}

TEST_F(FlashTest, LosingTheFocusPausesOnceAndSuspendsTheUpdate) {
  ASSERT_TRUE(widget->StartAnimation("logo.swf"));
  script.calls.clear();
  host.focused = false;
  script.playing = false;
  Updates(3);
  EXPECT_EQ(script.calls, (std::vector<std::string>{"stop"}));
  EXPECT_TRUE(listener.log.empty());  // no end detection while inactive
  host.focused = true;
  // Update resumes before it checks for the end, so the control is playing again by then and no
  // end is reported.
  Updates(1);
  EXPECT_EQ(script.calls.back(), "play");
  EXPECT_EQ(widget->state, FlashWidget::STATE_PLAYING);
  EXPECT_TRUE(listener.log.empty());
}

TEST_F(FlashTest, CommandsNeedTwoTextParameters) {
  auto text = [](const wchar_t* t) { return MovieParam{true, t}; };
  // The last parameter comes first, so {args, quit} is the command quit with the argument args.
  // The next two calls, with one parameter and with a non-text one, are answered 0 but do not
  // reach the listener.
  EXPECT_EQ(script.sink->Invoke(FlashSink::kFSCommand, {text(L"args"), text(L"quit")}), 0);
  EXPECT_EQ(script.sink->Invoke(FlashSink::kFSCommand, {text(L"quit")}), 0);
  EXPECT_EQ(script.sink->Invoke(FlashSink::kFSCommand, {MovieParam{false, L""}, text(L"quit")}), 0);
  EXPECT_EQ(script.sink->Invoke(FlashSink::kProgress, {}), 0);
  EXPECT_EQ(script.sink->Invoke(FlashSink::kReadyStateChange, {}), 0);
  EXPECT_EQ(script.sink->Invoke(77, {}), platform::MovieEventSink::kMemberNotFound);
  EXPECT_EQ(listener.log, (std::vector<std::string>{"command 8 quit args"}));
}

TEST_F(FlashTest, InvalidationsRenderAsOneBoundingArea) {
  MemoryImage screen(nullptr);
  drawtest::Fill(screen, 60, 70, 0xFF000000);
  Graphics onScreen(&screen);
  widget->Draw(&onScreen);  // the first render: the whole widget
  ASSERT_EQ(script.drawnClips.size(), 1u);
  EXPECT_EQ(script.drawnClips[0].width, 40);
  // Areas are in the parent's coordinates, so the widget's 10,20 is added. The two boxes span
  // 10,20 to 40,50; less the widget's position that is 0,0 with size 30x30, covering the gap
  // between them as well.
  const MovieRect first{10 + 0, 20 + 0, 10, 10};
  const MovieRect second{10 + 20, 20 + 20, 10, 10};
  script.site->InvalidateRect(&first);
  script.site->InvalidateRect(&second);
  widget->Draw(&onScreen);
  ASSERT_EQ(script.drawnClips.size(), 2u);
  const MovieRect& clip = script.drawnClips[1];
  EXPECT_EQ((std::vector<int>{clip.x, clip.y, clip.width, clip.height}),
            (std::vector<int>{0, 0, 30, 30}));
  widget->Draw(&onScreen);  // nothing new: no render
  EXPECT_EQ(script.drawnClips.size(), 2u);
  script.site->InvalidateRegion();
  widget->Draw(&onScreen);
  EXPECT_EQ(script.drawnClips.back().width, 40);
}

TEST_F(FlashTest, OnlyTheLeftButtonReachesTheControl) {
  manager.MouseMove(15, 25);
  manager.MouseDown(15, 25, -1);
  manager.MouseUp(15, 25, -1);
  manager.MouseDown(15, 25, 1);
  manager.MouseMove(16, 26);
  manager.MouseUp(16, 26, 1);
  manager.MouseMove(150, 150);
  // Message 512 is a move, 513 a left press and 514 a left release; the next number is the held
  // button, 1 for left. The point is the manager's again, as the widget adds its position.
  EXPECT_EQ(script.calls, (std::vector<std::string>{"msg 512 0 15,25", "msg 513 1 15,25",
                                                    "msg 512 1 16,26", "msg 514 0 16,26",
                                                    "msg 512 0 9,19"}));  // (-1, -1) of the widget
}

TEST_F(FlashTest, ResizePlacesTheControlAndTheCursorFollowsIt) {
  widget->Resize(0, 0, 30, 30);
  EXPECT_EQ(script.calls.back(), "rects 0,0 30x30");
  EXPECT_EQ(widget->renderImage->width, 30);
  script.cursor = MovieControl::Cursor::Other;
  manager.MouseMove(5, 5);
  EXPECT_EQ(host.cursors.back(), 1);
  script.cursor = MovieControl::Cursor::None;
  // UpdateCursor returns before it reaches the host, so the list keeps its one entry.
  manager.MouseMove(6, 6);
  EXPECT_EQ(host.cursors.size(), 1u);  // no cursor shown: nothing changes
  // Leaving sets the arrow whatever the control reports, so 0 arrives even with the cursor still
  // None.
  manager.MouseMove(150, 150);
  EXPECT_EQ(host.cursors.back(), 0);
}

TEST(FlashAlone, WithoutAControlTheWidgetIsInert) {
  RecordingFlashListener listener;
  FlashWidget widget(2, &listener);
  EXPECT_EQ(widget.control, nullptr);
  EXPECT_FALSE(widget.StartAnimation("logo.swf"));
  widget.PauseAnimation();
  widget.ResumeAnimation();
  // This still creates renderImage, but Draw tests control first and paints the background only.
  widget.Resize(0, 0, 20, 20);
  widget.Update();
  widget.MouseDown(1, 1, 0, 1);
  widget.MouseMove(2, 2);
  widget.MouseLeave();
  widget.backgroundColor = Color(10, 20, 30);
  MemoryImage screen(nullptr);
  drawtest::Fill(screen, 20, 20, 0xFF000000);
  Graphics g(&screen);
  widget.Draw(&g);
  EXPECT_EQ(drawtest::Pixel(screen, 5, 5), 0xFF0A141Eu);  // the background only
  EXPECT_EQ(widget.state, FlashWidget::STATE_IDLE);
  EXPECT_TRUE(listener.log.empty());
}

}  // namespace
}  // namespace Quib
