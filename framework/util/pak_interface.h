#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_names.h"

namespace Quib {

// Every byte of a pak archive, header included, is stored XOR this value.
constexpr uint8_t PakMaskByte = 0xA9;
constexpr uint32_t PakSignature = 0xBAC04AC0;
constexpr uint32_t PakVersion = 0;
// Bit of a directory entry's flags byte that marks the end of the directory.
constexpr uint8_t PakEndMarker = 0x80;
// Lookup keys hold at most this many characters (the terminator's place included).
constexpr size_t PakMaxPath = 260;
// A current folder this long or longer is not used to shorten absolute names.
constexpr size_t PakMaxCurrentDir = 256;

class MountedPak;

// One name of a mounted archive.
struct PakEntry {
  MountedPak* pak = nullptr;
  std::string name;       // as stored in the directory
  uint64_t fileTime = 0;  // 100-ns intervals since 1601
  int32_t start = 0;      // offset of the data from the start of the archive
  int32_t size = 0;
};

// The handle every file operation takes: a pak entry with a read position, or
// a disk file.
struct PakFileHandle {
  PakEntry* entry = nullptr;
  int32_t pos = 0;
  FILE* file = nullptr;
};

struct PakSearch;

// The file interface. Its operations mirror the buffered-file calls.
class PakInterfaceBase {
 public:
  virtual ~PakInterfaceBase();
  // Reserved; unused.
  virtual PakFileHandle* OpenReserved(const char* name, const char* mode);
  virtual PakFileHandle* Open(const char* name, const char* mode) = 0;
  virtual int Close(PakFileHandle* file) = 0;
  // origin: 0 from the start, 1 from the current position, 2 from the end.
  virtual int Seek(PakFileHandle* file, int32_t offset, int origin) = 0;
  virtual int32_t Tell(PakFileHandle* file) = 0;
  virtual size_t Read(void* dest, size_t elemSize, size_t count, PakFileHandle* file) = 0;
  // 0..255, or -1 at the end.
  virtual int GetChar(PakFileHandle* file) = 0;
  // The next 16-bit unit, or 0xFFFF at the end.
  virtual uint16_t GetWideChar(PakFileHandle* file) = 0;
  virtual int UngetChar(int ch, PakFileHandle* file) = 0;
  // Reserved; unused.
  virtual char* GetLineReserved(char* dest, int size, PakFileHandle* file);
  // Null when nothing was read (or size <= 0).
  virtual char* GetLine(char* dest, int size, PakFileHandle* file) = 0;
  virtual int AtEof(PakFileHandle* file) = 0;
  virtual bool Exists(const char* name) = 0;
  // Null when nothing matches.
  virtual PakSearch* FindFirst(const char* pattern, platform::FindData* data) = 0;
  virtual bool FindNext(PakSearch* search, platform::FindData* data) = 0;
  virtual bool FindEnd(PakSearch* search) = 0;
};

// Serves names found in mounted archives from read-only mappings of them, and
// every other name from the disk. The first instance made publishes itself
// (GetPakInterface); a later one works but is not published.
class PakInterface : public PakInterfaceBase {
 public:
  PakInterface();
  ~PakInterface() override;
  PakInterface(const PakInterface&) = delete;
  PakInterface& operator=(const PakInterface&) = delete;

  // Maps the archive and adds its names; names of archives mounted later win.
  // False when the archive is refused; each refusal, and each entry left out,
  // is told through the platform warning sink.
  [[nodiscard]] bool MountPak(const std::string& name);

  PakFileHandle* Open(const char* name, const char* mode) override;
  int Close(PakFileHandle* file) override;
  int Seek(PakFileHandle* file, int32_t offset, int origin) override;
  int32_t Tell(PakFileHandle* file) override;
  size_t Read(void* dest, size_t elemSize, size_t count, PakFileHandle* file) override;
  int GetChar(PakFileHandle* file) override;
  uint16_t GetWideChar(PakFileHandle* file) override;
  int UngetChar(int ch, PakFileHandle* file) override;
  char* GetLine(char* dest, int size, PakFileHandle* file) override;
  int AtEof(PakFileHandle* file) override;
  bool Exists(const char* name) override;
  PakSearch* FindFirst(const char* pattern, platform::FindData* data) override;
  bool FindNext(PakSearch* search, platform::FindData* data) override;
  bool FindEnd(PakSearch* search) override;

  // The entries the archive last mounted under `name` serves (its own name
  // not among them), in name order; empty when no such archive is mounted.
  std::vector<const PakEntry*> ServedEntries(const std::string& name) const;

 private:
  bool FindStep(PakSearch* search, platform::FindData* data);

  std::vector<std::unique_ptr<MountedPak>> paks_;
  std::map<std::string, PakEntry> names_;
};

// The lookup key of a requested name: separators become one '\', leading
// "folder\.." pairs collapse, letters are upper-cased, and an absolute name
// under the current folder loses that prefix. False (out empty) when the key
// would not fit in PakMaxPath characters.
bool NormalizePakPath(const char* path, std::string& out);

// The published interface, null when none is.
PakInterfaceBase* GetPakInterface();

// File calls through the published interface; without one they go straight
// to the buffered-file calls on the disk.
PakFileHandle* PakFileOpen(const char* name, const char* mode);
int PakFileClose(PakFileHandle* file);
int PakFileSeek(PakFileHandle* file, int32_t offset, int origin);
int32_t PakFileTell(PakFileHandle* file);
size_t PakFileRead(void* dest, size_t elemSize, size_t count, PakFileHandle* file);
int PakFileGetC(PakFileHandle* file);
// A disk file yields two little-endian bytes per unit.
uint16_t PakFileGetWC(PakFileHandle* file);
int PakFileUnGetC(int ch, PakFileHandle* file);
char* PakFileGetS(char* dest, int size, PakFileHandle* file);
int PakFileEof(PakFileHandle* file);
bool PakFileExists(const char* name);

// The bytes of an entry as stored: each masked with PakMaskByte.
const uint8_t* PakEntryStoredBytes(const PakEntry& entry);

}  // namespace Quib
