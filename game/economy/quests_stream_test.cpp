// The stream form of the quests, as saved games keep it.
#include <gtest/gtest.h>

#include "game/economy/quest_test_support.h"
#include "libs/core/log_capture_test_support.h"

namespace orvan::velmora {
namespace {

using quest_test::Bytes;
using quest_test::describe;
using quest_test::fixture;
using quest_test::from_bytes;
using quest_test::to_bytes;
using Names = std::vector<std::string>;

// Blanks the texts of phrases, questions and answers in place and calls itself for the dialogue
// under each answer. Talkers, answer counts and nesting stay, so a quest described afterwards can
// still be compared with one read from a stream. The question's phrase is changed on a local value
// and handed back through set_phrase.
void clear_dialog_texts(const QuestDialog& dialog) {
  for (const QuestDialogItem& item : dialog.items()) {
    if (item.phrase) item.phrase->text.clear();
    if (!item.question) continue;
    QuestDialogPhrase phrase = item.question->phrase();
    phrase.text.clear();
    item.question->set_phrase(phrase);
    for (std::size_t i = 0; i < item.question->answer_count(); ++i) {
      item.question->answer(i)->set_text(L"");
      if (item.question->answer(i)->dialog())
        clear_dialog_texts(*item.question->answer(i)->dialog());
    }
  }
}

TEST(QuestStream, RoundTripKeepsStateAndLeavesDialogueTextsToTheTextFile) {
  Quests quests;
  ASSERT_TRUE(quests.load(fixture("town_quests_utf8.xml")));
  ASSERT_TRUE(quests.load_texts(fixture("town_texts.xml"), "root/quests/town"));
  quest_test::RecordingEvents events;
  quests.check_quests(events);
  quests.find("alpha")->find_sub_quest("talk")->run_actions(events);  // sets the detail
  quests.find("alpha")->set_status(quest_status_done);

  Quests read;
  // The stale quest shows that reading replaces the collection: were it only added to, the two
  // descriptions below would differ.
  read.add(std::make_shared<Quest>(nullptr, "stale"));
  ASSERT_TRUE(from_bytes(to_bytes(quests), read));
  // The stream brings back no dialogue texts, so the source's are blanked before the comparison.
  // This changes `quests` itself and therefore has to follow to_bytes.
  for (const auto& [name, quest] : quests.quests()) {
    if (quest->find_sub_quest("talk")) clear_dialog_texts(*quest->find_sub_quest("talk")->dialog());
  }
  // Headers, detail, state, elements and dialogue structure all come back;
  // questions belong to their sub-quests again.
  EXPECT_EQ(describe(read), describe(quests));
  const auto alpha = read.find("alpha");
  EXPECT_TRUE(alpha->is_enabled());
  EXPECT_EQ(alpha->status(), quest_status_done);
  EXPECT_TRUE(alpha->pending_sub_quests().empty());
  EXPECT_EQ(alpha->detail(), L"Find the flour");

  // The town then reads its quest file and texts again.
  ASSERT_TRUE(read.load(fixture("town_quests_utf8.xml")));
  // Loading over restored quests must bring the texts back without resetting progress: alpha stays
  // done with nothing pending, while beta still waits for b1.
  ASSERT_TRUE(read.load_texts(fixture("town_texts.xml"), "root/quests/town"));
  EXPECT_TRUE(read.find("alpha")->is_enabled());
  EXPECT_EQ(read.find("alpha")->status(), quest_status_done);
  EXPECT_TRUE(read.find("alpha")->pending_sub_quests().empty());
  EXPECT_EQ(read.find("beta")->pending_sub_quests(), Names{"b1"});
  const auto dialog = read.find("alpha")->find_sub_quest("talk")->dialog();
  EXPECT_EQ(dialog->phrase_at(0)->text, L"Good day!");
  EXPECT_EQ(dialog->question_at(2)->answer(2)->text(), L"Later");
}

TEST(QuestStream, LogsEachQuestRead) {
  Quests quests;
  ASSERT_TRUE(quests.load(fixture("town_quests_utf8.xml")));
  quests.find("beta")->set_status(quest_status_done);
  const std::string bytes = to_bytes(quests);
  // The sink is made after the loading and writing above, so that its entries come from from_bytes
  // alone. The exact list below would fail on one entry more.
  testing_support::CaptureSink sink;
  Quests read;
  ASSERT_TRUE(from_bytes(bytes, read));
  Names texts;
  for (const auto& entry : sink.entries) texts.push_back(entry.text);
  EXPECT_EQ(texts, (Names{"alpha in progress", "beta done", "zeta in progress"}));
}

// One quest "q", enabled and done, with one sub-quest "s" whose dialogue is
// `dialog`.
std::string one_quest(const std::string& dialog) {
  Bytes b;
  b.i32(0).i32(1);                                                        // collection
  // The flag is the enabled state and the 1 after it the done status, which describe prints as
  // "enabled 1 status 1".
  b.i32(0).str("q").wstr(L"Header").wstr(L"").flag(true).i32(1);          // quest
  b.i32(0).i32(1).str("s").i32(0);                                        // its lists
  // The closing flag announces a dialogue, so the bytes of `dialog` must follow directly.
  b.i32(1).i32(0).str("s").wstr(L"Sub").str("holder").i32(0).flag(true);  // sub-quest
  return b.raw(dialog).data;
}

// A dialogue item holding a phrase and, by its closing flag, no question. Only a version 0 phrase
// carries its text; for other versions `text` is dropped, which lets the bad version cases pass
// any value.
std::string phrase_item(std::int32_t version, const std::string& talker, const std::wstring& text) {
  Bytes b;
  b.i32(0).flag(true).i32(version).str(talker);
  if (version == 0) b.wstr(text);
  return b.flag(false).data;
}

// An answer with one action, set_mark with mark=m. The flag before `nested` tells whether a
// dialogue follows, so an empty string means none. As with phrases, the text is written for
// version 0 only.
std::string answer(std::int32_t version, const std::wstring& text, const std::string& nested = {}) {
  Bytes b;
  b.i32(version);
  if (version == 0) b.wstr(text);
  b.flag(!nested.empty()).raw(nested);
  return b.i32(1).i32(0).str("set_mark").i32(1).str("mark").str("m").i32(0).data;
}

// A dialogue item holding a question and no phrase. The question's own phrase is version 1, hence
// a talker but no text. `count` is written as given and not taken from `answers`, so a case can
// claim more answers than follow.
std::string question_item(const std::vector<std::string>& answers, std::int32_t count) {
  Bytes b;
  b.i32(0).flag(false).flag(true).i32(0).i32(1).str("baker").i32(count);
  for (const auto& a : answers) b.raw(a);
  return b.data;
}

// Here too `count` is independent of the items, for the cases with a wrong count.
std::string dialog_of(const std::vector<std::string>& items, std::int32_t count) {
  Bytes b;
  b.i32(0).i32(count);
  for (const auto& item : items) b.raw(item);
  return b.data;
}

TEST(QuestStream, Version0RecordsKeepTheirTexts) {
  const std::string dialog =
      dialog_of({phrase_item(0, "hero", L"Hi \u0416"), phrase_item(1, "baker", L""),
                 question_item({answer(0, L"Old answer"), answer(1, L"")}, 2)},
                3);
  Quests quests;
  ASSERT_TRUE(from_bytes(one_quest(dialog), quests));
  EXPECT_EQ(describe(quests),
            "quest q enabled 1 status 1 header Header detail \n"
            "  configured [s]\n"
            "  pending\n"
            "  sub s holder holder header Sub\n"
            "    phrase hero: Hi Ж\n"
            "    phrase baker: \n"
            "    question baker:  of s\n"
            "      answer Old answer\n"
            "        do set_mark mark=m\n"
            "      answer \n"
            "        do set_mark mark=m\n");
}

// Builds from the inside out: depth 1 is an empty dialogue, and each turn wraps the last one in a
// question with a single answer. Depth 3 thus takes two turns.
std::string nested_answers(int depth) {
  std::string dialog = dialog_of({}, 0);
  for (int i = 1; i < depth; ++i)
    dialog = dialog_of({question_item({answer(1, L"", dialog)}, 1)}, 1);
  return dialog;
}

TEST(QuestStream, BadRecordsStopTheReading) {
  testing_support::CaptureSink quiet;
  const std::string good_question = question_item({answer(1, L"")}, 1);
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Each case spoils one value in an otherwise well-formed record, so a failure points at the
  // check for that value.
  const Case cases[] = {
      {"quest count -2, a marker only lists know", Bytes().i32(0).i32(-2).i32(0).data},
      {"quest count -1", Bytes().i32(0).i32(-1).data},
      {"collection version 1", Bytes().i32(1).i32(0).data},
      {"item count -1", one_quest(dialog_of({good_question}, -1))},
      {"item count beyond the bytes", one_quest(dialog_of({good_question}, 0x7FFFFFFF))},
      {"answer count -3", one_quest(dialog_of({question_item({answer(1, L"")}, -3)}, 1))},
      {"answer count beyond the bytes",
       one_quest(dialog_of({question_item({answer(1, L"")}, 1 << 20)}, 1))},
      {"phrase version 2", one_quest(dialog_of({phrase_item(2, "x", L"")}, 1))},
      {"phrase version -1", one_quest(dialog_of({phrase_item(-1, "x", L"")}, 1))},
      {"answer version 2", one_quest(dialog_of({question_item({answer(2, L"")}, 1)}, 1))},
      {"dialogues nested too deep", one_quest(nested_answers(max_quest_dialog_depth + 1))},
  };
  // The stale quest must be gone even though the reading fails, and the quest being read when the
  // error came must not be left behind half filled.
  for (const Case& c : cases) {
    Quests quests;
    quests.add(std::make_shared<Quest>(nullptr, "stale"));
    EXPECT_FALSE(from_bytes(c.bytes, quests)) << c.what;
    EXPECT_TRUE(quests.empty()) << c.what;
  }
  // The deepest nesting allowed still reads, which pins the limit from both sides together with
  // the last case above.
  Quests deep;
  EXPECT_TRUE(from_bytes(one_quest(nested_answers(max_quest_dialog_depth)), deep));
}

// Writes one quest without the collection's header, so quests from different collections can be
// compared byte for byte.
std::string to_bytes_of(const Quest& quest) {
  std::stringbuf buffer;
  io::OStream out(&buffer);
  out.exceptions(0);
  quest.write(out);
  return buffer.str();
}

TEST(QuestStream, EveryCutShortStreamFailsAndKeepsWholeQuestsOnly) {
  Quests quests;
  ASSERT_TRUE(quests.load(fixture("town_quests_utf8.xml")));
  const std::string bytes = to_bytes(quests);
  testing_support::CaptureSink quiet;
  std::size_t complete = 0;
  // Tries each proper prefix, the empty one included. The full stream is left out, since it would
  // read successfully.
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    Quests read;
    ASSERT_FALSE(from_bytes(bytes.substr(0, size), read)) << size;
    // Quests come out whole or not at all, and in order.
    ASSERT_GE(read.quests().size(), complete) << size;
    // The count may only grow with the prefix; a drop would mean that a longer stream lost a quest
    // a shorter one had given.
    complete = read.quests().size();
    for (const auto& [name, quest] : read.quests())
      ASSERT_EQ(to_bytes_of(*quest), to_bytes_of(*quests.find(name))) << size;
  }
  // The longest prefix lacks one byte, so just the last quest is missing: with the fixture's
  // alpha, beta and zeta, 2 remain.
  EXPECT_EQ(complete, quests.quests().size() - 1);
}

}  // namespace
}  // namespace orvan::velmora
