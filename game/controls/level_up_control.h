#pragma once
// The content of the level-up screen: the heroine's and the helper's
// portraits, an icon, a bar and a level number per skill, the description
// of the skill under the cursor, and a button. In choose mode the player
// picks a skill and the level-up button spends one point to raise it; in
// browse mode the skills are only shown and OK closes.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/objects/skills.h"
#include "libs/core/point2.h"
#include "tandel/controls/control.h"

namespace Quib {
class MemoryImage;
}
namespace orvan::tandel {
class ImageSpot;
class PropertyControlHolder;
class PropertySpotHolder;
class StringButton;
class TextSpot;
class TextSpotProp;
}  // namespace orvan::tandel

namespace orvan::velmora {

class GameSession;
class ProgressAnimSpot;
class PropertyImageSpot;

class LevelUpControl : public tandel::Control {
 public:
  // One skill's bar and selection frame; a click selects the skill.
  class SkillSelecter : public tandel::Control {
   public:
    SkillSelecter(LevelUpControl& owner, const std::string& name, bool browse);
    ~SkillSelecter() override;

    void select();
    void deselect();
    bool is_hovered() const;
    bool is_selected() const { return selected_; }
    const std::string& name() const { return name_; }
    ProgressAnimSpot& bar() const { return *bar_; }

    tandel::EventInterest accepts_event(const tandel::events::Event& event) override;
    tandel::EventTaken on_event(const tandel::events::Event& event) override;
    void draw(Quib::Graphics& g) override;

   private:
    friend class LevelUpControl;

    LevelUpControl* owner_;
    std::string name_;
    std::unique_ptr<tandel::PropertyControlHolder> control_holder_;
    std::shared_ptr<ProgressAnimSpot> bar_;
    math::Point2<int> cursor_{0, 0};
    bool selected_ = false;
    math::Point2<int> selected_position_{0, 0};
    bool browse_;
    Quib::MemoryImage* selected_image_ = nullptr;
    Quib::MemoryImage* hover_image_ = nullptr;
    std::unique_ptr<Quib::MemoryImage> mirrored_selected_;
    std::unique_ptr<Quib::MemoryImage> mirrored_hover_;
  };

  struct IconData {
    std::shared_ptr<tandel::ImageSpot> spot;
    std::shared_ptr<tandel::PropertySpotHolder> holder;
  };

  LevelUpControl(GameSession& session, bool browse);
  ~LevelUpControl() override;

  bool is_done() const { return done_; }
  bool is_closed() const { return closed_; }
  bool is_browsing() const { return browse_; }

  // The level-up button: one point for the selected skill's next level.
  void raise_selected();
  void on_ok() { closed_ = true; }
  void draw(Quib::Graphics& g) override;

  SkillSelecter* selected() const { return selected_; }
  SkillSelecter* selecter(const std::string& name) const;
  const std::map<std::string, SkillOffer>& skills() const { return skills_; }
  const std::vector<std::shared_ptr<IconData>>& icons() const { return icons_; }
  // The text a skill's level shows now.
  std::wstring level_text(const std::string& name) const;
  // The description shown at the last draw.
  const std::wstring& description() const;
  tandel::StringButton& level_up_button() const { return *level_up_button_; }
  tandel::StringButton& ok_button() const { return *ok_button_; }

 private:
  friend class SkillSelecter;

  void add_skill_(const std::string& name);
  bool has_helper_() const;

  GameSession* session_;
  Quib::MemoryImage* background_ = nullptr;
  std::unique_ptr<PropertyImageSpot> girl_;
  std::unique_ptr<PropertyImageSpot> helper_;
  std::unique_ptr<PropertyImageSpot> girl_highlight_;
  std::unique_ptr<PropertyImageSpot> helper_highlight_;
  std::vector<std::shared_ptr<IconData>> icons_;
  std::map<std::string, std::shared_ptr<tandel::TextSpotProp>> level_texts_;
  std::map<std::string, std::shared_ptr<SkillSelecter>> selecters_;
  SkillSelecter* selected_ = nullptr;
  std::map<std::string, SkillOffer> skills_;
  std::unique_ptr<tandel::StringButton> level_up_button_;
  std::unique_ptr<tandel::StringButton> ok_button_;
  bool done_ = false;
  bool closed_ = false;
  bool browse_;
  std::shared_ptr<tandel::TextSpot> description_;
  std::unique_ptr<tandel::PropertySpotHolder> description_holder_;
};

}  // namespace orvan::velmora
