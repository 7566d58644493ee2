/*
 * Turns the bytes of a pak file into XML items, handing out one per ReadNextElement call. Open
 * picks a decoder by the byte order mark; the decoder fills a chunk of characters from a chunk of
 * bytes, and ReadNextElement walks through it, keeping the path of open elements in section_.
 * Characters put into pushback_ come before the chunk, which is how a self-closing tag yields a
 * start tag and then an end tag. Code that takes a run straight from the chunk must account for
 * the newlines in it, or lineNumber_ drifts.
 */
#include "framework/util/xml_reader.h"

#include <algorithm>
#include <cstring>

#include "framework/util/pak_interface.h"
#include "framework/util/string_utils.h"

namespace Quib {

namespace {

// Sizes of the two buffers, 65536 bytes and 16384 characters; a full byte buffer can therefore
// take several decoding passes.
constexpr size_t kByteChunk = size_t{1} << 16;
constexpr size_t kCharChunk = size_t{1} << 14;

// White space as the C locale's iswspace sees it.
inline bool IsSpace(int c) { return c == 0x20 || (c >= 0x09 && c <= 0x0D); }

// Limits the map nodes kept for reuse, so an item with very many attributes doesn't tie up its
// memory for the life of the parser.
constexpr size_t kAttributePoolLimit = 256;

// The tag scanner collects a lone "/" as an attribute name when it reads <b />, so this test
// recognises a self-closing tag.
inline bool IsSlash(const std::wstring& text) { return text.size() == 1 && text[0] == L'/'; }

inline uint16_t Swap16(uint16_t u) { return static_cast<uint16_t>((u >> 8) | (u << 8)); }

}  // namespace

XmlItem::XmlItem(const XmlItem& other)
    : kind(other.kind),
      section(other.section),
      value(other.value),
      instruction(other.instruction),
      attributes(other.attributes) {
  // The order holds positions in the other map; find the same names in ours.
  attributeOrder.reserve(other.attributeOrder.size());
  for (auto it : other.attributeOrder) attributeOrder.push_back(attributes.find(it->first));
}

XmlItem& XmlItem::operator=(const XmlItem& other) {
  if (this != &other) {
    // The copy constructor builds an order that refers to the copy's own map. Moving a std::map
    // hands over its nodes, so those positions stay valid in this item.
    XmlItem copy(other);
    *this = std::move(copy);
  }
  return *this;
}

XMLParser::XMLParser() = default;

XMLParser::~XMLParser() { CloseFile(); }

void XMLParser::CloseFile() {
  if (file_) PakFileClose(file_);
  file_ = nullptr;
}

// On failure both end flags are set, so a later read yields no character and never asks the null
// file for bytes.
bool XMLParser::Open(const std::string& fileName) {
  CloseFile();
  bytePos_ = byteEnd_ = 0;
  charPos_ = charEnd_ = 0;
  illegalPending_ = false;
  file_ = PakFileOpen(fileName.c_str(), "r");
  if (!file_) {
    fileDrained_ = true;
    inputEnded_ = true;
    lineNumber_ = 0;
    SetError(L"Unable to open file " + StringToDisplayString(fileName));
    return false;
  }
  fileDrained_ = false;
  inputEnded_ = false;
  // The buffers are kept for later files. They need no clearing, because only the parts below
  // byteEnd_ and charEnd_ are read.
  if (!bytes_) bytes_ = std::make_unique_for_overwrite<uint8_t[]>(kByteChunk);
  if (!chars_) chars_ = std::make_unique_for_overwrite<wchar_t[]>(kCharChunk);

  // The bytes stay in the buffer, so each reader meets the mark itself.
  size_t size = EnsureBytes(3);
  const uint8_t* b = bytes_.get();
  // Without a mark each byte is taken as one character. The size is tested for each mark because a
  // short file gives fewer than the three bytes asked for.
  reader_ = CharReader::Bytes;
  if (size >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
    reader_ = CharReader::Utf16;
  } else if (size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    reader_ = CharReader::Utf8;
  }
  fileName_ = fileName;
  // This also clears an error left by the previous file, so it runs only after the open has
  // succeeded.
  ResetState();
  return true;
}

void XMLParser::SetError(const std::wstring& text) {
  failed_ = true;
  error_ = text;
}

void XMLParser::ResetState() {
  section_.clear();
  error_.clear();
  failed_ = false;
  lineNumber_ = 1;
  firstChar_ = true;
  byteSwap_ = false;
}

// Sets or adds an attribute and returns its position. The lower_bound result serves as both lookup
// and insertion hint, so the tree is searched once.
XmlItem::AttributeMap::iterator XMLParser::StoreAttribute(XmlItem& item, const std::wstring& name,
                                                          const std::wstring& value) {
  auto it = item.attributes.lower_bound(name);
  if (it != item.attributes.end() && it->first == name) {
    it->second = value;
  } else if (!attributePool_.empty()) {
    // A node from an earlier item is renamed and linked in again, which saves an allocation. Its
    // key may be changed only while it is outside a map.
    auto node = std::move(attributePool_.back());
    attributePool_.pop_back();
    node.key() = name;
    node.mapped() = value;
    it = item.attributes.insert(it, std::move(node));
  } else {
    it = item.attributes.emplace_hint(it, name, value);
  }
  if (!IsSlash(name)) item.attributeOrder.push_back(it);
  return it;
}

// Returns text itself when there is nothing to decode, otherwise scratch. The reference is good
// only until either string changes; names and values use separate scratch strings because both
// results are needed at once.
const std::wstring& XMLParser::Decoded(const std::wstring& text, std::wstring& scratch) {
  if (text.find(L'&') == std::wstring::npos) return text;
  scratch = DecodeXmlEntities(text);
  return scratch;
}

// Returns the newlines skipped, which the caller adds to lineNumber_. It stops at the end of the
// chunk without refilling it, and the next NextChar carries on from there. While pushback_ holds
// characters nothing is skipped, since they come before the chunk.
int XMLParser::SkipSpace() {
  if (!pushback_.empty()) return 0;
  const wchar_t* p = chars_.get() + charPos_;
  const wchar_t* end = chars_.get() + charEnd_;
  int lines = 0;
  while (p < end && IsSpace(*p)) {
    if (*p == L'\n') ++lines;
    ++p;
  }
  charPos_ = static_cast<size_t>(p - chars_.get());
  return lines;
}

// Appends characters to out up to the first one that stop accepts, which stays unread, and returns
// the newlines taken. A run can also end with the chunk, so callers must not treat its end as the
// end of a token.
template <class Stop>
int XMLParser::TakeRun(std::wstring& out, Stop stop) {
  if (!pushback_.empty()) return 0;
  const wchar_t* begin = chars_.get() + charPos_;
  const wchar_t* end = chars_.get() + charEnd_;
  const wchar_t* p = begin;
  int lines = 0;
  while (p < end && !stop(*p)) {
    if (*p == L'\n') ++lines;
    ++p;
  }
  out.append(begin, static_cast<size_t>(p - begin));
  charPos_ += static_cast<size_t>(p - begin);
  return lines;
}

// Returns the number of unread bytes; fewer than count means the file is drained. The rest is
// moved to the front so that a sequence split between two reads lies in one piece: with 1 byte
// left and 3 wanted, it goes to index 0 and reading continues at index 1. Pointers into the buffer
// must be taken after this call.
size_t XMLParser::EnsureBytes(size_t count) {
  size_t avail = byteEnd_ - bytePos_;
  if (avail >= count || fileDrained_) return avail;
  if (bytePos_ > 0) {
    std::memmove(bytes_.get(), bytes_.get() + bytePos_, avail);
    bytePos_ = 0;
    byteEnd_ = avail;
  }
  while (byteEnd_ < count && !fileDrained_) {
    size_t got =
        file_ ? PakFileRead(bytes_.get() + byteEnd_, 1, kByteChunk - byteEnd_, file_) : 0;
    if (got == 0) fileDrained_ = true;
    byteEnd_ += got;
  }
  return byteEnd_ - bytePos_;
}

// Refills the chunk and returns its first character. An illegal sequence is reported here, after
// the characters decoded before it have been handed out, so text ahead of the damage still reaches
// the caller.
int XMLParser::NextCharSlow() {
  if (!inputEnded_ && Decode()) return static_cast<int>(chars_[charPos_++]);
  if (illegalPending_) {
    illegalPending_ = false;
    SetError(L"Illegal Character");
  }
  return kNoChar;
}

bool XMLParser::Decode() {
  charPos_ = charEnd_ = 0;
  switch (reader_) {
    case CharReader::Bytes:
      return DecodeBytes();
    case CharReader::Utf8:
      return DecodeUtf8();
    case CharReader::Utf16:
      return DecodeUtf16();
  }
  return false;
}

bool XMLParser::DecodeBytes() {
  size_t avail = EnsureBytes(1);
  if (avail == 0) {
    inputEnded_ = true;
    return false;
  }
  size_t n = std::min(avail, kCharChunk);
  const uint8_t* src = bytes_.get() + bytePos_;
  for (size_t i = 0; i < n; ++i) chars_[i] = static_cast<wchar_t>(src[i]);
  bytePos_ += n;
  charEnd_ = n;
  return true;
}

// Returns whether the chunk received any characters. bytePos_ moves past a longer sequence only
// after it has been checked, so a pair that no longer fits is decoded again by the next call.
bool XMLParser::DecodeUtf8() {
  size_t out = 0;
  wchar_t* dst = chars_.get();
  while (out < kCharChunk) {
    if (bytePos_ == byteEnd_ && EnsureBytes(1) == 0) {
      inputEnded_ = true;
      break;
    }
    // Plain ASCII needs no checks beyond the first-character flag.
    if (!firstChar_) {
      const uint8_t* p = bytes_.get() + bytePos_;
      size_t run = std::min(byteEnd_ - bytePos_, kCharChunk - out);
      size_t i = 0;
      while (i < run && p[i] < 0x80) {
        dst[out + i] = static_cast<wchar_t>(p[i]);
        ++i;
      }
      out += i;
      bytePos_ += i;
      // The whole run was ASCII; the loop head must check for a full chunk or an empty byte buffer
      // before another byte is read.
      if (i == run) continue;
    }
    uint8_t lead = bytes_[bytePos_];
    uint32_t cp;
    size_t extra;
    if (lead < 0x80) {
      extra = 0;
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      cp = lead & 0x07;
    } else if ((lead & 0xFC) == 0xF8) {
      // Five-byte forms are consumed as one character. The smallest that is not overlong is
      // 0x200000, past 0x10FFFF, so they end up as 0xFFFD below.
      extra = 4;
      cp = lead & 0x03;
    } else {
      illegalPending_ = true;
      break;
    }
    if (extra > 0) {
      // A sequence cut off by the end of the file is illegal.
      if (EnsureBytes(extra + 1) < extra + 1) {
        illegalPending_ = true;
        break;
      }
      const uint8_t* p = bytes_.get() + bytePos_;
      bool bad = false;
      for (size_t i = 1; i <= extra; ++i) {
        if ((p[i] & 0xC0) != 0x80) bad = true;
        cp = (cp << 6) | (p[i] & 0x3F);
      }
      uint8_t c1 = p[1];
      // Refuses overlong forms, where the bits that justify the length are zero. C0 80 would spell
      // 0 in two bytes: 0xC0 & 0x1E is 0. For E0 80 80 the lead carries no bits and 0x80 & 0x20 is
      // 0, so the value would have fitted in two bytes.
      switch (extra) {
        case 1:
          bad = bad || (lead & 0x1E) == 0;
          break;
        case 2:
          bad = bad || ((lead & 0x1F) == 0 && (c1 & 0x20) == 0);
          break;
        case 3:
          bad = bad || ((lead & 0x0F) == 0 && (c1 & 0x30) == 0);
          break;
        default:
          bad = bad || ((lead & 0x07) == 0 && (c1 & 0x38) == 0);
          break;
      }
      // A surrogate spelled out in UTF-8 is refused, because the wide text would take it for half
      // of a UTF-16 pair.
      if (bad || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF) {
        illegalPending_ = true;
        break;
      }
      // Wide text holds UTF-16 units: a character past the basic plane
      // becomes a surrogate pair, which needs room for both units.
      if (cp > 0xFFFF && out + 2 > kCharChunk) break;
    }
    bytePos_ += extra + 1;
    if (firstChar_) {
      firstChar_ = false;
      // Only the first character can be the mark; a later 0xFEFF stays in the text.
      if (cp == 0xFEFF) continue;
    }
    if (cp > 0x10FFFF) {
      dst[out++] = static_cast<wchar_t>(0xFFFD);
    } else if (cp > 0xFFFF) {
      // For 0x1F600, 0xF600 >> 10 is 0x3D and gives 0xD83D; the low ten bits, 0x200, give 0xDE00.
      // Subtracting 0x10000 doesn't affect those ten bits, so the second unit can use cp directly.
      dst[out++] = static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
      dst[out++] = static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
    } else {
      dst[out++] = static_cast<wchar_t>(cp);
    }
  }
  // The offending bytes stay unread, so decoding must not start again; NextCharSlow reports them.
  if (illegalPending_) inputEnded_ = true;
  charEnd_ = out;
  return out > 0;
}

bool XMLParser::DecodeUtf16() {
  size_t out = 0;
  wchar_t* dst = chars_.get();
  // Reads the low byte first whatever the order of the file; the caller swaps the unit if needed.
  auto nextUnit = [this](uint16_t& unit) {
    if (byteEnd_ - bytePos_ < 2 && EnsureBytes(2) < 2) return false;
    const uint8_t* p = bytes_.get() + bytePos_;
    unit = static_cast<uint16_t>(p[0] | (p[1] << 8));
    bytePos_ += 2;
    return true;
  };
  // One unit short of the chunk, so a surrogate pair always fits.
  while (out + 1 < kCharChunk) {
    // Whole units of the basic plane straight from the buffer.
    if (!firstChar_) {
      const uint8_t* p = bytes_.get() + bytePos_;
      size_t run = std::min((byteEnd_ - bytePos_) / 2, kCharChunk - 1 - out);
      size_t i = 0;
      if (byteSwap_) {
        for (; i < run; ++i) {
          uint16_t u = static_cast<uint16_t>((p[2 * i] << 8) | p[2 * i + 1]);
          // Surrogates leave the fast loop, because they have to be checked as pairs below.
          if (u >= 0xD800 && u <= 0xDFFF) break;
          dst[out + i] = static_cast<wchar_t>(u);
        }
      } else {
        for (; i < run; ++i) {
          uint16_t u = static_cast<uint16_t>(p[2 * i] | (p[2 * i + 1] << 8));
          if (u >= 0xD800 && u <= 0xDFFF) break;
          dst[out + i] = static_cast<wchar_t>(u);
        }
      }
      out += i;
      bytePos_ += 2 * i;
      if (out + 1 == kCharChunk) break;
    }
    uint16_t u;
    if (!nextUnit(u)) {
      inputEnded_ = true;
      break;
    }
    if (firstChar_) {
      firstChar_ = false;
      // The bytes FF FE read this way give 0xFEFF, so the order is already right. FE FF gives
      // 0xFFFE, and the units after it are swapped.
      if (u == 0xFEFF) continue;
      if (u == 0xFFFE) {
        byteSwap_ = true;
        continue;
      }
    }
    if (byteSwap_) u = Swap16(u);
    if (u >= 0xD800 && u <= 0xDFFF) {
      // A surrogate without its partner means damaged or cut-off text:
      // report it rather than end quietly as if the file were complete.
      uint16_t v;
      if (!nextUnit(v)) {
        illegalPending_ = true;
        break;
      }
      if (byteSwap_) v = Swap16(v);
      if (v < 0xDC00 || v > 0xDFFF) {
        illegalPending_ = true;
        break;
      }
      // Both units stay: wide text holds UTF-16.
      dst[out++] = static_cast<wchar_t>(u);
      u = v;
    }
    dst[out++] = static_cast<wchar_t>(u);
  }
  if (illegalPending_) inputEnded_ = true;
  charEnd_ = out;
  return out > 0;
}

// Returns false at the end of the file or on an error; failed_ tells them apart. The section given
// to an item is the path before the item takes effect: in <a><b></b></a> the start tag b has "a"
// and its end tag has "a/b". Comments are read but not returned.
bool XMLParser::ReadNextElement(XmlItem& item) {
  std::wstring& value = item.value;
  std::wstring& instruction = item.instruction;

  for (;;) {  // once per item; a comment starts the loop again
    item.kind = XmlItem::kNone;
    item.section = section_;
    value.clear();
    instruction.clear();
    // The order is emptied first because its positions refer to the nodes that now go to the pool.
    item.attributeOrder.clear();
    while (!item.attributes.empty()) {
      auto node = item.attributes.extract(item.attributes.begin());
      if (attributePool_.size() < kAttributePoolLimit) attributePool_.push_back(std::move(node));
    }
    pendingName_.clear();
    pendingValue_.clear();
    bool inQuotes = false;
    bool pendingSpace = false;
    bool inAttribute = false;
    bool inAttributeValue = false;
    bool quoteClosed = false;
    // A "/" that ends a quoted value belongs to the value; only one typed after
    // the closing quote (or in an unquoted value) marks a self-closing tag.
    bool lastValueCharQuoted = false;
    bool complete = false;

    while (!complete) {
      int c = NextChar();
      if (c == kNoChar) {
        // Input may end only between items. Text is completed by the "<" after it, so text still
        // open at the end is an error too.
        if (item.kind != XmlItem::kNone) SetError(L"Unexpected End of File");
        return false;
      }
      if (c == L'\n') ++lineNumber_;

      if (item.kind == XmlItem::kComment) {
        instruction.push_back(static_cast<wchar_t>(c));
        size_t n = instruction.size();
        // The run below stops before a ">", so whatever precedes it is already in instruction and
        // can be compared with "--".
        if (c == L'>' && n >= 3 && instruction[n - 3] == L'-' && instruction[n - 2] == L'-') {
          instruction.resize(n - 3);
          complete = true;
        } else if (c != L'>') {
          lineNumber_ += TakeRun(instruction, [](wchar_t ch) { return ch == L'>'; });
        }
        continue;
      }
      if (item.kind == XmlItem::kInstruction) {
        // The name goes to value up to the first white space; from there on everything goes to
        // instruction. <?xml version="1.0"?> gives "xml" and " version="1.0"", with the leading
        // space kept.
        std::wstring& target = (!instruction.empty() || IsSpace(c)) ? instruction : value;
        target.push_back(static_cast<wchar_t>(c));
        size_t n = target.size();
        if (c == L'>' && n >= 2 && target[n - 2] == L'?') {
          target.resize(n - 2);
          complete = true;
        }
        continue;
      }

      bool add = false;
      if (c == L'"') {
        inQuotes = !inQuotes;
        // Quotes are kept in text but only delimit inside a tag. In both places they take away the
        // special meaning of "<", ">" and white space.
        if (item.kind == XmlItem::kNone || item.kind == XmlItem::kText) add = true;
        if (!inQuotes) quoteClosed = true;
      } else if (inQuotes) {
        add = true;
      } else if (c == L'<') {
        if (item.kind == XmlItem::kText) {
          // This character opens the next item, so it is put back for the next call.
          pushback_.push_back(L'<');
          complete = true;
          continue;
        }
        if (item.kind != XmlItem::kNone) {
          SetError(L"Unexpected '<'");
          return false;
        }
        item.kind = XmlItem::kStartTag;
      } else if (c == L'>') {
        if (item.kind == XmlItem::kStartTag) {
          // Closing a start tag.
          bool selfClosing = false;
          // The closing slash can be in three places: <b /> leaves it as the pending name, <b
          // x=1/> at the end of the last value, and <b/> at the end of the tag name.
          if (IsSlash(pendingName_)) {
            selfClosing = true;
          } else if (!pendingName_.empty()) {
            // The reference may be to pendingName_ itself, so the pending strings are cleared only
            // after its last use.
            const std::wstring& name = Decoded(pendingName_, scratchName_);
            const std::wstring& stored =
                StoreAttribute(item, name, Decoded(pendingValue_, scratchValue_))->second;
            if (!stored.empty() && stored.back() == L'/' && !lastValueCharQuoted) {
              selfClosing = true;
              pendingValue_.assign(stored, 0, stored.size() - 1);
              StoreAttribute(item, name, Decoded(pendingValue_, scratchValue_));
            }
            pendingName_.clear();
            pendingValue_.clear();
          } else if (!value.empty() && value.back() == L'/') {
            value.pop_back();
            selfClosing = true;
          }
          if (selfClosing) {
            // The next call reads the matching end tag.
            pushback_.push_back(L'>');
            // Pushed in reverse, because pushback_ is read from its end: for b, the entries ">",
            // "b", "/", "<" come out as </b>.
            pushback_.insert(pushback_.end(), value.rbegin(), value.rend());
            pushback_.push_back(L'/');
            pushback_.push_back(L'<');
            pendingName_.clear();
          }
          // The path grows for a self-closing tag as well, since the end tag put back above
          // shortens it again.
          if (!section_.empty()) section_.push_back(L'/');
          section_ += value;
          complete = true;
          continue;
        }
        if (item.kind == XmlItem::kEndTag) {
          size_t slash = section_.rfind(L'/');
          if (slash == std::wstring::npos && section_.empty()) {
            SetError(L"Unexpected End");
            return false;
          }
          // With section_ "a/b" the slash is at 1 and the name to match begins at 2; a match
          // leaves "a". Without a slash the whole path is the name, and it becomes empty.
          size_t start = slash == std::wstring::npos ? 0 : slash + 1;
          if (section_.compare(start, std::wstring::npos, value) != 0) {
            SetError(L"End '" + value + L"' Doesn't Match Start '" + section_.substr(start) + L"'");
            return false;
          }
          section_.resize(slash == std::wstring::npos ? 0 : slash);
          complete = true;
          continue;
        }
        SetError(L"Unexpected '>'");
        return false;
      } else if (c == L'/' && item.kind == XmlItem::kStartTag && value.empty()) {
        // The slash decides the kind only directly after "<"; once value has characters, it is
        // collected like the others.
        item.kind = XmlItem::kEndTag;
      } else if (c == L'?' && item.kind == XmlItem::kStartTag && value.empty()) {
        item.kind = XmlItem::kInstruction;
      } else if (IsSpace(c)) {
        // White space is only remembered and takes effect when another character follows. Leading
        // and trailing space in text disappears, and "a", newline, "b" becomes "a b".
        if (!value.empty()) pendingSpace = true;
        if (item.kind == XmlItem::kStartTag && value.size() == 3 && value[0] == L'!' &&
            value[1] == L'-' && value[2] == L'-') {
          item.kind = XmlItem::kComment;
        } else {
          // Further white space changes nothing but the line count.
          lineNumber_ += SkipSpace();
        }
      } else if (c > 0x20) {
        add = true;
      } else {
        SetError(L"Illegal Character");
        return false;
      }

      if (!add) continue;
      wchar_t ch = static_cast<wchar_t>(c);
      if (item.kind == XmlItem::kNone) item.kind = XmlItem::kText;
      if (item.kind == XmlItem::kStartTag) {
        // Decides whether the space before this character starts a new attribute. It does after
        // the tag name, after a name not followed by "=", and after a value that has characters or
        // a closed quote. In <b x = "" y> the spaces around "=" therefore don't split x, while the
        // closed quote lets the empty value end before y.
        if (pendingSpace && (!inAttribute || (!inAttributeValue && ch != L'=') ||
                             (inAttributeValue && (!pendingValue_.empty() || quoteClosed)))) {
          if (inAttribute) {
            StoreAttribute(item, Decoded(pendingName_, scratchName_),
                           Decoded(pendingValue_, scratchValue_));
            pendingName_.clear();
            pendingValue_.clear();
            lastValueCharQuoted = false;
          } else {
            inAttribute = true;
          }
          inAttributeValue = false;
        }
        pendingSpace = false;
        if (!inAttribute) {
          value.push_back(ch);
        } else if (ch == L'=' && !inQuotes) {
          inAttributeValue = true;
          // A new value begins, so quotes seen in an earlier one must no longer count.
          quoteClosed = false;
          lastValueCharQuoted = false;
        } else if (!inAttributeValue) {
          pendingName_.push_back(ch);
        } else {
          pendingValue_.push_back(ch);
          lastValueCharQuoted = inQuotes;
        }
      } else {
        if (pendingSpace) {
          value.push_back(L' ');
          pendingSpace = false;
        }
        value.push_back(ch);
      }

      // Runs of ordinary characters go straight from the decoded buffer; a run
      // taken into a value decides, like a single character, whether its last
      // character was quoted.
      const size_t valueBefore = pendingValue_.size();
      if (inQuotes) {
        std::wstring& target = (item.kind != XmlItem::kStartTag || !inAttribute) ? value
                               : inAttributeValue                                ? pendingValue_
                                                                                 : pendingName_;
        lineNumber_ += TakeRun(target, [](wchar_t ch) { return ch == L'"'; });
        if (pendingValue_.size() != valueBefore) lastValueCharQuoted = true;
      } else if (item.kind == XmlItem::kStartTag) {
        std::wstring& target = !inAttribute       ? value
                               : inAttributeValue ? pendingValue_
                                                  : pendingName_;
        // The newline count is ignored here because the run stops at 0x20 and below, so it can't
        // contain one.
        TakeRun(target, [](wchar_t ch) {
          return ch <= 0x20 || ch == L'<' || ch == L'>' || ch == L'"' || ch == L'=';
        });
        if (pendingValue_.size() != valueBefore) lastValueCharQuoted = false;
      } else {
        TakeRun(value,
                [](wchar_t ch) { return ch <= 0x20 || ch == L'<' || ch == L'>' || ch == L'"'; });
      }
    }

    // Decoding waits until the item is complete, so section_ and a put-back end tag both hold the
    // raw name and compare equal.
    if (value.find(L'&') != std::wstring::npos) value = DecodeXmlEntities(value);
    if (item.kind != XmlItem::kComment) return true;
  }
}

}  // namespace Quib
