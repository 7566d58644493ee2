/*
 * Turns what the quest engine does and holds into strings and bytes that tests can compare whole.
 * RecordingEvents logs its calls as text, and the element form of describe also serves as the key
 * for conditions that should hold. The larger describe prints a collection down to its nested
 * dialogs and marks broken back links. to_bytes and from_bytes take a collection through its
 * binary format, while Bytes builds such records by hand, so reading can be tested apart from
 * writing.
 */
#pragma once
// Shared by the quest engine's tests: a recording QuestsEvents, a full text
// picture of a collection, stream and file helpers.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/economy/quest_dialog.h"
#include "game/economy/quests.h"
#include "libs/core/text_conversion.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"

namespace orvan::velmora::quest_test {

inline std::string fixture(const std::string& name) {
  return std::string(TESTDATA_DIR) + "/quests/" + name;
}

inline std::string read_file(const std::string& path) {
  // Binary mode keeps line ends as they are stored. A file that cannot be opened reads as an empty
  // string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const std::string& path, const std::string& bytes) {
  // The temporary stream closes at the end of this statement, so the file can be read back right
  // after the call.
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string utf8(const std::wstring& text) {
  std::string out;
  wide_to_multibyte(text, out, cp_utf8);
  return out;
}

// `name a=1 b=2`
inline std::string describe(const QuestElement& element) {
  std::string out = element.name();
  // Attributes appear in the container's order, not as written: name=seed, count=2 on add_items
  // gives `add_items count=2 name=seed`. Expected logs must use that order.
  for (const auto& [name, value] : element.attributes()) out += " " + name + "=" + value;
  return out;
}

// Records every call; a condition holds when its description is in `holding`.
class RecordingEvents : public QuestsEvents {
 public:
  void on_quest_enabled(Quest& quest) override { log.push_back("quest " + quest.name()); }
  void on_sub_quest_enabled(SubQuest& sub) override { log.push_back("enable " + path(sub)); }
  void on_sub_quest_disabled(SubQuest& sub) override { log.push_back("disable " + path(sub)); }
  void execute_action(const QuestElement& action) override {
    log.push_back("action " + describe(action));
  }
  bool check_condition(const QuestElement& condition) override {
    // Logged before the answer is worked out, so failing conditions show up too.
    log.push_back("condition " + describe(condition));
    // The whole description must match, attributes included. With `holding` empty, every condition
    // fails.
    return holding.count(describe(condition)) != 0;
  }

  std::vector<std::string> log;
  std::set<std::string> holding;

 private:
  static std::string path(const SubQuest& sub) {
    return (sub.quest() ? sub.quest()->name() : std::string("?")) + "/" + sub.name();
  }
};

// Everything a collection holds, one fact a line; wide texts through `text`.
using TextForm = std::function<std::string(const std::wstring&)>;

// Calls itself for the dialog under an answer, four spaces deeper each time, so the dialogs must
// form a tree without loops.
inline void describe_dialog(std::ostringstream& out, const QuestDialog& dialog,
                            const std::string& indent, const TextForm& text) {
  for (const QuestDialogItem& item : dialog.items()) {
    // Phrase and question are checked separately, since an item may have either one or both.
    if (item.phrase)
      out << indent << "phrase " << item.phrase->talker << ": " << text(item.phrase->text) << '\n';
    if (!item.question) continue;
    const QuestDialogQuestion& question = *item.question;
    out << indent << "question " << question.phrase().talker << ": " << text(question.phrase().text)
        << (question.sub_quest() ? " of " + question.sub_quest()->name() : " of none") << '\n';
    for (std::size_t i = 0; i < question.answer_count(); ++i) {
      const QuestDialogAnswer& answer = *question.answer(i);
      // Compares addresses: an answer that points back to another question, such as the source of
      // a copy, is marked.
      out << indent << "  answer " << text(answer.text())
          << (answer.question() == &question ? "" : " (foreign)") << '\n';
      for (const auto& c : answer.conditions()) out << indent << "    if " << describe(c) << '\n';
      for (const auto& a : answer.actions()) out << indent << "    do " << describe(a) << '\n';
      if (answer.dialog()) describe_dialog(out, *answer.dialog(), indent + "    ", text);
    }
  }
}

inline std::string describe(const Quests& quests, const TextForm& text = utf8) {
  std::ostringstream out;
  for (const auto& [key, quest] : quests.quests()) {
    // The marks appear only when a link is wrong. A quest named a but stored under b prints as
    // `quest b (misfiled)`.
    out << "quest " << key << (quest->name() == key ? "" : " (misfiled)")
        << (quest->collection() == &quests ? "" : " (foreign)") << " enabled "
        << quest->is_enabled() << " status " << quest->status() << " header "
        << text(quest->header()) << " detail " << text(quest->detail()) << '\n';
    for (const auto& c : quest->conditions()) out << "  if " << describe(c) << '\n';
    out << "  configured";
    for (const auto& name : quest->configured_sub_quests()) out << " [" << name << ']';
    out << "\n  pending";
    for (const auto& name : quest->pending_sub_quests()) out << " [" << name << ']';
    out << '\n';
    for (const auto& [sub_key, sub] : quest->sub_quests()) {
      out << "  sub " << sub_key << (sub->quest() == quest.get() ? "" : " (foreign)") << " holder "
          << sub->holder() << " header " << text(sub->header()) << '\n';
      for (const auto& a : sub->actions()) out << "    do " << describe(a) << '\n';
      if (sub->dialog()) describe_dialog(out, *sub->dialog(), "    ", text);
    }
  }
  return out.str();
}

inline std::string to_bytes(const Quests& quests) {
  std::stringbuf buffer;
  io::OStream out(&buffer);
  // Errors stay in the stream's state instead of being thrown, so the check after the write can
  // report them.
  out.exceptions(0);
  quests.write(out);
  EXPECT_FALSE(out.fail());
  return buffer.str();
}

// Reads the bytes into `quests`; answers whether the stream stayed sound.
inline bool from_bytes(const std::string& bytes, Quests& quests) {
  std::stringbuf buffer(bytes);
  io::IStream in(&buffer);
  in.exceptions(0);
  // On a failure `quests` is not restored: its old content is gone and quests read before the
  // error remain.
  quests.read(in);
  return !in.fail();
}

inline std::string xml_of(const Quests& quests, bool with_texts = true) {
  std::ostringstream out;
  quests.write_xml(out, with_texts);
  return out.str();
}

// Builds stored records by hand, little-endian.
struct Bytes {
  std::string data;
  Bytes& i32(std::int32_t v) {
    // Low byte first: 258 becomes 02 01 00 00. The unsigned cast keeps the shift well defined for
    // negatives, and -1 gives four FF bytes.
    for (int i = 0; i < 4; ++i)
      data += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
    return *this;
  }
  Bytes& flag(bool v) {
    data += v ? '\1' : '\0';
    return *this;
  }
  Bytes& str(const std::string& s) {
    // A byte count, then the bytes with no terminator: "ab" is 02 00 00 00 61 62.
    i32(static_cast<std::int32_t>(s.size()));
    data += s;
    return *this;
  }
  Bytes& wstr(const std::wstring& s) {
    // The count is in characters, not bytes, and each takes two bytes: L"a" is 01 00 00 00 61 00.
    // Meant for characters up to U+FFFF.
    i32(static_cast<std::int32_t>(s.size()));
    for (wchar_t c : s) data += {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF)};
    return *this;
  }
  Bytes& raw(const std::string& bytes) {
    // No length goes in front, so ready-made records can be joined on.
    data += bytes;
    return *this;
  }
  // One stored quest element with one attribute.
  Bytes& element(const std::string& name, const std::string& key, const std::string& value) {
    return i32(0).str(name).i32(1).str(key).str(value);
  }
};

}  // namespace orvan::velmora::quest_test
