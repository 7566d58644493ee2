#include "framework/fonts/font_data.h"

#include <sstream>

#include "framework/app/quib_app_base.h"
#include "framework/graphics/image.h"
#include "framework/util/pak_interface.h"
#include "framework/util/string_utils.h"
#include "platform/code_page.h"

namespace Quib {

namespace {

// The report keeps at most this many characters of each text.
constexpr size_t kReportTextLimit = 255;

std::string ReportText(const std::wstring& text) {
  std::string out;
  platform::WideToMultiByte(0, text, out);
  if (out.size() > kReportTextLimit) out.resize(kReportTextLimit);
  return out;
}

// The whole file through the pak file interface; false when it cannot be opened.
bool ReadWholeFile(const std::string& fileName, std::string& out) {
  out.clear();
  PakFileHandle* file = PakFileOpen(fileName.c_str(), "rb");
  if (file == nullptr) return false;
  char buffer[4096];
  size_t got;
  while ((got = PakFileRead(buffer, 1, sizeof(buffer), file)) > 0) out.append(buffer, got);
  PakFileClose(file);
  return true;
}

}  // namespace

FontLayer::FontLayer(FontData* owner) : fontData(owner) {}

FontLayer::FontLayer(const FontLayer& other)
    : fontData(other.fontData),
      requiredTags(other.requiredTags),
      excludedTags(other.excludedTags),
      colorMult(other.colorMult),
      colorAdd(other.colorAdd),
      image(other.image),
      drawMode(other.drawMode),
      offset(other.offset),
      spacing(other.spacing),
      minPointSize(other.minPointSize),
      maxPointSize(other.maxPointSize),
      pointSize(other.pointSize),
      ascent(other.ascent),
      ascentPadding(other.ascentPadding),
      defaultHeight(other.defaultHeight),
      lineSpacingOffset(other.lineSpacingOffset),
      baseOrder(other.baseOrder) {
  for (int i = 0; i < kCharPageCount; ++i)
    if (other.charPages[i] != nullptr) charPages[i] = new CharPage(*other.charPages[i]);
}

FontLayer::~FontLayer() {
  for (CharPage* page : charPages) delete page;
}

CharData* FontLayer::GetCharData(wchar_t ch) {
  const unsigned code = static_cast<unsigned>(ch) & 0xFFFF;
  CharPage*& page = charPages[code / kCharsPerPage];
  if (page == nullptr) page = new CharPage();
  return &(*page)[code % kCharsPerPage];
}

const CharData* FontLayer::FindCharData(wchar_t ch) const {
  const unsigned code = static_cast<unsigned>(ch) & 0xFFFF;
  const CharPage* page = charPages[code / kCharsPerPage];
  if (page == nullptr) page = charPages[0];
  return page != nullptr ? &(*page)[code % kCharsPerPage] : nullptr;
}

FontData::FontData() {
  for (int i = 0; i < 256; ++i) charMap[i] = static_cast<unsigned char>(i);
}

FontData::~FontData() {
  for (auto& [name, value] : defineMap) delete value;
  defineMap.clear();
}

bool FontData::ReportError(const std::wstring& text) {
  DescParserW::ReportError(text);
  if (app == nullptr) return false;
  std::string message = errorHeader + ReportText(text);
  if (!currentCommand.empty())
    message += " on Line " + Format("%d:\r\n\r\n", currentLine) + ReportText(currentCommand);
  app->DataFileFault(sourceFile, message);
  return false;
}

bool FontData::Load(QuibAppBase* application, const std::string& fileName) {
  if (initialized) return false;
  app = application;
  currentCommand.clear();
  errorHeader = "Font Descriptor Error in " + fileName + "\r\n";
  sourceFile = fileName;
  initialized = LoadDescriptor(fileName);
  return true;
}

bool FontData::LoadFromImage(Image* sourceImage, const std::string& fileName) {
  if (initialized) return false;
  FontLayer* layer = AddLayer(std::wstring(), nullptr);
  layer->image.ownImage = sourceImage;
  layer->image.ownsImage = false;
  const int imageWidth = sourceImage != nullptr ? sourceImage->width : 0;
  const int imageHeight = sourceImage != nullptr ? sourceImage->height : 0;
  layer->defaultHeight = imageHeight;
  layer->ascent = imageHeight;

  std::string content;
  if (!ReadWholeFile(fileName, content)) return false;
  sourceFile = fileName;
  layer->GetCharData(0);  // page 0

  std::istringstream in(content);
  int value = 0;
  if (in >> value) {
    layer->GetCharData(L' ')->width = value;
    if (in >> value) layer->ascent = value;
  }
  in.clear();
  long long x = 0;
  for (;;) {
    char c;
    int width;
    if (!(in >> c) || !(in >> width)) break;
    CharData* data = layer->GetCharData(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    data->width = width;
    // Widths that run past the image leave the glyph without a rectangle.
    if (width >= 0 && x >= 0 && x + width <= imageWidth)
      data->imageRect = Rect(static_cast<int>(x), 0, width, imageHeight);
    x += width;
  }

  CharPage& page = *layer->charPages[0];
  for (int upper = 'A'; upper <= 'Z'; ++upper) {
    const int lower = upper - 'A' + 'a';
    if (page[upper].width == 0 && page[lower].width != 0)
      charMap[upper] = static_cast<unsigned char>(lower);
  }
  for (int lower = 'a'; lower <= 'z'; ++lower) {
    const int upper = lower - 'a' + 'A';
    if (page[lower].width == 0 && page[upper].width != 0)
      charMap[lower] = static_cast<unsigned char>(upper);
  }
  initialized = true;
  return true;
}

bool FontData::GetLayer(const DataElement* parameter, FontLayer*& layer) {
  layer = nullptr;
  if (parameter == nullptr || parameter->isList) return false;
  const auto* single = static_cast<const SingleDataElementW*>(parameter);
  auto it = layerMap.find(ToUpperW(single->text));
  if (it == layerMap.end()) {
    ReportError(L"Undefined Layer");
    return false;
  }
  layer = it->second;
  return true;
}

FontLayer* FontData::AddLayer(const std::wstring& name, const FontLayer* from) {
  if (from != nullptr)
    layerList.emplace_back(*from);
  else
    layerList.emplace_back(this);
  FontLayer* layer = &layerList.back();
  // A taken name leaves the new layer in the font, but unnamed.
  if (!layerMap.emplace(name, layer).second) ReportError(L"Layer Already Exists");
  return layer;
}

void FontData::Define(const std::wstring& name, DataElement* value) {
  auto it = defineMap.find(name);
  if (it != defineMap.end()) {
    delete it->second;
    it->second = value;
  } else {
    defineMap.emplace(name, value);
  }
}

}  // namespace Quib
