/*
 * Stores, restores and walks a sub-quest's conversation, and decides and runs its answers. Reading
 * and writing recurse from dialogue to item, question, answer and on to a nested dialogue, and
 * each read must take its fields in the order the matching write puts them. Errors travel in the
 * stream's fail state, which the readers check after each nested record before going on. Answers
 * reach their sub-quest through a raw pointer to their question; actions and conditions are
 * offered to the quest objects first and go to the events object when those decline.
 */
#include "game/economy/quest_dialog.h"

#include <utility>

#include "game/economy/quest.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"

namespace orvan::velmora {
namespace {

constexpr std::int32_t dialog_version = 0;
constexpr std::int32_t item_version = 0;
constexpr std::int32_t phrase_version = 1;  // 0 carried the text
constexpr std::int32_t question_version = 0;
constexpr std::int32_t answer_version = 1;  // 0 carried the text

// Smallest stored records: an item is a version and two flags; an answer a
// version, a flag and two counts.
constexpr std::size_t item_bytes = 6;
// 4 bytes of version, 1 of flag and 2 * 4 of counts make 13, for an answer with no dialogue,
// actions or conditions. Both sizes must follow any change to the write methods.
constexpr std::size_t answer_bytes = 13;

}  // namespace

// --------------------------------------------------------- QuestDialogEvents

void QuestDialogEvents::on_phrase(const QuestDialogPhrase&, const std::string&) {}
void QuestDialogEvents::on_question(const QuestDialogQuestion&) {}

// --------------------------------------------------------- QuestDialogPhrase

void QuestDialogPhrase::write(io::OStream& out) const {
  io::write_int32(out, phrase_version);
  out << talker;
}

void QuestDialogPhrase::read(io::IStream& in) {
  std::int32_t version = 0;
  if (!read_quest_version(in, phrase_version, version)) return;
  text.clear();
  if (io::read_string(in, talker).fail()) return;
  // An old record's text must be consumed even if nobody wants it, or the next record would be
  // read from the wrong place. Newer records leave the text empty after a read.
  if (version == 0) io::read_wstring(in, text);
}

// --------------------------------------------------------- QuestDialogAnswer

void QuestDialogAnswer::run_actions(QuestsEvents& events) const {
  SubQuest* sub_quest = question_ ? question_->sub_quest() : nullptr;
  // A copy: the game's handlers may change this answer.
  const QuestElements actions = actions_;
  for (const QuestElement& action : actions) {
    // Each action goes to one place: the sub-quest if it takes it, otherwise the events object.
    // The loop uses only locals and the parameter, so it does not depend on this answer staying
    // unchanged.
    if (!sub_quest || !sub_quest->execute_own_action(events, action)) events.execute_action(action);
  }
}

bool QuestDialogAnswer::is_active(QuestsEvents& events) const {
  const SubQuest* sub_quest = question_ ? question_->sub_quest() : nullptr;
  const Quest* quest = sub_quest ? sub_quest->quest() : nullptr;
  for (const QuestElement& condition : conditions_) {
    bool holds = false;
    // Nothing to do in this branch: the quest has decided the condition and left the result in
    // `holds`.
    if (quest && quest->check_own_condition(condition, holds)) {
    } else if (condition.name() == "quest_status") {
      holds = false;  // no quest to decide it
    } else {
      holds = events.check_condition(condition);
    }
    if (!holds) return false;
  }
  return true;
}

void QuestDialogAnswer::write(io::OStream& out) const {
  io::write_int32(out, answer_version);
  io::write_bool(out, dialog_ != nullptr);
  if (dialog_) dialog_->write(out);
  write_quest_elements(out, actions_);
  write_quest_elements(out, conditions_);
}

void QuestDialogAnswer::read(io::IStream& in, int depth) {
  std::int32_t version = 0;
  if (!read_quest_version(in, answer_version, version)) return;
  text_.clear();
  if (version == 0 && io::read_wstring(in, text_).fail()) return;
  bool has_dialog = false;
  // Drops the earlier dialogue first, so an answer read again from a record without one does not
  // keep it.
  dialog_.reset();
  if (io::read_bool(in, has_dialog).fail()) return;
  if (has_dialog) {
    auto dialog = std::make_shared<QuestDialog>();
    // The one place where depth grows. The sub-quest comes from the question, so the question must
    // be set before reading, or the nested questions get none.
    dialog->read(in, question_ ? question_->sub_quest() : nullptr, depth + 1);
    dialog_ = std::move(dialog);
    if (in.fail()) return;
  }
  read_quest_elements(in, actions_);
  if (in.fail()) return;
  read_quest_elements(in, conditions_);
}

// ------------------------------------------------------- QuestDialogQuestion

void QuestDialogQuestion::add_answer(std::shared_ptr<QuestDialogAnswer> answer) {
  if (!answer) return;
  // Has to come before the push_back, whose move leaves `answer` null.
  answer->set_question(this);
  answers_.push_back(std::move(answer));
}

std::shared_ptr<QuestDialogAnswer> QuestDialogQuestion::answer(std::size_t index) const {
  return index < answers_.size() ? answers_[index] : nullptr;
}

void QuestDialogQuestion::write(io::OStream& out) const {
  io::write_int32(out, question_version);
  phrase_.write(out);
  io::write_int32(out, static_cast<std::int32_t>(answers_.size()));
  for (const auto& answer : answers_) {
    if (out.fail()) return;
    answer->write(out);
  }
}

void QuestDialogQuestion::read(io::IStream& in, int depth) {
  std::int32_t version = 0;
  if (!read_quest_version(in, question_version, version)) return;
  phrase_.read(in);
  if (in.fail()) return;
  answers_.clear();
  std::uint32_t count = 0;
  if (!read_quest_count(in, count, false)) return;
  // The count comes from the stream, so the room to reserve is worked out from the stream and the
  // smallest record size too. The loop still stops at the first record that fails, keeping the
  // answers already read.
  answers_.reserve(quest_reserve_room(in, count, answer_bytes));
  for (std::uint32_t i = 0; i < count; ++i) {
    // Passing `this` now lets the answer find the sub-quest while its nested dialogue is being
    // read.
    auto answer = std::make_shared<QuestDialogAnswer>(this);
    answer->read(in, depth);
    if (in.fail()) return;
    answers_.push_back(std::move(answer));
  }
}

// ----------------------------------------------------------- QuestDialogItem

void QuestDialogItem::write(io::OStream& out) const {
  io::write_int32(out, item_version);
  io::write_bool(out, phrase != nullptr);
  if (phrase) phrase->write(out);
  io::write_bool(out, question != nullptr);
  if (question) question->write(out);
}

void QuestDialogItem::read(io::IStream& in, SubQuest* sub_quest, int depth) {
  std::int32_t version = 0;
  if (!read_quest_version(in, item_version, version)) return;
  bool has = false;
  phrase.reset();
  question.reset();
  if (io::read_bool(in, has).fail()) return;
  if (has) {
    // Read into a local and attached only on success, so the item never holds a half-read phrase;
    // the question below is treated alike.
    auto read = std::make_shared<QuestDialogPhrase>();
    read->read(in);
    if (in.fail()) return;
    phrase = std::move(read);
  }
  if (io::read_bool(in, has).fail()) return;
  if (has) {
    auto read = std::make_shared<QuestDialogQuestion>(sub_quest);
    read->read(in, depth);
    if (in.fail()) return;
    question = std::move(read);
  }
}

// --------------------------------------------------------------- QuestDialog

void QuestDialog::add_phrase(const QuestDialogPhrase& phrase) {
  // Stores a copy, so later changes to the caller's phrase do not show here; add_question shares
  // the caller's object instead.
  items_.push_back({std::make_shared<QuestDialogPhrase>(phrase), nullptr});
}

void QuestDialog::add_question(std::shared_ptr<QuestDialogQuestion> question) {
  if (question) items_.push_back({nullptr, std::move(question)});
}

std::shared_ptr<QuestDialogPhrase> QuestDialog::phrase_at(std::size_t index) const {
  return index < items_.size() ? items_[index].phrase : nullptr;
}

std::shared_ptr<QuestDialogQuestion> QuestDialog::question_at(std::size_t index) const {
  return index < items_.size() ? items_[index].question : nullptr;
}

void QuestDialog::visit(std::size_t index, QuestDialogEvents& events, std::string& key) const {
  if (index >= items_.size()) return;
  const QuestDialogItem& item = items_[index];
  if (item.phrase) {
    // Index 2 gives "/phrase_3/@text" even if item 1 is a question. The key is appended to, not
    // replaced, so the caller must pass a fresh prefix for each visit.
    key += "/phrase_" + std::to_string(index + 1) + "/@text";
    events.on_phrase(*item.phrase, key);
  } else if (item.question) {
    key += "/question/@text";
    events.on_question(*item.question);
  }
}

void QuestDialog::write(io::OStream& out) const {
  io::write_int32(out, dialog_version);
  io::write_int32(out, static_cast<std::int32_t>(items_.size()));
  for (const QuestDialogItem& item : items_) {
    if (out.fail()) return;
    item.write(out);
  }
}

void QuestDialog::read(io::IStream& in, SubQuest* sub_quest, int depth) {
  // The outermost dialogue is normally read at depth 0, so depths 0 to 63 pass and 64 fails. This
  // bounds the recursion whatever the stream holds, and the failbit makes every enclosing reader
  // stop.
  if (depth >= max_quest_dialog_depth) {
    in.setstate(io::Stream::failbit);
    return;
  }
  std::int32_t version = 0;
  if (!read_quest_version(in, dialog_version, version)) return;
  // Cleared only once the version is accepted; a failure further on leaves the items read so far.
  items_.clear();
  std::uint32_t count = 0;
  if (!read_quest_count(in, count, false)) return;
  items_.reserve(quest_reserve_room(in, count, item_bytes));
  for (std::uint32_t i = 0; i < count; ++i) {
    QuestDialogItem item;
    item.read(in, sub_quest, depth);
    if (in.fail()) return;
    items_.push_back(std::move(item));
  }
}

}  // namespace orvan::velmora
