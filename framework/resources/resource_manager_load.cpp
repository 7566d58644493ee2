// Loading, look-up and unloading of the declared resources.
#include <memory>

#include "framework/app/quib_app_base.h"
#include "framework/ddimage/dd_image.h"
#include "framework/fonts/image_font.h"
#include "framework/fonts/sys_font.h"
#include "framework/imagelib/image_file.h"
#include "framework/resources/resource_manager.h"
#include "framework/sound/sound_manager.h"
#include "framework/util/string_utils.h"

namespace Quib {

namespace {

// The alpha of the source's pixels (their lowest byte) into the rectangle of
// the image at (x, y); the caller checked that it fits.
void TakeAlpha(uint32_t* bits, int imageWidth, int x, int y, const ImageLib::Image& alpha) {
  // The size_t casts make the row offsets in the wide type, and the two pictures step by their own
  // widths.
  for (int row = 0; row < alpha.height; ++row) {
    uint32_t* out = bits + static_cast<size_t>(y + row) * imageWidth + x;
    const uint32_t* in = alpha.bits + static_cast<size_t>(row) * alpha.width;
    // The colour stays and the top byte is replaced: 0xFF102030 with a mask pixel of 0x00000040
    // becomes 0x40102030.
    for (int col = 0; col < alpha.width; ++col)
      out[col] = (out[col] & 0xFFFFFFu) | (in[col] & 0xFFu) << 24;
  }
}

}  // namespace

// Resetting the id makes a second call harmless and lets IsLoaded report the sound as not loaded,
// so it can be loaded again.
void ResourceManager::SoundRes::DeleteResource() {
  if (soundId >= 0 && app != nullptr && app->soundManager != nullptr)
    app->soundManager->ReleaseSound(static_cast<unsigned int>(soundId));
  soundId = -1;
}

// Lets go of this record's handle; the declaration and its attributes stay for a later load.
void ResourceManager::ImageRes::DeleteResource() { image.Release(); }

// DeleteResource nulls both pointers, so running it again here after DeleteMap has called it does
// no harm.
ResourceManager::FontRes::~FontRes() { FontRes::DeleteResource(); }

// The font goes before the picture it may have been built on.
void ResourceManager::FontRes::DeleteResource() {
  delete font;
  font = nullptr;
  delete image;
  image = nullptr;
}

// The kind field picks the cast, so it must agree with the record's real type. LoadNextResource
// uses the answer to skip what an earlier look-up or load brought in.
bool ResourceManager::IsLoaded(const BaseRes* record) const {
  switch (record->kind) {
    case BaseRes::kImage:
      return static_cast<const ImageRes*>(record)->image.GetImage() != nullptr;
    case BaseRes::kSound:
      return static_cast<const SoundRes*>(record)->soundId != -1;
    default:
      return static_cast<const FontRes*>(record)->font != nullptr;
  }
}

// Replaces the alpha of the whole picture with the mask's lowest byte. TakeAlpha checks no bounds,
// so the sizes must be equal before it runs.
bool ResourceManager::ApplyAlphaImage(ImageRes* record, MemoryImage* image) {
  std::unique_ptr<ImageLib::Image> alpha(ImageLib::LoadImageFile(record->alphaImagePath, true));
  if (!alpha) return FailToLoad("image", record->alphaImagePath);
  uint32_t* bits = image->GetBits();
  if (bits == nullptr || alpha->width != image->width || alpha->height != image->height)
    return Fail("AlphaImage size mismatch between " + record->path + " and " +
                record->alphaImagePath);
  TakeAlpha(bits, image->width, 0, 0, *alpha);
  image->MarkBitsChanged();
  return true;
}

// Stamps one cel-sized mask onto every cel of the grid. The cel size is a whole-number division: a
// 100x60 picture with 4 columns and 3 rows needs a 25x20 mask. With a width of 101 the mask is
// still 25 wide, and the last pixel column keeps its alpha.
bool ResourceManager::ApplyAlphaGrid(ImageRes* record, MemoryImage* image) {
  std::unique_ptr<ImageLib::Image> alpha(ImageLib::LoadImageFile(record->alphaGridPath, true));
  if (!alpha) return FailToLoad("image", record->alphaGridPath);
  uint32_t* bits = image->GetBits();
  // A grid of no rows or columns has no cel to match.
  const bool validGrid = record->rows > 0 && record->cols > 0;
  // validGrid has to be tested ahead of the divisions, since a manifest can give 0 rows or
  // columns.
  if (bits == nullptr || !validGrid || alpha->width != image->width / record->cols ||
      alpha->height != image->height / record->rows)
    return Fail("GridAlphaImage size mismatch between " + record->path + " and " +
                record->alphaGridPath);
  for (int row = 0; row < record->rows; ++row)
    for (int col = 0; col < record->cols; ++col)
      TakeAlpha(bits, image->width, col * alpha->width, row * alpha->height, *alpha);
  image->MarkBitsChanged();
  return true;
}

// Fetches the shared picture, then applies the record's settings to it. The picture may serve
// several records, so the settings written here are seen by its other users too. record->image is
// set after the alpha steps, so a failure there leaves the record unloaded.
bool ResourceManager::LoadImageRes(ImageRes* record) {
  if (app == nullptr) return Fail("Failed to load image: " + record->path);
  bool isNew = false;
  // The compose colour is a global, not an argument. It holds the record's value just for this
  // call and goes back to white before any return can skip that.
  ImageLib::AlphaComposeColor = record->alphaColor;
  ImageHandle handle = app->GetSharedImage(record->path, record->variant, &isNew);
  ImageLib::AlphaComposeColor = 0xFFFFFF;
  DDImage* image = handle.GetSharedDDImage();
  if (image == nullptr) return FailToLoad("image", record->path);
  // A picture that was already shared has been through this on its first load, so the alpha files
  // are not read again.
  if (isNew) {
    if (!record->alphaImagePath.empty() && !ApplyAlphaImage(record, image)) return false;
    if (!record->alphaGridPath.empty() && !ApplyAlphaGrid(record, image)) return false;
  }
  // The alpha bytes may have just changed, and the translucency test below relies on up-to-date
  // flags.
  image->UpdateAlphaFlags();
  record->image = handle;
  image->purgeBits = record->releaseBits;
  if (record->keepInSurface) {
    image->UpdateAlphaFlags();
    // A translucent picture ignores the ddsurface request; an opaque one also drops its bits,
    // whatever releaseBits said.
    if (!image->hasTranslucency) {
      image->keepInSurface = true;
      image->purgeBits = true;
    }
  }
  if (record->palettize) {
    // With a surface already present the conversion is not done here, just noted as wanted.
    if (image->surface == nullptr)
      image->Palettize();
    else
      image->wantPalette = true;
  }
  // Bits are added and none cleared, so flags set through another record of the same picture
  // remain.
  if (record->a4r4g4b4) image->texFlags |= 4;
  if (record->a8r8g8b8) image->texFlags |= 8;
  if (record->minSubdivide) image->texFlags |= 1;
  if (record->animInfo.animType != AnimInfo::ANIM_NONE) {
    // The shared picture may carry an AnimInfo from an earlier record. It gets its own copy, so
    // the record's stays untouched.
    delete image->animInfo;
    image->animInfo = new AnimInfo(record->animInfo);
  }
  image->numRows = record->rows;
  image->numCols = record->cols;
  // Comes after the alpha steps and Palettize, which need the bits to be there.
  if (image->purgeBits) image->ReleaseBits();
  ResourceLoadedHook(record);
  return true;
}

// The id is stored in the record after the load succeeded, so a failed sound still counts as not
// loaded. A missing sound manager is reported like a lack of free ids.
bool ResourceManager::LoadSoundRes(SoundRes* record) {
  SoundManager* sounds = app != nullptr ? app->soundManager : nullptr;
  const int id = sounds != nullptr ? sounds->GetFreeSoundId() : -1;
  if (id < 0) return Fail("Out of free sound ids");
  if (!sounds->LoadSound(static_cast<unsigned int>(id), record->path))
    return FailToLoad("sound", record->path);
  // Negative means no volume was given; 0.0 is a real setting and is passed on.
  if (record->volume >= 0.0) sounds->SetBaseVolume(static_cast<unsigned int>(id), record->volume);
  if (record->pan != 0) sounds->SetBasePan(static_cast<unsigned int>(id), record->pan);
  record->soundId = id;
  ResourceLoadedHook(record);
  return true;
}

// Builds the font from one of four sources: the system, a clone of another font, a font file, or a
// font file with a separate picture. A system font is the one source that works without an
// application.
bool ResourceManager::LoadFontRes(FontRes* record) {
  Font* font = nullptr;
  if (record->sysFont) {
    font = new SysFont(record->path, record->size, record->bold, record->italic, record->underline);
  } else if (app == nullptr) {
    return Fail("Failed to load font: " + record->path);
  } else if (record->imagePath.empty()) {
    if (record->path.compare(0, 5, "!ref:") == 0) {
      const std::string refId = record->path.substr(5);
      // GetFont does not load, so the font referred to must be loaded already, for instance by
      // standing earlier in the group.
      Font* other = GetFont(refId);
      if (other == nullptr) return Fail("Ref font not found: " + refId);
      font = other->Clone();
    } else {
      font = new ImageFont(app, record->path);
    }
  } else {
    DDImage* image = app->LoadImageFile(record->imagePath, true);
    if (image == nullptr) return FailToLoad("image", record->imagePath);
    // A picture left from an earlier attempt is freed first. The record owns the new one at once,
    // so it is not lost if the font below fails.
    delete record->image;
    record->image = image;
    font = new ImageFont(image, record->path);
  }
  if (auto* imageFont = dynamic_cast<ImageFont*>(font)) {
    if (!imageFont->IsInitialized()) {
      delete font;
      return FailToLoad("font", record->path);
    }
    if (!record->tags.empty()) {
      // Any length: the tags are split in place, token by token.
      const std::string& tags = record->tags;
      size_t at = 0;
      // For "big, red" the first round takes 0 to 3, "big"; the second starts at 5, finds no
      // separator and takes the rest, "red". Then at is npos, which ends the loop.
      while (at < tags.size()) {
        const size_t start = tags.find_first_not_of(", \r\n\t", at);
        if (start == std::string::npos) break;
        const size_t end = tags.find_first_of(", \r\n\t", start);
        imageFont->AddTag(tags.substr(start, end - start));
        at = end;
      }
      imageFont->PrepareLayers();
    }
  }
  record->font = font;
  ResourceLoadedHook(record);
  return true;
}

// The cursor moves on before the load, so a record that fails is not tried again in this run.
// "!program" records and loaded ones are passed over without ending the call.
bool ResourceManager::LoadNextResource() {
  if (hadError || currentList == nullptr) return false;
  while (loadCursor < currentList->size()) {
    BaseRes* record = (*currentList)[loadCursor++];
    if (record->fromProgram || IsLoaded(record)) continue;
    switch (record->kind) {
      case BaseRes::kImage:
        return LoadImageRes(static_cast<ImageRes*>(record));
      case BaseRes::kSound:
        return LoadSoundRes(static_cast<SoundRes*>(record));
      default:
        return LoadFontRes(static_cast<FontRes*>(record));
    }
  }
  return false;
}

// Begins a run over the group and counts one use, which an UnloadGroup has to balance. An unknown
// name gets an empty list, so loading it succeeds with nothing to do.
void ResourceManager::StartLoadResources(const std::string& group) {
  errorText.clear();
  failedFile.clear();
  hadError = false;
  currentGroup = group;
  currentList = &groups[group];
  loadCursor = 0;
  ++useCounts[group];
}

void ResourceManager::MarkGroupLoaded(const std::string& group) { loadedGroups.insert(group); }

// The use is counted even if the group is loaded already or the load fails. After a failure the
// records loaded so far stay loaded and the group is not marked, so another call picks up the
// rest.
bool ResourceManager::LoadResources(const std::string& group) {
  errorText.clear();
  failedFile.clear();
  hadError = false;
  StartLoadResources(group);
  if (IsGroupLoaded(group)) return true;
  while (LoadNextResource()) {
  }
  if (hadError) return false;
  MarkGroupLoaded(group);
  return true;
}

// Two loads need two unloads: the count goes 2, 1, 0 and the objects are freed at 0. A group whose
// count is 0 from the start is freed too, which covers resources loaded singly by a look-up.
void ResourceManager::UnloadGroup(const std::string& group) {
  int& count = useCounts[group];
  if (count > 0) --count;
  if (count != 0) return;
  DeleteResources(imageMap, group);
  DeleteResources(soundMap, group);
  DeleteResources(fontMap, group);
  loadedGroups.erase(group);
}

void ResourceManager::DeleteResources(ResMap& records, const std::string& group) {
  for (auto& [id, record] : records)
    if (group.empty() || record->group == group) record->DeleteResource();
}

// Does not load: an unknown id and a declared but unloaded one both give a handle without a
// picture.
ImageHandle ResourceManager::GetImage(const std::string& id) {
  auto it = imageMap.find(id);
  if (it == imageMap.end()) return ImageHandle();
  return static_cast<ImageRes*>(it->second)->image;
}

// Loads this one record without touching the use count or the group's loaded mark. A failure stays
// recorded, and LoadNextResource then stops until the error is reset.
ImageHandle ResourceManager::GetImageOrLoad(const std::string& id) {
  auto it = imageMap.find(id);
  if (it == imageMap.end()) return ImageHandle();
  auto* record = static_cast<ImageRes*>(it->second);
  if (record->fromProgram) return ImageHandle();
  if (record->image.GetImage() == nullptr && !LoadImageRes(record)) return ImageHandle();
  return record->image;
}

Font* ResourceManager::GetFont(const std::string& id) {
  auto it = fontMap.find(id);
  return it == fontMap.end() ? nullptr : static_cast<FontRes*>(it->second)->font;
}

// Works as GetImageOrLoad does. The record keeps ownership of the font, so the pointer is good
// until the font is unloaded.
Font* ResourceManager::GetFontOrLoad(const std::string& id) {
  auto it = fontMap.find(id);
  if (it == fontMap.end()) return nullptr;
  auto* record = static_cast<FontRes*>(it->second);
  if (record->fromProgram) return nullptr;
  if (record->font == nullptr && !LoadFontRes(record)) return nullptr;
  return record->font;
}

// Does not load either, so a declared but unloaded image also throws. Fail keeps the first error,
// so the exception may carry the text of an earlier failure.
ImageHandle ResourceManager::GetImageThrow(const std::string& id) {
  auto it = imageMap.find(id);
  if (it != imageMap.end()) {
    auto* record = static_cast<ImageRes*>(it->second);
    if (record->image.GetImage() != nullptr) return record->image;
  }
  Fail("Image resource not found: " + id);
  throw ResourceManagerException(GetErrorText());
}

int ResourceManager::GetSoundThrow(const std::string& id) {
  auto it = soundMap.find(id);
  if (it != soundMap.end()) {
    auto* record = static_cast<SoundRes*>(it->second);
    // 0 is a valid sound id, hence the comparison with -1.
    if (record->soundId != -1) return record->soundId;
  }
  Fail("Sound resource not found: " + id);
  throw ResourceManagerException(GetErrorText());
}

Font* ResourceManager::GetFontThrow(const std::string& id) {
  auto it = fontMap.find(id);
  if (it != fontMap.end()) {
    auto* record = static_cast<FontRes*>(it->second);
    if (record->font != nullptr) return record->font;
  }
  Fail("Font resource not found: " + id);
  throw ResourceManagerException(GetErrorText());
}

}  // namespace Quib
