#pragma once
#include <exception>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/ddimage/image_handle.h"
#include "framework/graphics/image.h"
#include "framework/util/xml_reader.h"

namespace Quib {

class Font;
class MemoryImage;
class QuibAppBase;

// Thrown by the look-ups that must succeed; carries the manager's error text.
class ResourceManagerException : public std::exception {
 public:
  explicit ResourceManagerException(const std::string& text) : message(text) {}
  const char* what() const noexcept override { return message.c_str(); }

  std::string message;
};

// Named images, sounds and fonts declared in groups by resource manifests
// ("ResourceManifest" files), loaded a group at once, one resource per call,
// or on the first look-up. Failures are kept as one error text (the first
// since the last reset); the operations answer a bool.
//
// The virtual operations are declared in their fixed order; derived managers
// override them by that order.
class ResourceManager {
 public:
  struct BaseRes {
    enum { kImage = 0, kSound = 1, kFont = 2 };

    virtual ~BaseRes() = default;
    // Frees what was loaded; the record stays declared.
    virtual void DeleteResource() {}

    int kind = kImage;
    std::string id;
    std::string group;
    std::string path;
    XmlItem::AttributeMap attributes;
    bool fromProgram = false;  // the path is "!program"
  };

  struct SoundRes : BaseRes {
    SoundRes() { kind = kSound; }
    void DeleteResource() override;

    QuibAppBase* app = nullptr;  // gives the sound manager
    int soundId = -1;
    double volume = -1.0;
    int pan = 0;
  };

  struct ImageRes : BaseRes {
    ImageRes() { kind = kImage; }
    void DeleteResource() override;

    ImageHandle image;
    std::string alphaImagePath;
    std::string alphaGridPath;
    std::string variant;
    bool palettize = true;
    bool a4r4g4b4 = false;
    bool a8r8g8b8 = false;
    bool keepInSurface = false;
    bool releaseBits = false;
    bool minSubdivide = false;
    int rows = 1;
    int cols = 1;
    uint32_t alphaColor = 0xFFFFFF;
    AnimInfo animInfo;
  };

  struct FontRes : BaseRes {
    FontRes() { kind = kFont; }
    ~FontRes() override;
    void DeleteResource() override;

    Font* font = nullptr;    // owned
    Image* image = nullptr;  // of an image-cut font; owned
    std::string imagePath;
    std::string tags;
    bool sysFont = false;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int size = 0;
  };

  using ResMap = std::map<std::string, BaseRes*>;
  using ResList = std::vector<BaseRes*>;

  explicit ResourceManager(QuibAppBase* app);
  ResourceManager(const ResourceManager&) = delete;
  ResourceManager& operator=(const ResourceManager&) = delete;

  // --- virtual operations, in order ---------------------------------------
  virtual bool ParseCommonResource(const XmlItem& element, BaseRes* record, ResMap& records);
  virtual bool ParseSoundResource(const XmlItem& element);
  virtual bool ParseImageResource(const XmlItem& element);
  virtual bool ParseFontResource(const XmlItem& element);
  virtual bool ParseSetDefaults(const XmlItem& element);
  virtual bool ParseResourcesSection();
  // Lowers the group's use count; at 0 frees its loaded objects.
  virtual void UnloadGroup(const std::string& group);
  // Frees the loaded objects of the map's records in the group (all for "").
  virtual void DeleteResources(ResMap& records, const std::string& group);
  virtual bool LoadImageRes(ImageRes* record);
  virtual bool LoadFontRes(FontRes* record);
  virtual bool LoadSoundRes(SoundRes* record);
  virtual ~ResourceManager();
  // Loads the next unloaded record of the current group; false at its end or
  // on failure (tell them apart with HadError).
  virtual bool LoadNextResource();
  virtual void ResourceLoadedHook(BaseRes*) {}
  virtual void StartLoadResources(const std::string& group);
  virtual void MarkGroupLoaded(const std::string& group);
  virtual bool LoadResources(const std::string& group);
  virtual ImageHandle GetImageThrow(const std::string& id);
  virtual int GetSoundThrow(const std::string& id);
  virtual Font* GetFontThrow(const std::string& id);

  // --- non-virtual operations --------------------------------------------
  // Parses one manifest; true when no error is recorded afterwards.
  bool ParseResourcesFile(const std::string& fileName);
  bool ParseResources();
  // Records the error (the first one wins); always false.
  bool Fail(const std::string& text);
  // Records that a data file did not load: its kind ("image") and path.
  bool FailToLoad(const std::string& kind, const std::string& path);
  bool HadError() const { return hadError; }
  std::string GetErrorText() const { return errorText; }
  // The data file whose load gave the recorded error; empty for other errors.
  const std::string& GetFailedFile() const { return failedFile; }
  bool IsGroupLoaded(const std::string& group) const { return loadedGroups.count(group) != 0; }
  void DeleteMap(ResMap& records);
  int GetNumImages(const std::string& group) const;
  int GetNumSounds(const std::string& group) const;
  int GetNumFonts(const std::string& group) const;
  int GetNumResources(const std::string& group) const;
  ImageHandle GetImage(const std::string& id);
  ImageHandle GetImageOrLoad(const std::string& id);
  Font* GetFont(const std::string& id);
  Font* GetFontOrLoad(const std::string& id);
  bool ApplyAlphaImage(ImageRes* record, MemoryImage* image);
  bool ApplyAlphaGrid(ImageRes* record, MemoryImage* image);
  // The group's use count (0 when it has none).
  int GetUseCount(const std::string& group) const;

  ResMap imageMap;
  ResMap soundMap;
  ResMap fontMap;
  XMLParser* parser = nullptr;
  std::string errorText;
  std::string failedFile;
  bool hadError = false;
  QuibAppBase* app;
  std::string currentGroup;
  std::string defaultPath;
  std::string defaultIdPrefix;
  std::map<std::string, ResList> groups;
  ResList* currentList = nullptr;
  size_t loadCursor = 0;
  std::set<std::string> loadedGroups;
  std::map<std::string, int> useCounts;

 private:
  int CountRecords(const ResMap& records, const std::string& group) const;
  bool IsLoaded(const BaseRes* record) const;
};

// Makes the framework's manager the one each application creates and deletes.
// Done at static start-up when no other maker was installed first; a program
// may call it again to put the framework's manager back.
void InstallResourceManager();

}  // namespace Quib
