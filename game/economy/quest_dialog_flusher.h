#pragma once
// The writing side of the quest file: dialogues, conditions and actions as
// quest XML, in the layout the quest file writer uses throughout.

#include <iosfwd>
#include <string>

#include "game/economy/quest_dialog.h"

namespace orvan::velmora {

// Writes each visited dialogue item at its indentation; the caller ends
// the item's last line.
class DialogFlusher : public QuestDialogEvents {
 public:
  DialogFlusher(std::ostream& out, int indent, bool with_texts)
      : out_(out), indent_(indent), with_texts_(with_texts) {}

  void on_phrase(const QuestDialogPhrase& phrase, const std::string& key) override;
  void on_question(const QuestDialogQuestion& question) override;

 private:
  void write_answer(const QuestDialogAnswer& answer);

  std::ostream& out_;
  int indent_;
  bool with_texts_;
};

// `indent` spaces.
void write_quest_indent(std::ostream& out, int indent);
// ` name="value"`, the value escaped for a quoted attribute.
void write_quest_attribute(std::ostream& out, const std::string& name, const std::string& value);
void write_quest_attribute(std::ostream& out, const std::string& name, const std::wstring& value);
// One element on its own line: `<name a="1" b="2" />`, attributes by name.
void write_quest_element_xml(std::ostream& out, const QuestElement& element, int indent);
// "<dialog>", its items, and "</dialog>" without a line end.
void write_quest_dialog_xml(std::ostream& out, const QuestDialog& dialog, int indent,
                            bool with_texts);

}  // namespace orvan::velmora
