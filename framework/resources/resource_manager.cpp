/*
 * Reads resource manifests into records of images, sounds and fonts, and keeps the first error met
 * on the way. Parsing loads no resource: it fills one map per kind, keyed by id, and one list per
 * group, which the loading methods walk later. Control runs from the manifest file to its sections
 * and then to one parse method per element, and a false answer passes back up the same way. The
 * current group, its list and the defaults for path and id are members that the section code sets
 * and the element code reads. The maps own the records, while the group lists merely point at
 * them. The parser exists only during a parse, and an error recorded in that time also gets its
 * line and file.
 */
#include "framework/resources/resource_manager.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "framework/app/quib_app_base.h"
#include "framework/util/path_utils.h"
#include "framework/util/string_utils.h"

namespace Quib {

namespace {

// Animations longer than this many cels are not laid out in advance: a
// manifest's cel count alone must not decide an allocation.
constexpr int kMaxAnimCels = 65536;

// Returns a pointer into the element, so that an absent attribute (null) can be told from an empty
// one. The pointer must not outlive the element or a change to its attributes.
const std::wstring* FindAttribute(const XmlItem& element, const wchar_t* name) {
  auto it = element.attributes.find(name);
  return it == element.attributes.end() ? nullptr : &it->second;
}

bool HasAttribute(const XmlItem& element, const wchar_t* name) {
  return FindAttribute(element, name) != nullptr;
}

std::string NarrowAttribute(const XmlItem& element, const wchar_t* name) {
  const std::wstring* value = FindAttribute(element, name);
  return value != nullptr ? NarrowString(*value) : std::string();
}

// An optionally signed decimal after leading blanks, up to the first
// character that is no digit; 0 when there is none (saturating).
int ReadDecimal(const std::string& text) {
  // strtol saturates at the range of long, which may be wider than int, so the clamp finishes the
  // job: "99999999999" gives 2147483647, "12pt" gives 12 and "abc" gives 0.
  errno = 0;
  const long value = std::strtol(text.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

// Splits at commas without dropping empty pieces, so positions in the list are kept: "5,,7" gives
// 5, 0, 7 and an empty text gives a single 0.
std::vector<int> ParseIntList(const std::string& text) {
  std::vector<int> values;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    // For the last piece comma is npos, and the huge length that results makes substr take the
    // rest of the text.
    values.push_back(ReadDecimal(text.substr(start, comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return values;
}

// Takes off one slash of either kind at most, so "images\" and "images/" both become "images".
std::string WithoutTrailingSlash(std::string text) {
  if (!text.empty() && (text.back() == '\\' || text.back() == '/')) text.pop_back();
  return text;
}

// The input ended inside a section: false, recorded as an error unless the
// reader failed (the caller records the reader's own text then).
bool SectionCutShort(ResourceManager& manager) {
  if (manager.parser->Failed()) return false;
  return manager.Fail("The file ends inside a Resources section");
}

}  // namespace

// The deleter travels with the maker, so whoever installs a manager type also says how it is
// destroyed.
void InstallResourceManager() {
  QuibAppBase::SetResourceManagerMaker([](QuibAppBase* app) { return new ResourceManager(app); },
                                       [](ResourceManager* manager) { delete manager; });
}

namespace {
// A maker installed by a layer's own start-up code before this one runs stays.
[[maybe_unused]] const bool gFrameworkMakerInstalled = [] {
  // Runs as a static initialiser; the variable is there to trigger it and records whether this
  // maker was put in.
  if (QuibAppBase::GetResourceManagerMaker() != nullptr) return false;
  InstallResourceManager();
  return true;
}();
}  // namespace

ResourceManager::ResourceManager(QuibAppBase* application) : app(application) {}

// Sound records give their ids back through the application's sound manager here, so that manager
// must still be alive, or its pointer null, when this runs.
ResourceManager::~ResourceManager() {
  DeleteMap(imageMap);
  DeleteMap(soundMap);
  DeleteMap(fontMap);
  delete parser;
}

// The path has to be stored before Fail sets hadError. A later failure leaves it alone, so
// failedFile and errorText describe the same error.
bool ResourceManager::FailToLoad(const std::string& kind, const std::string& path) {
  if (!hadError) failedFile = path;
  return Fail("Failed to load " + kind + ": " + path);
}

// Returns false even when the text is dropped, which lets callers write "return Fail(...)". The
// place is read from the live parser, so parse errors must be recorded before the parser is
// deleted.
bool ResourceManager::Fail(const std::string& text) {
  if (hadError) return false;
  hadError = true;
  errorText = text;
  if (parser != nullptr) {
    const int line = parser->GetLineNumber();
    if (line > 0) errorText += " on Line " + std::to_string(line);
    const std::string file = parser->CurrentFile();
    if (!file.empty()) errorText += " in File '" + file + "'";
  }
  return false;
}

// Does not clear an earlier error: with one still recorded the manifest is parsed, yet the answer
// is false.
bool ResourceManager::ParseResourcesFile(const std::string& fileName) {
  delete parser;
  parser = new XMLParser();
  if (!parser->Open(fileName)) {
    Fail("Resource file not found: " + fileName);
  } else {
    XmlItem item;
    bool found = false;
    for (;;) {
      if (!parser->ReadNextElement(item)) {
        // Empty when the file simply ended: then only the place is told.
        Fail(NarrowString(parser->GetError()));
        // The reader's error is already recorded here, so the "Expecting ResourceManifest tag"
        // below changes nothing in this case.
        break;
      }
      if (item.kind == XmlItem::kStartTag) {
        // The first start tag decides; whatever the reader delivers ahead of it is skipped.
        found = item.value == L"ResourceManifest";
        break;
      }
    }
    if (!found) Fail("Expecting ResourceManifest tag");
  }
  // Called after a failure as well, because it also frees the parser and turns the recorded state
  // into the answer.
  return ParseResources();
}

bool ResourceManager::ParseResources() {
  if (parser == nullptr) return !hadError;
  XmlItem item;
  if (!parser->Failed()) {
    bool closed = false;
    while (parser->ReadNextElement(item)) {
      if (item.kind == XmlItem::kEndTag) {
        // ParseResourcesSection consumes the end tags of its section and elements, so one that
        // arrives here closes the manifest.
        closed = true;
      } else if (item.kind == XmlItem::kStartTag) {
        if (item.value != L"Resources") {
          Fail("Invalid Section '" + NarrowString(item.value) + "'");
          break;
        }
        currentGroup = NarrowAttribute(item, L"id");
        // Map nodes do not move, so this pointer stays valid while other groups are added. A
        // second section with the same id finds the same list and appends to it.
        currentList = &groups[currentGroup];
        if (currentGroup.empty()) {
          Fail("No id specified.");
          break;
        }
        // On false either an error is recorded or the reader has failed, and the checks after the
        // loop cover both cases.
        if (!ParseResourcesSection()) break;
      } else if (item.kind == XmlItem::kText) {
        Fail("Element Not Expected '" + NarrowString(item.value) + "'");
        break;
      }
    }
    // A file cut short between two elements reads without a fault.
    if (!closed && !parser->Failed()) Fail("The file ends before </ResourceManifest>");
  }
  // Must come before the delete, since both the reader's text and the place added by Fail come
  // from the parser.
  if (parser->Failed()) Fail(NarrowString(parser->GetError()));
  delete parser;
  parser = nullptr;
  return !hadError;
}

// Handles one Resources section up to its end tag. The parse methods it calls look at the start
// tag's attributes, and the matching end tag is consumed here.
bool ResourceManager::ParseResourcesSection() {
  XmlItem item;
  while (parser->ReadNextElement(item)) {
    if (item.kind == XmlItem::kStartTag) {
      bool ok;
      if (item.value == L"Image") {
        ok = ParseImageResource(item);
      } else if (item.value == L"Sound") {
        ok = ParseSoundResource(item);
      } else if (item.value == L"Font") {
        ok = ParseFontResource(item);
      } else if (item.value == L"SetDefaults") {
        ok = ParseSetDefaults(item);
      } else {
        return Fail("Invalid Section '" + NarrowString(item.value) + "'");
      }
      if (!ok) return false;
      // An element may hold no content: the next item has to be its end tag, which the reader must
      // deliver for the short form <Image ... /> too. An end tag met at the top of the loop
      // therefore closes the section.
      if (!parser->ReadNextElement(item)) return SectionCutShort(*this);
      if (item.kind != XmlItem::kEndTag) return Fail("Unexpected element found.");
    } else if (item.kind == XmlItem::kText) {
      return Fail("Element Not Expected '" + NarrowString(item.value) + "'");
    } else if (item.kind == XmlItem::kEndTag) {
      return true;
    }
  }
  return SectionCutShort(*this);
}



// The defaults affect elements that follow and are not reset at the end of a section or manifest.
// An attribute left out keeps its former default. For example, path="art\" and idprefix="IMG_"
// turn a later path="tree.png" id="TREE" into "art/tree.png" and "IMG_TREE".
bool ResourceManager::ParseSetDefaults(const XmlItem& element) {
  if (const std::wstring* path = FindAttribute(element, L"path"))
    defaultPath = WithoutTrailingSlash(NarrowString(*path)) + "/";
  if (const std::wstring* prefix = FindAttribute(element, L"idprefix"))
    defaultIdPrefix = WithoutTrailingSlash(NarrowString(*prefix));
  return true;
}

// Fills the fields shared by all kinds and enters the record in its map and group list. Ownership
// depends on the answer: on true the map owns the record, on false nothing here keeps the pointer
// and the caller must free it.
bool ResourceManager::ParseCommonResource(const XmlItem& element, BaseRes* record,
                                          ResMap& records) {
  const std::wstring* path = FindAttribute(element, L"path");
  if (path == nullptr || path->empty()) return Fail("No path specified.");
  record->attributes = element.attributes;
  record->fromProgram = false;
  const std::string narrowPath = NarrowString(*path);
  // A leading '!' marks a special source, not a file, so defaultPath must not be put in front;
  // ParseFontResource and LoadFontRes look for their prefixes at position 0.
  if (narrowPath[0] == '!') {
    record->path = narrowPath;
    record->fromProgram = narrowPath == "!program";
  } else {
    record->path = defaultPath + narrowPath;
  }
  if (const std::wstring* id = FindAttribute(element, L"id"))
    record->id = defaultIdPrefix + NarrowString(*id);
  else
    record->id = defaultIdPrefix + PathFileName(record->path, true);
  record->group = currentGroup;
  // emplace leaves the map unchanged for a known id. Testing it before the push_back keeps a
  // rejected record out of the group list. Ids need to be unique per kind only, as each kind has
  // its own map.
  if (!records.emplace(record->id, record).second) return Fail("Resource already defined.");
  if (currentList != nullptr) currentList->push_back(record);
  return true;
}

bool ResourceManager::ParseSoundResource(const XmlItem& element) {
  auto record = std::make_unique<SoundRes>();
  record->app = app;
  if (!ParseCommonResource(element, record.get(), soundMap)) return false;
  // The map owns the record from here on, so the smart pointer has to let go; releasing earlier
  // would leak a rejected record.
  SoundRes* sound = record.release();
  if (const std::wstring* volume = FindAttribute(element, L"volume")) {
    const std::string text = NarrowString(*volume);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // A text without a number leaves the default of -1.0, which LoadSoundRes takes as "no volume
    // given".
    if (end != text.c_str()) sound->volume = value;
  }
  if (const std::wstring* pan = FindAttribute(element, L"pan")) {
    const std::string text = NarrowString(*pan);
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str())
      sound->pan = static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
  }
  return true;
}

bool ResourceManager::ParseImageResource(const XmlItem& element) {
  auto record = std::make_unique<ImageRes>();
  if (!ParseCommonResource(element, record.get(), imageMap)) return false;
  ImageRes* image = record.release();
  // These flags go by presence, not value: nopal="false" still switches the palette off.
  image->palettize = !HasAttribute(element, L"nopal");
  image->a4r4g4b4 = HasAttribute(element, L"a4r4g4b4");
  image->a8r8g8b8 = HasAttribute(element, L"a8r8g8b8");
  image->minSubdivide = HasAttribute(element, L"minsubdivide");
  image->keepInSurface = HasAttribute(element, L"ddsurface");
  // The mode is asked at parse time, so nobits2d and nobits3d are settled here and a later change
  // of mode does not alter the record.
  const bool is3D = app != nullptr && app->Is3DMode();
  image->releaseBits = HasAttribute(element, L"nobits") ||
                       (HasAttribute(element, L"nobits3d") && is3D) ||
                       (HasAttribute(element, L"nobits2d") && !is3D);
  if (const std::wstring* alpha = FindAttribute(element, L"alphaimage"))
    image->alphaImagePath = defaultPath + NarrowString(*alpha);
  if (const std::wstring* color = FindAttribute(element, L"alphacolor")) {
    const std::string text = NarrowString(*color);
    char* end = nullptr;
    // Read as hexadecimal, with or without "0x"; a text with no hex digits at its start keeps the
    // white default.
    const unsigned long value = std::strtoul(text.c_str(), &end, 16);
    if (end != text.c_str()) image->alphaColor = static_cast<uint32_t>(value);
  }
  if (const std::wstring* grid = FindAttribute(element, L"alphagrid"))
    image->alphaGridPath = defaultPath + NarrowString(*grid);
  image->variant = NarrowAttribute(element, L"variant");
  if (HasAttribute(element, L"rows")) image->rows = ReadDecimal(NarrowAttribute(element, L"rows"));
  if (HasAttribute(element, L"cols")) image->cols = ReadDecimal(NarrowAttribute(element, L"cols"));

  if (const std::wstring* anim = FindAttribute(element, L"anim")) {
    const std::string name = NarrowString(*anim);
    // The names match in any letter case. An unknown one fails the parse, but the record already
    // belongs to the map and is freed with it.
    int type;
    if (strcasecmp(name.c_str(), "none") == 0)
      type = AnimInfo::ANIM_NONE;
    else if (strcasecmp(name.c_str(), "once") == 0)
      type = AnimInfo::ANIM_ONCE;
    else if (strcasecmp(name.c_str(), "loop") == 0)
      type = AnimInfo::ANIM_LOOP;
    else if (strcasecmp(name.c_str(), "pingpong") == 0)
      type = AnimInfo::ANIM_PINGPONG;
    else
      return Fail("Invalid animation type.");
    image->animInfo.animType = type;
    if (type != AnimInfo::ANIM_NONE) {
      AnimInfo& info = image->animInfo;
      if (HasAttribute(element, L"framedelay"))
        info.frameDelay = ReadDecimal(NarrowAttribute(element, L"framedelay"));
      int beginDelay = 0;
      int endDelay = 0;
      if (HasAttribute(element, L"begindelay"))
        beginDelay = ReadDecimal(NarrowAttribute(element, L"begindelay"));
      if (HasAttribute(element, L"enddelay"))
        endDelay = ReadDecimal(NarrowAttribute(element, L"enddelay"));
      if (HasAttribute(element, L"perframedelay"))
        info.perFrameDelay = ParseIntList(NarrowAttribute(element, L"perframedelay"));
      if (HasAttribute(element, L"framemap"))
        info.frameMap = ParseIntList(NarrowAttribute(element, L"framemap"));
      // The longer side of the grid counts as the animation's length: 1 row and 8 columns give 8
      // cels, and so do 4 rows and 8 columns. Delays and maps are filled in before Compute runs.
      const int cels = std::min(std::max(image->rows, image->cols), kMaxAnimCels);
      info.Compute(cels, beginDelay, endDelay);
    }
  }
  return true;
}

bool ResourceManager::ParseFontResource(const XmlItem& element) {
  auto record = std::make_unique<FontRes>();
  if (!ParseCommonResource(element, record.get(), fontMap)) return false;
  FontRes* font = record.release();
  if (const std::wstring* image = FindAttribute(element, L"image"))
    font->imagePath = NarrowString(*image);
  if (const std::wstring* tags = FindAttribute(element, L"tags")) font->tags = NarrowString(*tags);
  // The prefix is still at the front because ParseCommonResource leaves '!' paths as they are.
  // "!sys:Sans" becomes the font name "Sans", whereas a "!ref:" path stays whole until LoadFontRes
  // resolves it.
  if (font->path.compare(0, 5, "!sys:") == 0) {
    font->sysFont = true;
    font->path = font->path.substr(5);
    if (HasAttribute(element, L"size")) font->size = ReadDecimal(NarrowAttribute(element, L"size"));
    // A size that is no number reads as 0 and is refused here along with negative ones.
    if (!HasAttribute(element, L"size") || font->size < 1) return Fail("SysFont needs point size");
    font->bold = HasAttribute(element, L"bold");
    font->italic = HasAttribute(element, L"italic");
    font->underline = HasAttribute(element, L"underline");
  }
  return true;
}

// The two cases count differently: an empty group counts the whole map, "!program" records
// included, while a named group leaves those out, as loading skips them. A group of three images
// with one "!program" gives 2.
int ResourceManager::CountRecords(const ResMap& records, const std::string& group) const {
  if (group.empty()) return static_cast<int>(records.size());
  int count = 0;
  for (const auto& [id, record] : records)
    if (record->group == group && !record->fromProgram) ++count;
  return count;
}

int ResourceManager::GetNumImages(const std::string& group) const {
  return CountRecords(imageMap, group);
}
int ResourceManager::GetNumSounds(const std::string& group) const {
  return CountRecords(soundMap, group);
}
int ResourceManager::GetNumFonts(const std::string& group) const {
  return CountRecords(fontMap, group);
}
int ResourceManager::GetNumResources(const std::string& group) const {
  return GetNumImages(group) + GetNumSounds(group) + GetNumFonts(group);
}

// Uses find so that asking about an unknown group adds no entry.
int ResourceManager::GetUseCount(const std::string& group) const {
  auto it = useCounts.find(group);
  return it == useCounts.end() ? 0 : it->second;
}

// DeleteResource comes first because deleting a sound record does not by itself release its sound
// id. The group lists keep their pointers to the deleted records, so they must not be walked
// afterwards.
void ResourceManager::DeleteMap(ResMap& records) {
  for (auto& [id, record] : records) {
    record->DeleteResource();
    delete record;
  }
  records.clear();
}

}  // namespace Quib
