/*
 * Turns a quest dialogue into indented XML text. write_quest_dialog_xml hands a DialogFlusher to
 * the dialogue, which calls it back for each item; a question writes its answers, and an answer
 * with a dialogue of its own calls write_quest_dialog_xml again, so nesting is plain recursion.
 * Who ends a line matters throughout: single elements and answers end their own last line, while
 * dialogues, items and element blocks leave it open for the caller.
 */
#include "game/economy/quest_dialog_flusher.h"

#include <ostream>

#include "libs/core/text_conversion.h"

namespace orvan::velmora {
namespace {

// The four characters that would end a quoted value or start markup.
std::string escaped(const std::string& text) {
  // One pass over the input, so the ampersand of an inserted entity is not escaped a second time.
  // The reserve covers the unescaped length only; replacements may still grow the string.
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// `name="value"` on a line of its own.
void write_attribute_line(std::ostream& out, int indent, const std::string& name,
                          const std::string& value) {
  write_quest_indent(out, indent);
  out << name << "=\"" << escaped(value) << "\"\n";
}

void write_elements_block(std::ostream& out, const char* tag, const QuestElements& elements,
                          int indent) {
  write_quest_indent(out, indent);
  out << '<' << tag << ">\n";
  for (const QuestElement& element : elements) write_quest_element_xml(out, element, indent + 2);
  write_quest_indent(out, indent);
  out << "</" << tag << '>';
}

}  // namespace

void write_quest_indent(std::ostream& out, int indent) {
  for (int i = 0; i < indent; ++i) out << ' ';
}

void write_quest_attribute(std::ostream& out, const std::string& name, const std::string& value) {
  out << ' ' << name << "=\"" << escaped(value) << '"';
}

void write_quest_attribute(std::ostream& out, const std::string& name, const std::wstring& value) {
  write_quest_attribute(out, name, to_narrow_string(value));
}

void write_quest_element_xml(std::ostream& out, const QuestElement& element, int indent) {
  write_quest_indent(out, indent);
  out << '<' << element.name();
  // The attributes sit in a std::map, so they come out sorted by name, whatever order they were
  // set in.
  for (const auto& [name, value] : element.attributes()) write_quest_attribute(out, name, value);
  out << " />\n";
}

void write_quest_dialog_xml(std::ostream& out, const QuestDialog& dialog, int indent,
                            bool with_texts) {
  write_quest_indent(out, indent);
  out << "<dialog>\n";
  DialogFlusher flusher(out, indent + 2, with_texts);
  for (std::size_t i = 0; i < dialog.item_count(); ++i) {
    // visit extends the key it is given, so each item starts from an empty one. The flusher itself
    // ignores it.
    std::string key;
    dialog.visit(i, flusher, key);
    out << '\n';
  }
  write_quest_indent(out, indent);
  out << "</dialog>";
}

void DialogFlusher::on_phrase(const QuestDialogPhrase& phrase, const std::string&) {
  write_quest_indent(out_, indent_);
  out_ << "<phrase\n";
  write_attribute_line(out_, indent_ + 2, "talker", phrase.talker);
  if (with_texts_) write_attribute_line(out_, indent_ + 2, "text", to_narrow_string(phrase.text));
  write_quest_indent(out_, indent_);
  out_ << "/>";
}

void DialogFlusher::on_question(const QuestDialogQuestion& question) {
  write_quest_indent(out_, indent_);
  out_ << "<question\n";
  write_attribute_line(out_, indent_ + 2, "talker", question.phrase().talker);
  if (with_texts_)
    write_attribute_line(out_, indent_ + 2, "text", to_narrow_string(question.phrase().text));
  write_quest_indent(out_, indent_);
  out_ << ">\n";
  for (std::size_t i = 0; i < question.answer_count(); ++i) write_answer(*question.answer(i));
  write_quest_indent(out_, indent_);
  out_ << "</question>";
}

// With indent_ 4 the answer stands at 6, its blocks and nested dialogue at 8, and their contents
// at 10.
void DialogFlusher::write_answer(const QuestDialogAnswer& answer) {
  write_quest_indent(out_, indent_ + 2);
  out_ << "<answer";
  if (with_texts_) write_quest_attribute(out_, "text", answer.text());
  // An answer with nothing inside closes itself. Past this point at least one block follows, which
  // the line ends below rely on.
  if (answer.conditions().empty() && !answer.dialog() && answer.actions().empty()) {
    out_ << " />\n";
    return;
  }
  out_ << '>';
  // Each block first ends the line before it and leaves its own open, so any combination of the
  // three gives no blank lines.
  if (!answer.conditions().empty()) {
    out_ << '\n';
    write_elements_block(out_, "active_if", answer.conditions(), indent_ + 4);
  }
  if (answer.dialog()) {
    out_ << '\n';
    write_quest_dialog_xml(out_, *answer.dialog(), indent_ + 4, with_texts_);
  }
  if (!answer.actions().empty()) {
    out_ << '\n';
    write_elements_block(out_, "actions", answer.actions(), indent_ + 4);
  }
  // Ends the line of whichever block came last.
  out_ << '\n';
  write_quest_indent(out_, indent_ + 2);
  out_ << "</answer>\n";
}

}  // namespace orvan::velmora
