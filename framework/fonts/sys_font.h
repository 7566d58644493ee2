#pragma once
#include <memory>
#include <string>

#include "framework/fonts/font.h"

namespace platform {
class SystemFont;
}

namespace Quib {

class QuibAppBase;

// A font of the system's font service, measured and drawn by it. It draws
// only into surface images (DDImage).
class SysFont : public Font {
 public:
  // The global application, character set 0 and 96 dots per inch.
  SysFont(const std::string& face, int pointSize, bool bold = false, bool italic = false,
          bool underline = false);
  // The screen's resolution.
  SysFont(QuibAppBase* app, const std::string& face, int pointSize, int characterSet, bool bold,
          bool italic, bool underline);
  SysFont(const SysFont& other);
  ~SysFont() override;

  int StringWidth(const std::wstring& text) override;
  void DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color,
                  const Rect& clip) override;
  Font* Clone() override;

  virtual int StringWidth(const std::string& text);
  virtual void DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color,
                          const Rect& clip);

  // Null when no face could be made; the font then measures 0 and draws nothing.
  platform::SystemFont* fontHandle = nullptr;
  QuibAppBase* app = nullptr;

 private:
  void Create(QuibAppBase* application, const std::string& face, int pointSize, int characterSet,
              bool bold, bool italic, bool underline, int resolution);
  template <typename Text>
  void Draw(Graphics* g, int x, int y, const Text& text, const Color& color, const Rect& clip);
};

}  // namespace Quib
