// The quest file, the text file of the quests and the quest XML writer.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "game/economy/quest_dialog_flusher.h"
#include "game/economy/quest_test_support.h"
#include "libs/config/xml_document.h"
#include "libs/core/log_capture_test_support.h"
#include "platform/testing/temp_folder.h"

namespace orvan::velmora {
namespace {

using quest_test::fixture;
using quest_test::read_file;
using quest_test::write_file;
using Names = std::vector<std::string>;

// TextWalker puts "/quests/" and the quest name after this, so the header of alpha is looked up at
// "root/quests/town/quests/alpha".
const char* const town_prefix = "root/quests/town";

// The text as glibc's iconv decodes the windows-1251 bytes the reader kept
// as characters U+0000..U+00FF; shown as UTF-8.
std::string decoded_1251(const std::wstring& text) {
  std::string bytes;
  for (wchar_t c : text) {
    EXPECT_LE(static_cast<unsigned>(c), 0xFFu);
    bytes += static_cast<char>(c);
  }
  iconv_t cd = iconv_open("UTF-8", "CP1251");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  // A windows-1251 byte takes at most three bytes in UTF-8, so four for each are enough; the extra
  // 4 keep the buffer non-empty for an empty text.
  std::string out(bytes.size() * 4 + 4, '\0');
  char* in_at = bytes.data();
  std::size_t in_left = bytes.size();
  char* out_at = out.data();
  std::size_t out_left = out.size();
  EXPECT_NE(iconv(cd, &in_at, &in_left, &out_at, &out_left), static_cast<std::size_t>(-1));
  iconv_close(cd);
  // iconv() counts out_left down by the bytes it writes. Five Cyrillic letters start with 24 and
  // use 10, so 14 are left and the string is cut to 10.
  out.resize(out.size() - out_left);
  return out;
}

// GoogleTest makes a new fixture object for each test, and so a new temp_ for the files that the
// test writes. Files under fixture() are only read.
class QuestFile : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return temp_ / name; }
  // Answers the path, so that a call can stand as the argument of load(). Tests that reuse one
  // name in a loop rely on the later write replacing the earlier one.
  std::string write(const std::string& name, const std::string& bytes) const {
    write_file(path(name), bytes);
    return path(name);
  }

  platform::test_support::TempFolder temp_{"quests"};
};

TEST_F(QuestFile, ReadsEveryElementItKnows) {
  Quests quests;
  ASSERT_TRUE(quests.load(fixture("town_quests_utf8.xml")));
  // Quests and sub-quests come in name order, the enabled lists in file order. "ghost" is listed
  // although no sub-quest has that name. Right after reading, the pending list equals the
  // configured one.
  EXPECT_EQ(quest_test::describe(quests),
            "quest alpha enabled 0 status 0 header Мука для пекаря detail \n"
            "  configured [talk] [ghost] [fetch]\n"
            "  pending [talk] [ghost] [fetch]\n"
            "  sub fetch holder miller header Мельница\n"
            "    do remove_items count=3 name=flour\n"
            "    do set_quest_status status=done\n"
            "  sub talk holder baker header Разговор\n"
            "    do set_detail text=Find the flour\n"
            "    do enable_town name=location_2\n"
            "    phrase baker: Здравствуй!\n"
            "    phrase hero: Hello & welcome\n"
            "    question baker: Поможешь? of talk\n"
            "      answer Да\n"
            "        do next_sub_quest name=fetch\n"
            "        do add_items count=5 name=money\n"
            "      answer Только с картой\n"
            "        if have_mark mark=map\n"
            "        if quest_status name=nosuch status=none\n"
            "      answer Позже\n"
            "        phrase baker: Жаль.\n"
            "        question baker: Точно? of talk\n"
            "          answer Да, точно\n"
            "            do set_quest_status status=done\n"
            "quest beta enabled 0 status 0 header Ворота detail \n"
            "  if have_mark mark=gate\n"
            "  if day_delay delay=2 id=gate_wait\n"
            "  configured [b1]\n"
            "  pending [b1]\n"
            "  sub b1 holder guard header \n"
            "quest zeta enabled 0 status 0 header Финал detail \n"
            "  if quest_status name=alpha status=done\n"
            "  configured [z1]\n"
            "  pending [z1]\n"
            "  sub z1 holder mayor header Конец\n");
}

TEST_F(QuestFile, Windows1251FileCarriesTheSameQuests) {
  Quests utf8;
  Quests cp1251;
  ASSERT_TRUE(utf8.load(fixture("town_quests_utf8.xml")));
  ASSERT_TRUE(cp1251.load(fixture("town_quests_1251.xml")));
  // The windows-1251 texts are held as undecoded bytes, so that side goes through the decoder;
  // without it the headers and phrases would differ.
  EXPECT_EQ(quest_test::describe(cp1251, decoded_1251), quest_test::describe(utf8));
}

TEST_F(QuestFile, SplitsTheEnabledList) {
  struct Case {
    const char* listed;
    Names names;
  };
  // White space is dropped just after a ";", so "a " and " a" keep theirs. An empty name counts
  // when a ";" follows it: ";" gives one empty name, while "a;" gives a alone. A repeated name
  // moves to its last place.
  const Case cases[] = {
      {"a;  b; c", {"a", "b", "c"}},
      {"a;\tb", {"a", "b"}},
      {"a ;b", {"a ", "b"}},
      {" a", {" a"}},
      {"a;;b", {"a", "", "b"}},
      {"a;", {"a"}},
      {"a; ", {"a"}},
      {"", {}},
      {";", {""}},
      {"a;b;a", {"b", "a"}},
  };
  for (const Case& c : cases) {
    // Each case needs a new collection, or the reading would merge in the state of the previous
    // "q".
    Quests quests;
    ASSERT_TRUE(quests.load(write("split.xml", std::string("<quests><q enabled_sub_quests=\"") +
                                                   c.listed + "\"/></quests>")));
    EXPECT_EQ(quests.find("q")->configured_sub_quests(), c.names) << '"' << c.listed << '"';
  }
}

TEST_F(QuestFile, ReadingAgainKeepsTheStateOfEachQuest) {
  Quests quests;
  ASSERT_TRUE(quests.load(fixture("town_quests_utf8.xml")));
  quest_test::RecordingEvents events;
  // Enables alpha, which has no conditions, and uses up its pending list. beta still waits for its
  // own conditions, and zeta needs alpha to be done, which is set just below, after the check.
  quests.check_quests(events);
  quests.find("alpha")->set_status(quest_status_done);
  quests.find("alpha")->set_detail(L"set by an action");

  // The same file: enabled and status kept, the consumed pending list too.
  ASSERT_TRUE(quests.load(fixture("town_quests_utf8.xml")));
  auto alpha = quests.find("alpha");
  EXPECT_TRUE(alpha->is_enabled());
  EXPECT_EQ(alpha->status(), quest_status_done);
  EXPECT_TRUE(alpha->pending_sub_quests().empty());
  // The detail is not part of the state handed over, so the text set above is gone.
  EXPECT_EQ(alpha->detail(), L"");
  EXPECT_FALSE(quests.find("beta")->is_enabled());
  EXPECT_EQ(quests.find("beta")->pending_sub_quests(), Names{"b1"});
  // Taken after the second reading, which replaced zeta too. The comparison below then shows that
  // the third reading leaves this object alone.
  const auto zeta = quests.find("zeta");

  // Another list: the new full pending list; definitions from the new file;
  // quests the file does not name stay as they were.
  ASSERT_TRUE(quests.load(write("again.xml",
                                "<quests>\n"
                                "  <alpha header=\"Again\" enabled_sub_quests=\"fetch; talk\">\n"
                                "    <sub_quests><fetch holder=\"miller\"/></sub_quests>\n"
                                "  </alpha>\n"
                                "  <twice header=\"first\"/>\n"
                                "  <twice header=\"second\"/>\n"
                                "</quests>\n")));
  // The reading put a new object in the map, so alpha has to be looked up again; the old pointer
  // would still show the replaced quest.
  alpha = quests.find("alpha");
  EXPECT_TRUE(alpha->is_enabled());
  EXPECT_EQ(alpha->status(), quest_status_done);
  // The list went from talk, ghost, fetch to fetch, talk, so the pending list starts over in full
  // although alpha stays enabled and done.
  EXPECT_EQ(alpha->pending_sub_quests(), (Names{"fetch", "talk"}));
  EXPECT_EQ(alpha->header(), L"Again");
  EXPECT_EQ(alpha->sub_quests().size(), 1u);
  // The builder makes quests with a null collection; this checks that taking them over has set it.
  EXPECT_EQ(alpha->collection(), &quests);
  EXPECT_EQ(quests.find("zeta"), zeta);
  EXPECT_EQ(quests.find("twice")->header(), L"second");
}

// A dialogue `depth` levels deep, each answer opening the next one.
std::string nested_dialogs(int depth) {
  std::string open;
  std::string close;
  // Start tags are appended and end tags put in front, so that they mirror each other. A depth of
  // 2 opens dialog, question, answer, dialog and closes them in reverse.
  for (int i = 0; i < depth; ++i) {
    open += i == 0 ? "<dialog>" : "<question><answer><dialog>";
    close = (i == 0 ? "</dialog>" : "</dialog></answer></question>") + close;
  }
  return "<quests><deep><sub_quests><s holder=\"h\">" + open + close +
         "</s></sub_quests></deep></quests>";
}

TEST_F(QuestFile, BadFilesLeaveTheCollectionAsItWas) {
  Quests quests;
  ASSERT_TRUE(quests.load(fixture("town_quests_utf8.xml")));
  quest_test::RecordingEvents events;
  // The check gives the quests some state, alpha enabled with its pending list used up, so that
  // the comparisons with `before` would show lost state as well as changed definitions.
  quests.check_quests(events);
  const std::string before = quest_test::describe(quests);

  struct Case {
    const char* what;
    std::string bytes;
  };
  // Several of these files name alpha with the header "x", so a quest taken over from a refused
  // file would change the description.
  const Case cases[] = {
      {"empty", ""},
      {"no quests element", "<other><alpha header=\"x\"/></other>"},
      {"quests below the top", "<root><quests><alpha header=\"x\"/></quests></root>"},
      {"element left open", "<quests><alpha header=\"x\">"},
      {"end tag of another element", "<quests><alpha header=\"x\"></beta></quests>"},
      {"cut inside an attribute", "<quests><alpha header=\"x"},
      {"stray end tag", "</quests><quests><alpha header=\"x\"/></quests>"},
      {"not XML", "\x01\x02 quests"},
      {"dialogue nested too deep", nested_dialogs(max_quest_dialog_depth + 1)},
  };
  // Each refusal is one error line in the log that names the file.
  const auto refused_once = [](const testing_support::CaptureSink& log, const std::string& file) {
    return log.entries.size() == 1 && log.entries[0].channel == "quests" &&
           log.entries[0].level == log_error &&
           log.entries[0].text.find(file) != std::string::npos;
  };
  for (const Case& c : cases) {
    testing_support::CaptureSink log;
    EXPECT_FALSE(quests.load(write("bad.xml", c.bytes))) << c.what;
    EXPECT_EQ(quest_test::describe(quests), before) << c.what;
    EXPECT_TRUE(refused_once(log, path("bad.xml"))) << c.what;
  }
  testing_support::CaptureSink log;
  EXPECT_FALSE(quests.load(path("missing.xml")));
  EXPECT_EQ(quest_test::describe(quests), before);
  EXPECT_TRUE(refused_once(log, path("missing.xml")));

  // The deepest dialogue the readers take is read.
  Quests deep;
  // Together with the last case above this pins the limit from both sides. The innermost dialogue
  // has depth max_quest_dialog_depth - 1 here, the last one the builder accepts; one level more is
  // refused.
  EXPECT_TRUE(deep.load(write("deep.xml", nested_dialogs(max_quest_dialog_depth))));
}

TEST_F(QuestFile, TextFileOverridesTheTextsItHas) {
  Quests quests;
  ASSERT_TRUE(quests.load(fixture("town_quests_utf8.xml")));
  ASSERT_TRUE(quests.load_texts(fixture("town_texts.xml"), town_prefix));
  const auto alpha = quests.find("alpha");
  const auto& talk = *alpha->find_sub_quest("talk");
  const auto question = talk.dialog()->question_at(2);
  // The index counts from 0 and the keys from 1, so answer(2) has the texts of answer_3, and its
  // nested dialogue follows directly below that key.
  const auto nested = question->answer(2)->dialog();
  EXPECT_EQ(alpha->header(), L"Flour for the baker");
  EXPECT_EQ(alpha->find_sub_quest("fetch")->header(), L"The mill");
  EXPECT_EQ(talk.header(), L"Разговор");  // no entry
  EXPECT_EQ(talk.dialog()->phrase_at(0)->text, L"Good day!");
  EXPECT_EQ(talk.dialog()->phrase_at(1)->text, L"Hello & welcome");  // no entry
  EXPECT_EQ(question->phrase().text, L"Will you help?");
  EXPECT_EQ(question->answer(0)->text(), L"Yes");
  EXPECT_EQ(question->answer(1)->text(), L"Только с картой");  // no entry
  EXPECT_EQ(question->answer(2)->text(), L"Later");
  EXPECT_EQ(nested->phrase_at(0)->text, L"Pity.");
  EXPECT_EQ(nested->question_at(1)->phrase().text, L"Sure?");
  EXPECT_EQ(nested->question_at(1)->answer(0)->text(), L"Quite sure");
  EXPECT_EQ(quests.find("beta")->header(), L"Ворота");

  // The same file holds a second town. The quests have not changed, so the prefix alone decides
  // which texts they get.
  ASSERT_TRUE(quests.load_texts(fixture("town_texts.xml"), "root/quests/harbour"));
  EXPECT_EQ(alpha->header(), L"Not this town");

  const std::string before = quest_test::describe(quests);
  EXPECT_FALSE(quests.load_texts(path("missing.xml"), town_prefix));
  EXPECT_FALSE(quests.load_texts(write("broken.xml", "<root><quests><town>"), town_prefix));
  EXPECT_EQ(quest_test::describe(quests), before);
}

TEST_F(QuestFile, SavedTextsReadBackAndKeepOtherTowns) {
  Quests quests;
  ASSERT_TRUE(quests.load(fixture("town_quests_utf8.xml")));
  quests.rename("beta", "gamma");  // leaves "beta" stale in the text file
  // Holds characters that XML must escape in an attribute value and one Cyrillic letter, so both
  // saving and reading have to carry them through.
  quests.find("gamma")->set_header(L"Quote \" and <tag> & \u0416");
  const std::string texts = path("texts.xml");
  // Works on a copy, since save_texts() rewrites the file in place.
  write_file(texts, read_file(fixture("town_texts.xml")));
  ASSERT_TRUE(quests.save_texts(texts, town_prefix));

  Quests fresh;
  ASSERT_TRUE(fresh.load(fixture("town_quests_utf8.xml")));
  // Text keys hold the quest name. Without the same renaming, `fresh` would look up beta, find no
  // entry and keep its old header.
  fresh.rename("beta", "gamma");
  ASSERT_TRUE(fresh.load_texts(texts, town_prefix));
  EXPECT_EQ(quest_test::describe(fresh), quest_test::describe(quests));

  tandel::xml::Document document;
  ASSERT_TRUE(document.load(texts));
  EXPECT_EQ(document.find_node("root/quests/town/quests/beta"), nullptr);
  std::wstring other;
  EXPECT_TRUE(document.get_attribute("root/quests/harbour/quests/alpha", "header", other));
  EXPECT_EQ(other, L"Not this town");

  // A missing file is made; one that cannot be read is left alone.
  EXPECT_TRUE(quests.save_texts(path("new/texts.xml"), town_prefix));
  ASSERT_TRUE(fresh.load_texts(path("new/texts.xml"), town_prefix));
  EXPECT_EQ(quest_test::describe(fresh), quest_test::describe(quests));
  const std::string broken = write("broken.xml", "<root><quests><town><quests>");
  EXPECT_FALSE(quests.save_texts(broken, town_prefix));
  EXPECT_EQ(read_file(broken), "<root><quests><town><quests>");
}

// Whether xmllint, when installed, takes the bytes as well-formed XML.
void expect_xmllint_accepts(const std::string& file, const std::string& bytes) {
  // The shell's `command -v` fails when there is no such program; the check is then skipped with a
  // message, and the test does not fail for it.
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) {
    std::printf("xmllint is not installed: well-formedness not checked\n");
    return;
  }
  // write_xml() writes no declaration, and a parser would take the windows-1251 bytes for UTF-8
  // without one. The file name is put in single quotes for the shell, so it must not hold one
  // itself.
  write_file(file, "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n" + bytes);
  EXPECT_EQ(std::system(("xmllint --noout '" + file + "'").c_str()), 0);
}

TEST_F(QuestFile, WriteXmlMatchesTheGoldenTextAndReadsBack) {
  Quests quests;
  ASSERT_TRUE(quests.load(fixture("town_quests_1251.xml")));
  const std::string written = quest_test::xml_of(quests);
  // Whole bytes are compared, so indentation, blank lines and attribute order are fixed along with
  // the content. A change to the writer's layout needs a new golden file.
  EXPECT_EQ(written, read_file(fixture("town_quests_1251_golden.xml")));

  Quests again;
  ASSERT_TRUE(again.load(write("written.xml", written)));
  EXPECT_EQ(quest_test::describe(again), quest_test::describe(quests));
  expect_xmllint_accepts(path("declared.xml"), written);
}

TEST_F(QuestFile, WriteXmlWithoutTextsAndWithMarkupInValues) {
  Quests quests;
  // Three dashes may stand in an element name but not in a comment, so the name is written apart
  // in the comment and unchanged in the tags.
  auto quest = std::make_shared<Quest>(nullptr, "q---x");
  quest->set_header(L"header & more");
  // b is given before a, yet a is written first below: attributes come out in name order.
  quest->add_condition(QuestElement("have", {{"b", "<\"x\">"}, {"a", "x&y"}}));
  auto sub = std::make_shared<SubQuest>(nullptr, "s");
  sub->set_holder("a\"b");
  sub->set_header(L"not written");
  auto dialog = std::make_shared<QuestDialog>();
  dialog->add_phrase({"t&1", L"said"});
  auto question = std::make_shared<QuestDialogQuestion>(sub.get());
  question->set_phrase({"t2", L"asked"});
  // An answer without text, conditions, actions or a dialogue, which is written as a single empty
  // element.
  question->add_answer(std::make_shared<QuestDialogAnswer>());
  auto answer = std::make_shared<QuestDialogAnswer>();
  answer->set_text(L"picked");
  answer->add_condition(QuestElement("have_mark", {{"mark", "m"}}));
  answer->add_action(QuestElement("set_mark", {{"mark", "n"}}));
  question->add_answer(answer);
  dialog->add_question(question);
  sub->set_dialog(dialog);
  quest->add_sub_quest(sub);
  quests.add(quest);

  // Without texts the two headers, "said", "asked" and "picked" are left out, while holder,
  // talkers, conditions and actions stay. The empty enabled list and the empty actions of the
  // sub-quest are written all the same.
  EXPECT_EQ(quest_test::xml_of(quests, false),
            "<quests>\n"
            "\n"
            "  <!-- //////////////////// q- - -x //////////////////// -->\n"
            "  <q---x enabled_sub_quests=\"\">\n"
            "\n"
            "    <enable_condition>\n"
            "      <have a=\"x&amp;y\" b=\"&lt;&quot;x&quot;&gt;\" />\n"
            "    </enable_condition>\n"
            "\n"
            "    <sub_quests>\n"
            "\n"
            "      <!-- s -->\n"
            "      <s holder=\"a&quot;b\">\n"
            "        <dialog>\n"
            "          <phrase\n"
            "            talker=\"t&amp;1\"\n"
            "          />\n"
            "          <question\n"
            "            talker=\"t2\"\n"
            "          >\n"
            "            <answer />\n"
            "            <answer>\n"
            "              <active_if>\n"
            "                <have_mark mark=\"m\" />\n"
            "              </active_if>\n"
            "              <actions>\n"
            "                <set_mark mark=\"n\" />\n"
            "              </actions>\n"
            "            </answer>\n"
            "          </question>\n"
            "        </dialog>\n"
            "        <actions>\n"
            "        </actions>\n"
            "      </s>\n"
            "\n"
            "    </sub_quests>\n"
            "\n"
            "  </q---x>\n"
            "\n"
            "\n"
            "</quests>");

  // With texts, the markup characters read back as they were.
  const std::string written = quest_test::xml_of(quests, true);
  Quests again;
  ASSERT_TRUE(again.load(write("written.xml", written)));
  // One side was built by hand and the other by the reader, so equal descriptions show that the
  // XML carries everything describe() prints.
  EXPECT_EQ(quest_test::describe(again), quest_test::describe(quests));
  EXPECT_EQ(again.find("q---x")->header(), L"header & more");
  expect_xmllint_accepts(path("declared.xml"), written);

  EXPECT_EQ(quest_test::xml_of(Quests()), "");
}

}  // namespace
}  // namespace orvan::velmora
