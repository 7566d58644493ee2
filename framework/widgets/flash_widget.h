#pragma once
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/color.h"
#include "framework/graphics/rect.h"
#include "framework/widgets/widget.h"
#include "platform/movie_control.h"

namespace Quib {

class DDImage;
class FlashWidget;
class Image;

// Hears a movie's end and its commands.
class FlashListener {
 public:
  virtual void OnFlashAnimEnded(int /*widgetId*/) {}
  virtual void OnFlashCommand(int /*widgetId*/, const std::string& /*command*/,
                              const std::string& /*arguments*/) {}

 protected:
  ~FlashListener() = default;
};

// The movie control's place in the widget: it collects what the control
// wants repainted.
class ControlSite final : public platform::MovieControlSite {
 public:
  explicit ControlSite(FlashWidget* owner) : widget(owner) {}
  void InvalidateRect(const platform::MovieRect* rect) override;
  void InvalidateRegion() override;
  FlashWidget* widget;
};

// Receives the movie control's events.
class FlashSink final : public platform::MovieEventSink {
 public:
  static constexpr int kReadyStateChange = -609;
  static constexpr int kProgress = 1958;
  static constexpr int kFSCommand = 150;

  explicit FlashSink(FlashWidget* owner) : widget(owner) {}
  int32_t Invoke(int dispatchId, const std::vector<platform::MovieParam>& params) override;
  void OnFSCommand(const std::wstring& command, const std::wstring& arguments);
  FlashWidget* widget;
};

// Shows a movie of the platform's movie control inside the widget tree: the
// control renders into an image of the widget's size when it reports an
// invalid area, gets the mouse as window messages, and is paused while the
// application lacks the focus. Without a control the widget stays inert.
class FlashWidget : public Widget {
 public:
  enum State { STATE_IDLE = 0, STATE_PLAYING = 1, STATE_FINISHED = 2 };

  int state = STATE_IDLE;
  int id;
  FlashListener* listener;  // not owned
  std::unique_ptr<ControlSite> site;
  std::unique_ptr<FlashSink> sink;
  std::unique_ptr<platform::MovieControl> control;  // null: no movie player
  DDImage* renderImage = nullptr;                   // owned
  int pauseCount = 0;
  bool pausedForInactivity = false;
  Rect dirtyRect;  // in the parent's coordinates
  bool needsRender = true;
  int controlCursor = 0;
  bool pauseWhenInactive = true;
  Image* backgroundImage = nullptr;  // not owned
  Rect backgroundSrcRect;            // 0 width or height: the whole image
  Color backgroundColor{0, 0, 0, 0};

  FlashWidget(int widgetId, FlashListener* flashListener);
  ~FlashWidget() override;

  // Loads the movie and plays it unless paused; false without a control or
  // when the movie cannot play.
  bool StartAnimation(const std::string& file);
  void PauseAnimation();
  void ResumeAnimation();
  void CreateRenderImage();
  void DeleteRenderImage();
  void UpdateCursor();

  void Update() override;
  void Draw(Graphics* g) override;
  void SystemChanged() override;
  void Resize(int newX, int newY, int newWidth, int newHeight) override;
  void MouseLeave() override;
  void MouseMove(int mx, int my) override;
  void MouseDown(int mx, int my, int button, int clickCount) override;
  void MouseUp(int mx, int my, int button, int clickCount) override;
  void MouseDrag(int mx, int my) override;

  virtual void DrawBackground(Graphics* g);

 private:
  void SendMouse(uint32_t message, platform::WParam buttons, int mx, int my);
};

}  // namespace Quib
