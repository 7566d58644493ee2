// The quest file and the text file of the quests: reading, and writing back.
#include <filesystem>
#include <optional>
#include <ostream>
#include <vector>

#include "game/economy/quest_dialog.h"
#include "game/economy/quest_dialog_flusher.h"
#include "game/economy/quests.h"
#include "game/world/game_utilities.h"
#include "libs/config/xml_document.h"
#include "libs/core/log_channel.h"
#include "libs/core/text_conversion.h"

namespace orvan::velmora {
namespace {

namespace xml = tandel::xml;

constinit LogChannel quests_channel("quests", 1);

// One line naming the file: a town without its quests has no givers.
bool refuse_quests(const std::string& path, const char* why) {
  quests_channel.open_entry() << "The quests of \"" << path << "\" cannot be loaded: " << why;
  return false;
}

// Reads the whole file into `document`; false for a file that cannot be
// opened or is not well formed (a parse error, an element left open), so
// that nothing is taken from half a file.
bool read_document(const std::string& path, xml::Document& document) {
  tandel::QuibXMLParser parser;
  try {
    if (!parser.Open(path)) return false;
  } catch (...) {
    return false;
  }
  xml::NodeList top;
  // Holds the elements whose end tag has not come yet, outermost first. Plain pointers are enough,
  // as `top` or the parent's child list owns the nodes.
  std::vector<xml::Node*> open;
  Quib::XmlItem item;
  try {
    while (parser.ReadNextElement(item)) {
      switch (item.kind) {
        case Quib::XmlItem::kStartTag: {
          xml::NodePtr node(new xml::Node(to_narrow_string(item.value)));
          for (const auto& [name, value] : item.attributes)
            node->attributes().insert(xml::Attribute(to_narrow_string(name), value));
          (open.empty() ? top : open.back()->children()).push_back(node);
          // Comes after the node was linked, while open.back() was still its parent. For alpha
          // inside quests, quests goes into `top`, alpha into the children of quests, and `open`
          // then holds both.
          open.push_back(node.get());
          break;
        }
        case Quib::XmlItem::kEndTag:
          if (open.empty()) return false;
          // Start and end tags are matched by number here, not by name, so an alpha closed as beta
          // has to be reported by the parser.
          open.pop_back();
          break;
        case Quib::XmlItem::kText:
          if (!open.empty()) open.back()->set_text(item.value);
          break;
        default:
          break;
      }
    }
  } catch (const std::exception&) {
    return false;
  }
  // The end of the loop does not tell whether the file was read to its end, so the parser is
  // asked. With quests and alpha both left unclosed, `open` still holds two nodes.
  if (parser.Failed() || !open.empty()) return false;
  // The tree is handed over only here, so after a failure the caller's document is as it was;
  // save_texts() relies on that and fills the empty one.
  document.top_nodes() = std::move(top);
  document.set_encoding(parser.is_utf8() ? xml::encoding_utf8 : xml::encoding_windows_1251);
  return true;
}

std::string narrow_attribute(const xml::Node& node, const char* name) {
  const xml::Attribute* attribute = node.find_attribute(name);
  return attribute ? to_narrow_string(attribute->value()) : std::string();
}

QuestElement element_of(const xml::Node& node) {
  QuestElement element(node.name());
  for (const xml::Attribute& attribute : node.attributes())
    element.set_attribute(attribute.name(), to_narrow_string(attribute.value()));
  return element;
}

QuestElements elements_of(const xml::Node& node) {
  QuestElements elements;
  for (const xml::NodePtr& child : node.children()) elements.push_back(element_of(*child));
  return elements;
}

// Builds quests from their elements; `ok` turns false for a dialogue nested
// deeper than the readers take.
class QuestBuilder {
 public:
  // The quest starts with a null collection; load() adds it to one when the whole file has passed.
  // Child elements with other names are skipped and do not make the file fail.
  std::shared_ptr<Quest> quest(const xml::Node& node) {
    auto quest = std::make_shared<Quest>(nullptr, node.name());
    if (const xml::Attribute* header = node.find_attribute("header"))
      quest->set_header(header->value());
    for (const xml::NodePtr& child : node.children()) {
      if (child->name() == "enable_condition") {
        for (const QuestElement& condition : elements_of(*child)) quest->add_condition(condition);
      } else if (child->name() == "sub_quests") {
        for (const xml::NodePtr& sub : child->children()) quest->add_sub_quest(sub_quest(*sub));
      }
    }
    if (const xml::Attribute* listed = node.find_attribute("enabled_sub_quests")) {
      std::vector<std::string> names;
      split_list(names, to_narrow_string(listed->value()));
      // Names are not checked against the sub-quests read above, so one without a definition stays
      // in the list. A repeated name keeps its last place: "a;b;a" gives b, a.
      for (const std::string& name : names) quest->add_enabled_sub_quest(name);
    }
    return quest;
  }

  // Not set back to true, so a builder serves for one file and load() can look once, after
  // building everything.
  bool ok = true;

 private:
  // The object is made before its dialogue is read, because the questions in it, at whatever
  // depth, are given a plain pointer to this sub-quest.
  std::shared_ptr<SubQuest> sub_quest(const xml::Node& node) {
    auto sub_quest = std::make_shared<SubQuest>(nullptr, node.name());
    sub_quest->set_holder(narrow_attribute(node, "holder"));
    if (const xml::Attribute* header = node.find_attribute("header"))
      sub_quest->set_header(header->value());
    for (const xml::NodePtr& child : node.children()) {
      if (child->name() == "dialog") {
        sub_quest->set_dialog(dialog(*child, sub_quest.get(), 0));
      } else if (child->name() == "actions") {
        for (const QuestElement& action : elements_of(*child)) sub_quest->add_action(action);
      }
    }
    return sub_quest;
  }

  // `depth` is 0 for the dialogue of a sub-quest and grows by one with each answer that opens
  // another. Depths 0 to max_quest_dialog_depth - 1 are built, which makes max_quest_dialog_depth
  // levels.
  std::shared_ptr<QuestDialog> dialog(const xml::Node& node, SubQuest* sub_quest, int depth) {
    auto dialog = std::make_shared<QuestDialog>();
    if (depth >= max_quest_dialog_depth) {
      ok = false;
      // An empty dialogue rather than null lets the callers go on without a check. The recursion
      // ends here, and load() drops the result because of `ok`.
      return dialog;
    }
    // Phrases and questions go into one list in file order, and TextWalker numbers the phrases by
    // their place in it, so moving an item changes text keys.
    for (const xml::NodePtr& child : node.children()) {
      if (child->name() == "phrase") {
        dialog->add_phrase(phrase(*child));
      } else if (child->name() == "question") {
        dialog->add_question(question(*child, sub_quest, depth));
      }
    }
    return dialog;
  }

  static QuestDialogPhrase phrase(const xml::Node& node) {
    QuestDialogPhrase phrase;
    phrase.talker = narrow_attribute(node, "talker");
    if (const xml::Attribute* text = node.find_attribute("text")) phrase.text = text->value();
    return phrase;
  }

  std::shared_ptr<QuestDialogQuestion> question(const xml::Node& node, SubQuest* sub_quest,
                                                int depth) {
    auto question = std::make_shared<QuestDialogQuestion>(sub_quest);
    question->set_phrase(phrase(node));
    for (const xml::NodePtr& child : node.children()) {
      if (child->name() != "answer") continue;
      auto answer = std::make_shared<QuestDialogAnswer>(question.get());
      if (const xml::Attribute* text = child->find_attribute("text"))
        answer->set_text(text->value());
      for (const xml::NodePtr& part : child->children()) {
        if (part->name() == "active_if") {
          for (const QuestElement& condition : elements_of(*part)) answer->add_condition(condition);
        } else if (part->name() == "dialog") {
          answer->set_dialog(dialog(*part, sub_quest, depth + 1));
        } else if (part->name() == "actions") {
          for (const QuestElement& action : elements_of(*part)) answer->add_action(action);
        }
      }
      question->add_answer(std::move(answer));
    }
    return question;
  }
};

// Visits every text of the collection at its key, in the order of the
// quests, their sub-quests and the dialogue items. `visit` (key, attribute
// name, current text) answers a new text, or nothing to keep it.
using TextVisit = std::optional<std::wstring> (*)(void* context, const std::string& key,
                                                  const char* attribute, const std::wstring& text);

// Used by load_texts() and save_texts() alike, so a text is looked up under the very key it was
// saved under. Changing how a key is built cuts existing text files off from their quests. A plain
// function pointer cannot capture, so the state of `visit` comes as `context`, which must outlive
// the walk.
class TextWalker {
 public:
  TextWalker(TextVisit visit, void* context) : visit_(visit), context_(context) {}

  // With the prefix "root/quests/town", the quest alpha has the key
  // "root/quests/town/quests/alpha", and its sub-quest talk adds "/sub_quests/talk" to that. The
  // collection is const, yet its quests can change, as the map holds pointers to them.
  void walk(const Quests& quests, const std::string& prefix) {
    const std::string base = prefix.empty() ? "quests/" : prefix + "/quests/";
    for (const auto& [name, quest] : quests.quests()) {
      const std::string quest_key = base + name;
      if (auto text = visit(quest_key, "header", quest->header())) quest->set_header(*text);
      for (const auto& [sub_name, sub_quest] : quest->sub_quests()) {
        const std::string sub_key = quest_key + "/sub_quests/" + sub_name;
        if (auto text = visit(sub_key, "header", sub_quest->header())) sub_quest->set_header(*text);
        if (sub_quest->dialog()) dialog(*sub_quest->dialog(), sub_key + "/dialog");
      }
    }
  }

 private:
  std::optional<std::wstring> visit(const std::string& key, const char* attribute,
                                    const std::wstring& text) {
    return visit_(context_, key, attribute, text);
  }

  void dialog(const QuestDialog& dialog, const std::string& key) {
    for (std::size_t i = 0; i < dialog.item_count(); ++i) {
      const QuestDialogItem& item = dialog.items()[i];
      if (item.phrase) {
        // The number is the place among phrases and questions together, counted from 1: a phrase
        // after two phrases and a question is phrase_4.
        if (auto text = visit(key + "/phrase_" + std::to_string(i + 1), "text", item.phrase->text))
          item.phrase->text = *text;
      } else if (item.question) {
        const std::string question_key = key + "/question";
        QuestDialogPhrase phrase = item.question->phrase();
        if (auto text = visit(question_key, "text", phrase.text)) {
          phrase.text = *text;
          item.question->set_phrase(phrase);
        }
        for (std::size_t j = 0; j < item.question->answer_count(); ++j) {
          QuestDialogAnswer& answer = *item.question->answer(j);
          const std::string answer_key = question_key + "/answer_" + std::to_string(j + 1);
          if (auto text = visit(answer_key, "text", answer.text())) answer.set_text(*text);
          // A nested dialogue goes on from the answer's key with no "/dialog" part: under the
          // third answer its first phrase is at "question/answer_3/phrase_1".
          if (answer.dialog()) this->dialog(*answer.dialog(), answer_key);
        }
      }
    }
  }

  TextVisit visit_;
  void* context_;
};

// A name as comment text: XML comments may not hold "--", which a name
// such as "a--b" does, so such a pair is written apart.
std::string comment_text(const std::string& name) {
  std::string out;
  for (char c : name) {
    // Looking at the last character written handles longer runs too: "q---x" becomes "q- - -x".
    // Both callers put a space after the name, so one ending in "-" does not run into the end of
    // the comment.
    if (c == '-' && !out.empty() && out.back() == '-') out += ' ';
    out += c;
  }
  return out;
}

void write_sub_quest(std::ostream& out, const SubQuest& sub_quest, int indent, bool with_texts) {
  out << '\n';
  write_quest_indent(out, indent);
  out << "<!-- " << comment_text(sub_quest.name()) << " -->\n";
  write_quest_indent(out, indent);
  out << '<' << sub_quest.name();
  write_quest_attribute(out, "holder", sub_quest.holder());
  if (with_texts) write_quest_attribute(out, "header", sub_quest.header());
  out << ">\n";
  if (sub_quest.dialog()) write_quest_dialog_xml(out, *sub_quest.dialog(), indent + 2, with_texts);
  out << '\n';
  write_quest_indent(out, indent + 2);
  out << "<actions>\n";
  for (const QuestElement& action : sub_quest.actions())
    write_quest_element_xml(out, action, indent + 4);
  write_quest_indent(out, indent + 2);
  out << "</actions>\n";
  write_quest_indent(out, indent);
  out << "</" << sub_quest.name() << ">\n";
}

void write_quest(std::ostream& out, const Quest& quest, int indent, bool with_texts) {
  write_quest_indent(out, indent);
  out << "<!-- //////////////////// " << comment_text(quest.name())
      << " //////////////////// -->\n";
  write_quest_indent(out, indent);
  out << '<' << quest.name();
  if (with_texts) write_quest_attribute(out, "header", quest.header());
  std::string listed;
  // The configured list is written, not the pending one, so progress in a running game does not
  // reach the XML. The names talk, ghost and fetch give "talk; ghost; fetch", and the reader drops
  // the blank after each ";".
  for (const std::string& name : quest.configured_sub_quests()) {
    if (!listed.empty()) listed += "; ";
    listed += name;
  }
  write_quest_attribute(out, "enabled_sub_quests", listed);
  out << ">\n\n";
  write_quest_indent(out, indent + 2);
  out << "<enable_condition>\n";
  for (const QuestElement& condition : quest.conditions())
    write_quest_element_xml(out, condition, indent + 4);
  write_quest_indent(out, indent + 2);
  out << "</enable_condition>\n\n";
  write_quest_indent(out, indent + 2);
  out << "<sub_quests>\n";
  for (const auto& [name, sub_quest] : quest.sub_quests())
    write_sub_quest(out, *sub_quest, indent + 4, with_texts);
  out << '\n';
  write_quest_indent(out, indent + 2);
  out << "</sub_quests>\n\n  </" << quest.name() << ">\n\n";
}

}  // namespace

bool Quests::load(const std::string& path) {
  xml::Document document;
  if (!read_document(path, document))
    return refuse_quests(path, "the file is missing or is not well-formed XML");
  const xml::NodePtr root = document.find_node("quests");
  if (!root) return refuse_quests(path, "it has no <quests> element at the top");
  QuestBuilder builder;
  // The quests are built apart from the collection first, and taken over once there is nothing
  // left to refuse the file for.
  std::vector<std::shared_ptr<Quest>> read;
  for (const xml::NodePtr& child : root->children()) read.push_back(builder.quest(*child));
  if (!builder.ok) return refuse_quests(path, "a dialogue in it is nested too deep");
  for (std::shared_ptr<Quest>& quest : read) {
    // The merge comes before add(), which puts the new quest in the old one's place. A name that
    // comes twice in the file finds the first quest here, so the second takes over its state and
    // stays.
    if (const std::shared_ptr<Quest> old = find(quest->name())) quest->merge_state_from(*old);
    add(std::move(quest));
  }
  return true;
}

bool Quests::load_texts(const std::string& path, const std::string& prefix) {
  xml::Document document;
  if (!read_document(path, document)) return false;
  // The document travels as `context`. A key or attribute it lacks gives nullopt, and the quest
  // keeps the text it had.
  TextWalker walker(
      [](void* context, const std::string& key, const char* attribute,
         const std::wstring&) -> std::optional<std::wstring> {
        std::wstring text;
        if (!static_cast<xml::Document*>(context)->get_attribute(key, attribute, text))
          return std::nullopt;
        return text;
      },
      &document);
  walker.walk(*this, prefix);
  return true;
}

bool Quests::save_texts(const std::string& path, const std::string& prefix) const {
  xml::Document document;
  if (!read_document(path, document)) {
    // With an error code exists() reports a failed lookup instead of throwing; such a file counts
    // as present and is not written.
    std::error_code error;
    // Only a missing file starts afresh; one that is there but unreadable
    // is kept as it is.
    if (std::filesystem::exists(path, error) || error) return false;
    document.set_encoding(xml::encoding_utf8);
  } else if (const xml::NodePtr node = document.find_node(prefix)) {
    // Clearing first removes the keys of quests since renamed or removed, which the walk below
    // would leave behind. What lies outside the prefix stays. A prefix that is not found has
    // nothing to clear, and its nodes are added during the walk.
    node->attributes().clear();
    node->children().clear();
    node->set_text(std::wstring());
  }
  TextWalker walker(
      [](void* context, const std::string& key, const char* attribute,
         const std::wstring& text) -> std::optional<std::wstring> {
        auto& document = *static_cast<xml::Document*>(context);
        xml::NodePtr node = document.find_node(key);
        if (!node) node = document.add_node(key);
        if (node) {
          // The old value goes out first, so the node ends up with a single attribute of this
          // name, holding the new text.
          node->attributes().erase(xml::Attribute(attribute));
          node->attributes().insert(xml::Attribute(attribute, text));
        }
        // No new text is answered, so the walk leaves the quests alone and this method can be
        // const.
        return std::nullopt;
      },
      &document);
  walker.walk(*this, prefix);
  return document.save(path);
}

void Quests::write_xml(std::ostream& out, bool with_texts) const {
  if (quests_.empty()) return;
  // No XML declaration is written, so a caller that needs one puts it in front.
  out << "<quests>\n\n";
  for (const auto& [name, quest] : quests_) write_quest(out, *quest, 2, with_texts);
  out << "\n</quests>";
}

}  // namespace orvan::velmora
