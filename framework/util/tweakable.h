#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Quib {

// Tweakable source constants: a developer aid that re-reads the marked
// constants from the edited source files while the program runs and patches
// them in. Sites are marked with the macros of tweakable_site.h.

// The values a reparse found for one site.
struct TweakValue {
  int mSet = 0;  // 0 until a value was parsed
  int mInt = 0;
  double mDouble = 0.0;
  std::string mString;
};

// What each marked site leaves in the program. The text is the marker
// "QUIBMODVAL", the source path, then the site's counter, a comma and its line.
struct TweakSiteRecord {
  unsigned char mFlag;  // non-zero until the site is registered
  TweakValue* mValue;   // filled at registration
  const char* mText;
};

inline constexpr char kTweakMarker[] = "QUIBMODVAL";

// Splits a site text after the marker into path, counter and line.
bool SplitTweakSiteText(const char* text, std::string& path, int& counter, int& line);

// Shows a reparse message; the default writes it to stderr until the
// platform's message boxes take over.
using TweakMessageBox = std::function<void(const std::string& text, const std::string& caption)>;
void SetTweakMessageBox(TweakMessageBox box);  // empty restores the default

class TweakableRegistry {
 public:
  // The program file's time is the starting point for detecting changes.
  explicit TweakableRegistry(std::string programPath);
  ~TweakableRegistry();
  TweakableRegistry(const TweakableRegistry&) = delete;
  TweakableRegistry& operator=(const TweakableRegistry&) = delete;

  // Sites announce themselves here; the first reparse takes them in.
  void AddSite(TweakSiteRecord* record);
  void Register(TweakSiteRecord* record);
  bool Reparse();
  // Identifiers accepted as integer values.
  std::map<std::string, int>& NamedIntegers() { return mNamedIntegers; }

 private:
  struct SiteRef {
    TweakSiteRecord* mRecord;
    int mLine;
  };
  struct FileEntry {
    bool mRegistered = false;
    std::map<int, SiteRef> mSites;  // by counter
  };

  void FindSites();
  bool ParseFile(const std::string& path, FileEntry& entry);
  bool ParseValue(const std::string& text, TweakSiteRecord* record);
  bool ParseInteger(const std::string& text, int& value) const;

  std::string mProgramPath;
  std::vector<TweakSiteRecord*> mAnnounced;
  std::map<std::string, FileEntry> mFiles;
  int64_t mLastChangeTime = 0;
  std::map<std::string, int> mNamedIntegers;
  std::vector<std::unique_ptr<TweakValue>> mValues;
};

// The program's own registry.
TweakableRegistry& Tweakables();
// True when a source file changed since the last reparse and every file was
// read; otherwise shows a message and answers false.
bool ReparseTweakables();
void RegisterTweakable(TweakSiteRecord* record);
void AddTweakableSite(TweakSiteRecord* record);
std::map<std::string, int>& TweakableNamedIntegers();

}  // namespace Quib
