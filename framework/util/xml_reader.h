#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Quib {

struct PakFileHandle;

// One item delivered by XMLParser::ReadNextElement. The caller owns it and
// passes the same item to every call, so its buffers are reused.
struct XmlItem {
  using AttributeMap = std::map<std::wstring, std::wstring>;

  static constexpr int kNone = 0;
  static constexpr int kStartTag = 1;
  static constexpr int kEndTag = 2;
  static constexpr int kText = 3;
  static constexpr int kInstruction = 4;
  static constexpr int kComment = 5;  // never delivered: comments are skipped

  int kind = kNone;
  // The open elements when the item began, joined by "/".
  std::wstring section;
  // Tag name, text, or the target of a processing instruction.
  std::wstring value;
  // The rest of a processing instruction after its target.
  std::wstring instruction;
  AttributeMap attributes;
  // Positions in `attributes` in the order they were stored; a name stored
  // twice is listed twice.
  std::vector<AttributeMap::iterator> attributeOrder;

  XmlItem() = default;
  XmlItem(const XmlItem& other);
  XmlItem& operator=(const XmlItem& other);
  XmlItem(XmlItem&&) = default;
  XmlItem& operator=(XmlItem&&) = default;
};

// Pull reader of one XML file, read through the pak file interface. The
// byte-order mark chooses between bytes (Latin-1), UTF-8 and UTF-16.
class XMLParser {
 public:
  XMLParser();
  virtual ~XMLParser();
  XMLParser(const XMLParser&) = delete;
  XMLParser& operator=(const XMLParser&) = delete;

  [[nodiscard]] bool Open(const std::string& fileName);
  // True when an item of kind 1 to 4 was read; false at the end of the input
  // or on an error (tell them apart with Failed).
  bool ReadNextElement(XmlItem& item);

  bool Failed() const { return failed_; }
  std::wstring GetError() const { return error_; }
  int GetLineNumber() const { return lineNumber_; }
  std::string CurrentFile() const { return fileName_; }

 protected:
  enum class CharReader { Bytes, Utf8, Utf16 };
  CharReader SelectedReader() const { return reader_; }

  void SetError(const std::wstring& text);
  void ResetState();
  // Answers the attribute's position in the map.
  XmlItem::AttributeMap::iterator StoreAttribute(XmlItem& item, const std::wstring& name,
                                                 const std::wstring& value);

 private:
  // No character: end of the input (or an illegal sequence, see SetError).
  static constexpr int kNoChar = -1;

  int NextChar() {
    if (!pushback_.empty()) {
      wchar_t c = pushback_.back();
      pushback_.pop_back();
      return static_cast<int>(c);
    }
    if (charPos_ < charEnd_) return static_cast<int>(chars_[charPos_++]);
    return NextCharSlow();
  }
  int NextCharSlow();
  // Decodes the next run of characters into chars_; false at the end.
  bool Decode();
  bool DecodeBytes();
  bool DecodeUtf8();
  bool DecodeUtf16();
  // Makes at least `count` unread bytes available when the file still has
  // them; answers how many are available.
  size_t EnsureBytes(size_t count);
  void CloseFile();
  // Skips white space in the decoded buffer; answers the line feeds in it.
  int SkipSpace();
  // Moves a run of characters straight from the decoded buffer into `out`,
  // up to the first one for which stop(c) holds; answers the line feeds in it.
  template <class Stop>
  int TakeRun(std::wstring& out, Stop stop);
  // Entity-decoded text: `text` itself when it holds no '&'.
  const std::wstring& Decoded(const std::wstring& text, std::wstring& scratch);

  std::string fileName_;
  PakFileHandle* file_ = nullptr;
  std::wstring error_;
  bool failed_ = false;
  int lineNumber_ = 0;
  std::vector<wchar_t> pushback_;
  std::wstring section_;
  CharReader reader_ = CharReader::Bytes;
  bool firstChar_ = true;
  bool byteSwap_ = false;

  // Raw bytes read from the file and the characters decoded from them: one
  // chunk each, left uncleared (only what was read or decoded is looked at),
  // since a short file would otherwise pay for clearing both whole.
  std::unique_ptr<uint8_t[]> bytes_;
  size_t bytePos_ = 0;
  size_t byteEnd_ = 0;
  bool fileDrained_ = true;
  std::unique_ptr<wchar_t[]> chars_;
  size_t charPos_ = 0;
  size_t charEnd_ = 0;
  // The reader has met the end of the input, or an illegal sequence that
  // ends it once the characters before it are used up.
  bool inputEnded_ = true;
  bool illegalPending_ = false;

  // Per-item scratch kept here so the buffers are reused.
  std::wstring pendingName_;
  std::wstring pendingValue_;
  std::wstring scratchName_;
  std::wstring scratchValue_;
  // Attribute nodes of earlier items, reused with their string buffers.
  std::vector<XmlItem::AttributeMap::node_type> attributePool_;
};

}  // namespace Quib
