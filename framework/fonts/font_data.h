#pragma once
#include <array>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "framework/ddimage/image_handle.h"
#include "framework/graphics/color.h"
#include "framework/graphics/rect.h"
#include "framework/util/descriptor_parser.h"

namespace Quib {

class FontData;
class MemoryImage;
class QuibAppBase;

// One character of one layer.
class CharData {
 public:
  CharData() = default;
  CharData(const CharData&) = default;
  CharData& operator=(const CharData&) = default;
  virtual ~CharData() = default;

  Rect imageRect;                                 // the glyph in the layer image
  Point offset;                                   // where the glyph is drawn relative to the pen
  std::map<wchar_t, signed char> kerningOffsets;  // extra advance before the keyed character
  int width = 0;                                  // advance of the pen
  int order = 0;                                  // drawing order, added to the layer's base order
};

// Characters are kept in up to 256 pages of 256 records (character c is
// record c % 256 of page c / 256); a page exists once data is set in it.
constexpr int kCharPageCount = 256;
constexpr int kCharsPerPage = 256;
using CharPage = std::array<CharData, kCharsPerPage>;

// One image of glyphs with their metrics, colours and the conditions under
// which it takes part in a font.
class FontLayer {
 public:
  explicit FontLayer(FontData* owner);
  FontLayer(const FontLayer& other);
  FontLayer& operator=(const FontLayer&) = delete;
  virtual ~FontLayer();

  // The record of the character, its page made when absent.
  CharData* GetCharData(wchar_t ch);
  // The record used for measuring and drawing: the character's page, else
  // page 0; null when neither exists.
  const CharData* FindCharData(wchar_t ch) const;

  FontData* fontData;
  std::vector<std::wstring> requiredTags;
  std::vector<std::wstring> excludedTags;
  CharPage* charPages[kCharPageCount] = {};
  Color colorMult{255, 255, 255, 255};
  Color colorAdd{0, 0, 0, 0};
  ImageHandle image;
  int drawMode = -1;  // 0 normal, 1 additive, -1 the context's
  Point offset;
  int spacing = 0;
  int minPointSize = -1;
  int maxPointSize = -1;  // -1: no maximum
  int pointSize = 0;      // the size the glyphs were made for; 0: none
  int ascent = 0;
  int ascentPadding = 0;
  int defaultHeight = 0;
  int lineSpacingOffset = 0;
  int baseOrder = 0;
};

// The shared description of an image font, read from a font descriptor (or
// cut from one image with a character width list).
class FontData : public DescParserW {
 public:
  FontData();
  ~FontData() override;

  bool ReportError(const std::wstring& text) override;
  bool ExecuteCommand(ListDataElement& command) override;

  // Reads and runs the descriptor. False only when the data was loaded
  // before; the outcome is in `initialized`.
  bool Load(QuibAppBase* application, const std::string& fileName);
  // One unnamed layer of glyphs laid side by side in the image (not owned:
  // the caller keeps it alive), with the widths from the list file.
  bool LoadFromImage(Image* sourceImage, const std::string& fileName);
  // The layer a parameter names; false (after a report for an unknown name)
  // when there is none.
  bool GetLayer(const DataElement* parameter, FontLayer*& layer);

  void AddRef() { ++refCount; }
  void Release() {
    if (--refCount <= 0) delete this;
  }

  bool initialized = false;
  int refCount = 0;
  QuibAppBase* app = nullptr;
  int defaultPointSize = 0;
  unsigned char charMap[256];
  std::map<std::string, ImageHandle> imageMap;
  std::list<FontLayer> layerList;
  std::map<std::wstring, FontLayer*> layerMap;
  std::string sourceFile;
  std::string errorHeader;

  // Maps a character below 256 through the character map.
  wchar_t MapChar(wchar_t ch) const {
    const unsigned code = static_cast<unsigned>(ch) & 0xFFFF;
    return code < 256 ? static_cast<wchar_t>(charMap[code]) : static_cast<wchar_t>(code);
  }

 private:
  FontLayer* AddLayer(const std::wstring& name, const FontLayer* from);
  void Define(const std::wstring& name, DataElement* value);
};

}  // namespace Quib
