// The commands of font descriptor files.
#include <algorithm>
#include <climits>

#include "framework/app/quib_app_base.h"
#include "framework/fonts/font_data.h"
#include "framework/graphics/memory_image.h"
#include "framework/graphics/memory_image_pixels.h"
#include "framework/util/path_utils.h"
#include "framework/util/string_utils.h"

namespace Quib {

namespace {

const std::wstring& TextOf(const DataElement* element) {
  return static_cast<const SingleDataElementW*>(element)->text;
}

// value * 255, truncated, kept within int.
int ColorChannel(double value) { return pixels::TruncToInt(value * 255.0); }

// Reads the parameters of one command, noting what went wrong.
struct CommandReader {
  FontData& data;
  const std::vector<DataElement*>& params;
  bool wrongType = false;

  bool Name(size_t i, std::wstring& out) {
    if (params[i]->isList) return Fail();
    out = ToUpperW(TextOf(params[i]));
    return true;
  }
  bool Int(size_t i, int& out) {
    if (params[i]->isList || !ParseIntW(TextOf(params[i]), &out)) return Fail();
    return true;
  }
  bool String(size_t i, std::wstring& out) { return data.GetStringValue(params[i], out) || Fail(); }
  bool Strings(size_t i, std::vector<std::wstring>& out) {
    return data.GetStringValues(params[i], out) || Fail();
  }
  bool Ints(size_t i, std::vector<int>& out, size_t exactly = 0) {
    if (!data.GetIntValues(params[i], out)) return Fail();
    if (exactly != 0 && out.size() != exactly) return Fail();
    return true;
  }
  bool Doubles(size_t i, std::vector<double>& out, size_t exactly) {
    if (!data.GetDoubleValues(params[i], out) || out.size() != exactly) return Fail();
    return true;
  }
  bool List(size_t i, ListDataElement& out) { return data.GetListValue(params[i], out) || Fail(); }
  bool Layer(size_t i, FontLayer*& out) { return data.GetLayer(params[i], out) || Fail(); }
  // Exactly `count` ints in one element of a resolved list.
  bool IntsOfElement(const DataElement* element, std::vector<int>& out, size_t count) {
    out.clear();
    // A bare word here would be looked up as a name; only a list can hold the values.
    if (!element->isList || !data.GetIntValues(element, out) || out.size() != count) return Fail();
    return true;
  }
  bool Fail() {
    wrongType = true;
    return false;
  }
};

bool IsOneChar(const std::wstring& s) { return s.size() == 1; }

}  // namespace

bool FontData::ExecuteCommand(ListDataElement& command) {
  std::vector<DataElement*>& elements = command.elements;
  if (elements.empty() || elements[0]->isList) return ReportError(L"Unknown Command");
  const std::wstring word = ToUpperW(TextOf(elements[0]));
  const std::vector<DataElement*> params(elements.begin() + 1, elements.end());
  CommandReader read{*this, params};
  bool wrongCount = false;
  bool mismatch = false;
  auto count = [&](size_t n) {
    if (params.size() != n) wrongCount = true;
    return !wrongCount;
  };
  // A layer command with one int for a field of the layer.
  auto layerInt = [&](int FontLayer::*field) {
    FontLayer* layer;
    int value;
    if (count(2) && read.Layer(0, layer) && read.Int(1, value)) layer->*field = value;
  };
  // A layer command with characters and one int each for a field of their records.
  auto charInts = [&](int CharData::*field) {
    FontLayer* layer;
    std::vector<std::wstring> chars;
    std::vector<int> values;
    if (count(3) && read.Layer(0, layer) && read.Strings(1, chars) && read.Ints(2, values)) {
      if (chars.size() != values.size()) {
        mismatch = true;
        return;
      }
      for (size_t i = 0; i < chars.size(); ++i) {
        if (IsOneChar(chars[i]))
          layer->GetCharData(chars[i][0])->*field = values[i];
        else
          read.Fail();
      }
    }
  };

  if (word == L"DEFINE") {
    std::wstring name;
    if (count(2) && read.Name(0, name)) {
      if (IsImmediate(name)) {
        read.Fail();
      } else {
        auto old = defineMap.find(name);
        if (old != defineMap.end()) {
          delete old->second;
          defineMap.erase(old);
        }
        if (params[1]->isList) {
          auto* list = new ListDataElement();
          if (!ResolveList(static_cast<const ListDataElement*>(params[1]), list)) {
            delete list;
            return false;
          }
          Define(name, list);
        } else if (DataElement* existing = FindDefine(TextOf(params[1]))) {
          Define(name, existing->Clone());
        } else {
          Define(name, params[1]->Clone());
        }
      }
    }
  } else if (word == L"CREATEHORZSPANRECTLIST") {
    std::wstring name;
    std::vector<int> rect;
    std::vector<int> widths;
    if (count(3) && read.Name(0, name) && read.Ints(1, rect, 4) && read.Ints(2, widths)) {
      auto* list = new ListDataElement();
      long long x = rect[0];
      for (int w : widths) {
        auto* r = new ListDataElement();
        for (long long v : {x, static_cast<long long>(rect[1]), static_cast<long long>(w),
                            static_cast<long long>(rect[3])})
          r->elements.push_back(
              new SingleDataElementW(WidenString(Format("%d", static_cast<int>(v)))));
        list->elements.push_back(r);
        x += w;
      }
      Define(name, list);
    }
  } else if (word == L"SETDEFAULTPOINTSIZE") {
    int value;
    if (count(1) && read.Int(0, value)) defaultPointSize = value;
  } else if (word == L"SETCHARMAP") {
    std::vector<std::wstring> from;
    std::vector<std::wstring> to;
    if (count(2) && read.Strings(0, from) && read.Strings(1, to)) {
      if (from.size() != to.size()) {
        mismatch = true;
      } else {
        for (size_t i = 0; i < from.size(); ++i) {
          if (IsOneChar(from[i]) && IsOneChar(to[i]))
            charMap[static_cast<unsigned>(from[i][0]) & 0xFF] =
                static_cast<unsigned char>(static_cast<unsigned>(to[i][0]) & 0xFF);
          else
            read.Fail();
        }
      }
    }
  } else if (word == L"CREATELAYER") {
    std::wstring name;
    if (count(1) && read.Name(0, name)) AddLayer(name, nullptr);
  } else if (word == L"CREATELAYERFROM") {
    std::wstring name;
    FontLayer* from;
    if (count(2) && read.Name(0, name) && read.Layer(1, from)) AddLayer(name, from);
  } else if (word == L"LAYERREQUIRETAGS" || word == L"LAYEREXCLUDETAGS") {
    FontLayer* layer;
    std::vector<std::wstring> tags;
    if (count(2) && read.Layer(0, layer) && read.Strings(1, tags)) {
      auto& target = word == L"LAYERREQUIRETAGS" ? layer->requiredTags : layer->excludedTags;
      for (const std::wstring& tag : tags) target.push_back(ToUpperW(tag));
    }
  } else if (word == L"LAYERPOINTRANGE") {
    FontLayer* layer;
    int low;
    int high;
    if (count(3) && read.Layer(0, layer) && read.Int(1, low) && read.Int(2, high)) {
      layer->minPointSize = low;
      layer->maxPointSize = high;
    }
  } else if (word == L"LAYERSETPOINTSIZE") {
    layerInt(&FontLayer::pointSize);
  } else if (word == L"LAYERSETIMAGE") {
    FontLayer* layer;
    std::wstring file;
    if (count(2) && read.Layer(0, layer) && read.String(1, file)) {
      const std::string path = ResolvePath(NarrowString(file), PathFolder(sourceFile));
      auto known = imageMap.find(path);
      if (known != imageMap.end()) {
        layer->image = known->second;
      } else {
        bool created = false;
        ImageHandle handle;
        if (app != nullptr) handle = app->GetSharedImage(path, std::string(), &created);
        if (handle.GetImage() == nullptr) return ReportError(L"Failed to Load Image");
        if (created) {
          if (MemoryImage* image = handle.GetMemoryImage()) image->Palettize();
        }
        layer->image = handle;
        imageMap[path] = handle;
      }
    }
  } else if (word == L"LAYERSETDRAWMODE") {
    FontLayer* layer;
    int mode;
    if (count(2) && read.Layer(0, layer) && read.Int(1, mode)) {
      if (mode == 0 || mode == 1)
        layer->drawMode = mode;
      else
        read.Fail();
    }
  } else if (word == L"LAYERSETCOLORMULT" || word == L"LAYERSETCOLORADD") {
    FontLayer* layer;
    std::vector<double> v;
    if (count(2) && read.Layer(0, layer) && read.Doubles(1, v, 4)) {
      const Color c(ColorChannel(v[0]), ColorChannel(v[1]), ColorChannel(v[2]), ColorChannel(v[3]));
      (word == L"LAYERSETCOLORMULT" ? layer->colorMult : layer->colorAdd) = c;
    }
  } else if (word == L"LAYERSETASCENT") {
    layerInt(&FontLayer::ascent);
  } else if (word == L"LAYERSETASCENTPADDING") {
    layerInt(&FontLayer::ascentPadding);
  } else if (word == L"LAYERSETLINESPACINGOFFSET") {
    layerInt(&FontLayer::lineSpacingOffset);
  } else if (word == L"LAYERSETOFFSET") {
    FontLayer* layer;
    std::vector<int> v;
    if (count(2) && read.Layer(0, layer) && read.Ints(1, v, 2)) layer->offset = Point(v[0], v[1]);
  } else if (word == L"LAYERSETCHARWIDTHS") {
    charInts(&CharData::width);
  } else if (word == L"LAYERSETSPACING") {
    layerInt(&FontLayer::spacing);
  } else if (word == L"LAYERSETIMAGEMAP") {
    FontLayer* layer;
    std::vector<std::wstring> chars;
    ListDataElement rects;
    if (count(3) && read.Layer(0, layer) && read.Strings(1, chars) && read.List(2, rects)) {
      if (chars.size() != rects.elements.size()) {
        mismatch = true;
      } else {
        const Image* image = layer->image.GetImage();
        if (image == nullptr) return ReportError(L"Layer image not set");
        std::vector<int> r;
        for (size_t i = 0; i < chars.size(); ++i) {
          if (!read.IntsOfElement(rects.elements[i], r, 4) || !IsOneChar(chars[i])) {
            read.Fail();
            continue;
          }
          // A negative size would also leave the image.
          const Rect rect(r[0], r[1], r[2], r[3]);
          if (!pixels::RectInsideImage(image, rect))
            return ReportError(L"Image rectangle out of bounds");
          layer->GetCharData(chars[i][0])->imageRect = rect;
        }
        long long tallest = 0;
        for (const CharPage* page : layer->charPages) {
          if (page == nullptr) continue;
          for (const CharData& c : *page)
            tallest = std::max(tallest, 0LL + c.imageRect.height + c.offset.y);
        }
        layer->defaultHeight = static_cast<int>(std::min<long long>(tallest, INT_MAX));
      }
    }
  } else if (word == L"LAYERSETCHAROFFSETS") {
    FontLayer* layer;
    std::vector<std::wstring> chars;
    ListDataElement points;
    if (count(3) && read.Layer(0, layer) && read.Strings(1, chars) && read.List(2, points)) {
      if (chars.size() != points.elements.size()) {
        mismatch = true;
      } else {
        std::vector<int> p;
        for (size_t i = 0; i < chars.size(); ++i) {
          if (!read.IntsOfElement(points.elements[i], p, 2) || !IsOneChar(chars[i])) {
            read.Fail();
            continue;
          }
          layer->GetCharData(chars[i][0])->offset = Point(p[0], p[1]);
        }
      }
    }
  } else if (word == L"LAYERSETKERNINGPAIRS") {
    FontLayer* layer;
    std::vector<std::wstring> pairs;
    std::vector<int> offsets;
    if (count(3) && read.Layer(0, layer) && read.Strings(1, pairs) && read.Ints(2, offsets)) {
      if (pairs.size() != offsets.size()) {
        mismatch = true;
      } else {
        for (size_t i = 0; i < pairs.size(); ++i) {
          if (pairs[i].size() != 2) {
            read.Fail();
            continue;
          }
          const unsigned first = static_cast<unsigned>(pairs[i][0]) & 0xFFFF;
          // A first character without glyph data has nothing to kern; the
          // remaining pairs still apply.
          if (layer->charPages[first / kCharsPerPage] == nullptr) continue;
          layer->GetCharData(pairs[i][0])->kerningOffsets[pairs[i][1]] =
              static_cast<signed char>(static_cast<unsigned char>(offsets[i] & 0xFF));
        }
      }
    }
  } else if (word == L"LAYERSETBASEORDER") {
    layerInt(&FontLayer::baseOrder);
  } else if (word == L"LAYERSETCHARORDERS") {
    charInts(&CharData::order);
  } else {
    return ReportError(L"Unknown Command");
  }

  if (wrongCount) return ReportError(L"Invalid Number of Parameters");
  if (read.wrongType) return ReportError(L"Invalid Paramater Type");
  if (mismatch) return ReportError(L"List Size Mismatch");
  return true;
}

}  // namespace Quib
