#pragma once
// The game's quest conditions: items and money held, days passed since a
// condition was first asked, quest marks and a free ridge. A condition it
// does not know is shown in a message box captioned "Can't find quest
// condition" and does not hold.

#include <string>

namespace orvan::velmora {

class QuestElement;
class QuestManager;

bool check_quest_condition(QuestManager& manager, const QuestElement& condition);
bool is_quest_condition(const std::string& name);

}  // namespace orvan::velmora
