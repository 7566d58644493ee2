/*
 * Plays a movie through the platform's control and shows it as one widget in the tree. The control
 * reports stale areas through ControlSite, which collects them in dirtyRect and raises
 * needsRender; Update then marks the widget dirty, and Draw lets the control paint that area into
 * renderImage before copying the image out. Commands come back through FlashSink to the listener.
 * Explicit pauses and focus loss share pauseCount. Resize has to run before a movie can show,
 * since it creates renderImage.
 */
#include "framework/widgets/flash_widget.h"

#include <algorithm>

#include "framework/ddimage/dd_image.h"
#include "framework/ddimage/dd_interface.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/image_host.h"
#include "framework/util/path_utils.h"
#include "framework/util/string_utils.h"
#include "framework/widgets/widget_host.h"
#include "framework/widgets/widget_manager.h"

namespace Quib {

namespace {

constexpr int kFlashWidgetCursorArrow = 0;

Rect BoundingBox(const Rect& a, const Rect& b) {
  const int left = std::min(a.x, b.x);
  const int top = std::min(a.y, b.y);
  const int right = std::max(a.x + a.width, b.x + b.width);
  const int bottom = std::max(a.y + a.height, b.y + b.height);
  return Rect(left, top, right - left, bottom - top);
}

platform::MovieRect ToMovieRect(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

}  // namespace

void ControlSite::InvalidateRect(const platform::MovieRect* rect) {
  if (rect != nullptr) {
    const Rect area(rect->x, rect->y, rect->width, rect->height);
    // An area still waiting is enlarged; after a Draw the old dirtyRect is used up and the new
    // area replaces it. {10,20,10,10} and {30,40,10,10} give {10,20,30,30}.
    widget->dirtyRect = widget->needsRender ? BoundingBox(widget->dirtyRect, area) : area;
  } else {
    widget->dirtyRect = widget->GetRect();
  }
  widget->needsRender = true;
}

void ControlSite::InvalidateRegion() {
  widget->dirtyRect = widget->GetRect();
  widget->needsRender = true;
}

int32_t FlashSink::Invoke(int dispatchId, const std::vector<platform::MovieParam>& params) {
  switch (dispatchId) {
    case kReadyStateChange:
    case kProgress:
      return 0;
    // A command with any other shape is dropped but still answered with 0, as the member itself is
    // known.
    case kFSCommand:
      // Parameters come last first: the command is the second.
      if (params.size() == 2 && params[0].isText && params[1].isText)
        OnFSCommand(params[1].text, params[0].text);
      return 0;
    default:
      return kMemberNotFound;
  }
}

void FlashSink::OnFSCommand(const std::wstring& command, const std::wstring& arguments) {
  if (widget->listener != nullptr)
    widget->listener->OnFlashCommand(widget->id, DisplayStringToString(command),
                                     DisplayStringToString(arguments));
}

FlashWidget::FlashWidget(int widgetId, FlashListener* flashListener)
    : id(widgetId), listener(flashListener) {
  WidgetHost* host = HostOf(this);
  pausedForInactivity = host != nullptr && !host->AppHasFocus();
  site = std::make_unique<ControlSite>(this);
  control = platform::CreateMovieControl();
  if (control == nullptr) return;
  sink = std::make_unique<FlashSink>(this);
  control->SetWindowMode(L"Transparent");
  control->Connect(site.get(), sink.get());
}

FlashWidget::~FlashWidget() {
  DeleteRenderImage();
  // The control was handed plain pointers to site and sink, so it is disconnected while both still
  // exist.
  if (control != nullptr) control->Disconnect();
  control.reset();
}

bool FlashWidget::StartAnimation(const std::string& file) {
  if (control == nullptr) return false;
  control->LoadMovie(StringToDisplayString(AbsolutePath(file)));
  // While paused the movie is only loaded; a failed Play returns before state changes.
  if (pauseCount == 0 && !control->Play()) return false;
  // A new movie has not seen the mouse yet, so if it already rests on the widget its last position
  // is sent, turned into widget coordinates.
  if (widgetManager != nullptr && isOver) {
    const Point abs = GetAbsPos();
    MouseMove(widgetManager->lastMouseX - abs.x, widgetManager->lastMouseY - abs.y);
  }
  state = STATE_PLAYING;
  return true;
}

void FlashWidget::PauseAnimation() {
  ++pauseCount;
  if (state != STATE_FINISHED) state = STATE_IDLE;
  // Pauses nest: only the first one stops the control, and a finished movie is left alone.
  if (pauseCount == 1 && control != nullptr && state != STATE_FINISHED) control->StopPlay();
}

void FlashWidget::ResumeAnimation() {
  // Compares the count before the decrement: 2 goes to 1 and stays paused, 1 goes to 0 and plays.
  // Each call has to pair with a PauseAnimation.
  if (pauseCount-- != 1) return;
  if (control != nullptr && state != STATE_FINISHED) {
    state = STATE_PLAYING;
    (void)control->Play();
  }
}

void FlashWidget::CreateRenderImage() {
  DeleteRenderImage();
  DDInterface* display =
      gImageHost != nullptr ? dynamic_cast<DDInterface*>(gImageHost->nativeDisplay) : nullptr;
  renderImage = new DDImage(display);
  renderImage->Create(width, height);
  renderImage->SetForcedAlphaFlags(false, false);
}

void FlashWidget::DeleteRenderImage() {
  delete renderImage;
  renderImage = nullptr;
}

void FlashWidget::UpdateCursor() {
  if (control == nullptr) return;
  switch (control->CurrentCursor()) {
    case platform::MovieControl::Cursor::Arrow:
      controlCursor = 0;
      break;
    case platform::MovieControl::Cursor::None:
      return;
    case platform::MovieControl::Cursor::Other:
      controlCursor = 1;
      break;
  }
  if (WidgetHost* host = HostOf(this)) host->SetCursorId(controlCursor);
}

void FlashWidget::Update() {
  Widget::Update();
  if (control == nullptr) return;
  if (pauseWhenInactive) {
    WidgetHost* host = HostOf(this);
    const bool focused = host == nullptr || host->AppHasFocus();
    if (!focused) {
      // The flag allows one pause per focus loss; without it every update would raise pauseCount
      // and one resume could not undo it.
      if (!pausedForInactivity) {
        PauseAnimation();
        pausedForInactivity = true;
      }
      // Leaving here also skips the end check, so a movie started while inactive is not taken for
      // finished.
      return;
    }
    if (pausedForInactivity) {
      ResumeAnimation();
      pausedForInactivity = false;
    }
  }
  if (state == STATE_PLAYING && !control->IsPlaying()) {
    // state changes before the call, so the end is reported once and a listener may start the next
    // movie from inside it.
    state = STATE_FINISHED;
    if (listener != nullptr && pauseCount == 0) listener->OnFlashAnimEnded(id);
  }
  if (needsRender) MarkDirty();
}

void FlashWidget::DrawBackground(Graphics* g) {
  if (backgroundColor.alpha != 0) {
    g->SetColor(backgroundColor);
    g->FillRect(0, 0, width, height);
  }
  if (backgroundImage != nullptr) {
    if (backgroundSrcRect.width != 0 && backgroundSrcRect.height != 0)
      g->DrawImage(backgroundImage, 0, 0, backgroundSrcRect);
    else
      g->DrawImage(backgroundImage, 0, 0);
  }
}

void FlashWidget::Draw(Graphics* g) {
  if (control == nullptr || renderImage == nullptr) {
    DrawBackground(g);
    return;
  }
  if (needsRender) {
    const Point abs = GetAbsPos();
    // dirtyRect minus the widget's position gives image coordinates: {10,20,30,30} for a widget at
    // 10,20 becomes {0,0,30,30}.
    const Rect clip(dirtyRect.x - abs.x, dirtyRect.y - abs.y, dirtyRect.width, dirtyRect.height);
    // Only the area the control paints again gets its background again: the
    // rest of the image keeps the movie as it was drawn.
    Graphics background(renderImage);
    background.IntersectClip(clip.x, clip.y, clip.width, clip.height);
    DrawBackground(&background);
    uint32_t* bits = renderImage->GetBits();
    // needsRender stays set, so the next Draw tries again.
    if (bits == nullptr) return;
    (void)control->Draw(bits, renderImage->width, {0, 0, width, height}, ToMovieRect(clip));
    // The control wrote straight into the bits, so the image has to be told that they changed.
    renderImage->MarkBitsChanged();
    needsRender = false;
  }
  g->DrawImage(renderImage, 0, 0);
}

void FlashWidget::SystemChanged() {
  needsRender = true;
  dirtyRect = GetRect();
  MarkDirty();
}

void FlashWidget::Resize(int newX, int newY, int newWidth, int newHeight) {
  // Comes first, because CreateRenderImage and GetRect below use the new size.
  Widget::Resize(newX, newY, newWidth, newHeight);
  dirtyRect = Rect(newX, newY, newWidth, newHeight);
  CreateRenderImage();
  if (control != nullptr)
    (void)control->SetObjectRects(ToMovieRect(GetRect()), ToMovieRect(GetRect()));
}

void FlashWidget::SendMouse(uint32_t message, platform::WParam buttons, int mx, int my) {
  if (control == nullptr) return;
  const Point abs = GetAbsPos();
  // The control was placed with GetRect, so it gets positions with the widget's own added: 5,5 in
  // a widget at 10,20 is sent as 15,25.
  control->OnWindowMessage(message, buttons, platform::MakeLParam(abs.x + mx, abs.y + my));
}

void FlashWidget::MouseMove(int mx, int my) {
  SendMouse(platform::wm::MouseMove, 0, mx, my);
  if (isOver) UpdateCursor();
}

void FlashWidget::MouseDown(int mx, int my, int button, int) {
  if (button != 0) return;
  SendMouse(platform::wm::LButtonDown, platform::mousekeys::Left, mx, my);
  UpdateCursor();
}

void FlashWidget::MouseUp(int mx, int my, int button, int) {
  if (button != 0) return;
  SendMouse(platform::wm::LButtonUp, 0, mx, my);
  UpdateCursor();
}

void FlashWidget::MouseDrag(int mx, int my) {
  if (widgetManager == nullptr || !widgetManager->IsLeftButtonDown()) return;
  SendMouse(platform::wm::MouseMove, platform::mousekeys::Left, mx, my);
  UpdateCursor();
}

void FlashWidget::MouseLeave() {
  // One pixel up and left of the widget tells the control that the mouse is gone.
  MouseMove(-1, -1);
  controlCursor = 0;
  if (WidgetHost* host = HostOf(this)) host->SetCursorId(kFlashWidgetCursorArrow);
}

}  // namespace Quib
