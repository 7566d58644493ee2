#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/window_messages.h"

namespace platform {

// A rectangle of a movie control's area: left, top, width, height.
struct MovieRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// One parameter of a movie event: text, or a value of another kind.
struct MovieParam {
  bool isText = false;
  std::wstring text;
};

// What a windowless movie control asks of the place it is shown in.
class MovieControlSite {
 public:
  // A part of the control's area must be painted again; null: all of it.
  virtual void InvalidateRect(const MovieRect* rect) = 0;
  virtual void InvalidateRegion() = 0;

 protected:
  ~MovieControlSite() = default;
};

// Where a movie control sends its events (a dispatch id and its parameters,
// the last one first).
class MovieEventSink {
 public:
  // 0 when handled; kMemberNotFound for an event nobody knows.
  virtual int32_t Invoke(int dispatchId, const std::vector<MovieParam>& params) = 0;
  static constexpr int32_t kMemberNotFound = static_cast<int32_t>(0x80020003u);

 protected:
  ~MovieEventSink() = default;
};

// A movie player control hosted without a window of its own: it renders into
// the host's pixels and takes mouse input as window messages.
class MovieControl {
 public:
  virtual ~MovieControl() = default;
  // Activates the control in place for the site and sends its events to the sink.
  virtual void Connect(MovieControlSite* site, MovieEventSink* sink) = 0;
  virtual void Disconnect() = 0;
  virtual void SetWindowMode(const std::wstring& mode) = 0;
  virtual void LoadMovie(const std::wstring& path) = 0;
  // False when the movie cannot play.
  [[nodiscard]] virtual bool Play() = 0;
  virtual void StopPlay() = 0;
  virtual bool IsPlaying() = 0;
  // False when the control takes no placement.
  virtual bool SetObjectRects(const MovieRect& position, const MovieRect& clip) = 0;
  // Renders the part `clip` of the movie into 32-bit ARGB pixels (rows of
  // `pitch` pixels) covering `bounds`; false when the control cannot render.
  virtual bool Draw(uint32_t* pixels, int pitch, const MovieRect& bounds,
                    const MovieRect& clip) = 0;
  virtual void OnWindowMessage(uint32_t message, WParam wparam, LParam lparam) = 0;
  // The cursor the control shows.
  enum class Cursor { None, Arrow, Other };
  virtual Cursor CurrentCursor() = 0;
};

// A new movie control; null when the machine has no movie player (always,
// unless a factory was installed).
std::unique_ptr<MovieControl> CreateMovieControl();

// Tests install a factory of scripted controls; an empty one restores the
// normal behaviour. Answers the previous factory.
using MovieControlFactory = std::function<std::unique_ptr<MovieControl>()>;
MovieControlFactory SetMovieControlFactory(MovieControlFactory factory);

}  // namespace platform
