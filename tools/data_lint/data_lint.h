#pragma once
// Reads every document of the game's data the way the game does and
// resolves every name that one document gives and another must know:
// shop item kinds, plants, products and creatures with their property
// groups and pictures, wells and pails, the skin images and fonts the game
// cannot do without, the hint texts, the quest actions and conditions, the
// pictures of the quest givers and talkers and their places in the towns;
// and whether every quest can be enabled from a new game.

#include <string>
#include <vector>

namespace orvan::velmora::lint {

struct Finding {
  std::string file;
  int line = 0;
  std::string what;

  bool operator==(const Finding&) const = default;
};

// "file:line: what".
std::string format_finding(const Finding& finding);

// Lints the data below the current folder (the data root), in the language
// folder `language` ("en"). Findings come in the order of the checks.
std::vector<Finding> lint_game_data(const std::string& language);

// The kinds a farm shop can make ("farm/shop/buy").
const std::vector<std::string>& shop_item_kinds();
// Skin image and font ids the game asks for without a fallback.
const std::vector<std::string>& required_image_ids();
const std::vector<std::string>& required_font_ids();
// Hints the game queues or shows: each needs "root/tutorial/@" + hint.
const std::vector<std::string>& hint_names();

}  // namespace orvan::velmora::lint
