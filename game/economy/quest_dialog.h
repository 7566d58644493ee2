#pragma once
// A sub-quest's conversation: phrases spoken by named talkers, and
// questions whose answers may be conditional, run actions and lead into
// nested dialogues.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "game/economy/quest_element.h"

namespace orvan::velmora {

class QuestDialog;
class QuestDialogQuestion;
class QuestsEvents;
class SubQuest;

// Nested dialogues deeper than this are refused by the readers.
inline constexpr int max_quest_dialog_depth = 64;

struct QuestDialogPhrase {
  std::string talker;
  std::wstring text;

  // The text is not stored: it comes from the text file.
  void write(io::OStream& out) const;
  void read(io::IStream& in);
};

// Visits the items of a dialogue.
class QuestDialogEvents {
 public:
  virtual ~QuestDialogEvents() = default;
  virtual void on_phrase(const QuestDialogPhrase& phrase, const std::string& key);
  virtual void on_question(const QuestDialogQuestion& question);
};

class QuestDialogAnswer {
 public:
  explicit QuestDialogAnswer(QuestDialogQuestion* question = nullptr) : question_(question) {}

  QuestDialogQuestion* question() const { return question_; }
  void set_question(QuestDialogQuestion* question) { question_ = question; }
  const std::wstring& text() const { return text_; }
  void set_text(const std::wstring& text) { text_ = text; }
  const std::shared_ptr<QuestDialog>& dialog() const { return dialog_; }
  void set_dialog(std::shared_ptr<QuestDialog> dialog) { dialog_ = std::move(dialog); }
  const QuestElements& actions() const { return actions_; }
  void add_action(const QuestElement& action) { actions_.push_back(action); }
  const QuestElements& conditions() const { return conditions_; }
  void add_condition(const QuestElement& condition) { conditions_.push_back(condition); }

  // Every action in order, as the sub-quest of the question runs its own.
  void run_actions(QuestsEvents& events) const;
  // Whether every condition holds, in order, stopping at the first that
  // does not.
  bool is_active(QuestsEvents& events) const;

  void write(io::OStream& out) const;
  // `depth` counts the dialogues around this answer.
  void read(io::IStream& in, int depth = 0);

 private:
  QuestDialogQuestion* question_;
  std::wstring text_;
  std::shared_ptr<QuestDialog> dialog_;
  QuestElements actions_;
  QuestElements conditions_;
};

class QuestDialogQuestion {
 public:
  explicit QuestDialogQuestion(SubQuest* sub_quest = nullptr) : sub_quest_(sub_quest) {}
  // Its answers point back at this object.
  QuestDialogQuestion(const QuestDialogQuestion&) = delete;
  QuestDialogQuestion& operator=(const QuestDialogQuestion&) = delete;

  SubQuest* sub_quest() const { return sub_quest_; }
  // The game gives the sub-quest at construction; tests move a question.
  void set_sub_quest(SubQuest* sub_quest) { sub_quest_ = sub_quest; }
  const QuestDialogPhrase& phrase() const { return phrase_; }
  void set_phrase(const QuestDialogPhrase& phrase) { phrase_ = phrase; }
  // The answer is made this question's own.
  void add_answer(std::shared_ptr<QuestDialogAnswer> answer);
  void clear_answers() { answers_.clear(); }
  // Null past the last answer.
  std::shared_ptr<QuestDialogAnswer> answer(std::size_t index) const;
  std::size_t answer_count() const { return answers_.size(); }

  void write(io::OStream& out) const;
  void read(io::IStream& in, int depth = 0);

 private:
  SubQuest* sub_quest_;
  QuestDialogPhrase phrase_;
  std::vector<std::shared_ptr<QuestDialogAnswer>> answers_;
};

// Exactly one of the two is set.
struct QuestDialogItem {
  std::shared_ptr<QuestDialogPhrase> phrase;
  std::shared_ptr<QuestDialogQuestion> question;

  void write(io::OStream& out) const;
  // Questions read here belong to `sub_quest`.
  void read(io::IStream& in, SubQuest* sub_quest, int depth = 0);
};

class QuestDialog {
 public:
  void add_phrase(const QuestDialogPhrase& phrase);
  void add_question(std::shared_ptr<QuestDialogQuestion> question);
  void clear() { items_.clear(); }
  std::size_t item_count() const { return items_.size(); }
  const std::vector<QuestDialogItem>& items() const { return items_; }
  // Null when the item is of the other kind or past the end.
  std::shared_ptr<QuestDialogPhrase> phrase_at(std::size_t index) const;
  std::shared_ptr<QuestDialogQuestion> question_at(std::size_t index) const;
  // Extends `key` by the item's text path (phrases count every item from 1)
  // and hands the item to `events`; nothing past the end.
  void visit(std::size_t index, QuestDialogEvents& events, std::string& key) const;

  void write(io::OStream& out) const;
  // Questions read here, also in nested dialogues, belong to `sub_quest`.
  void read(io::IStream& in, SubQuest* sub_quest, int depth = 0);

 private:
  std::vector<QuestDialogItem> items_;
};

}  // namespace orvan::velmora
