#pragma once
// Who is playing: the list of profiles with OK, New and Delete. It closes
// only once a profile is current, chosen here or made in the new profile
// form; Escape does nothing. With automatic choice (at start) the only
// profile, or the last player, is taken without input, and with no profile
// at all the new profile form opens at once. A profile found without its
// name, once chosen, is offered the form to be named.

#include <memory>
#include <string>

#include "tandel/controls/basic_screen.h"

namespace orvan::tandel {
class StringButton;
class TandelPropertyHolder;
class TextSpotProp;
class UniversalFontLoader;
}  // namespace orvan::tandel

namespace orvan::velmora {

class GameSession;
class ListBoxControl;

class SelectUserScreen : public tandel::BasicScreen {
 public:
  SelectUserScreen(GameSession& session, bool automatic_choice);
  ~SelectUserScreen() override;

  void choose_selected();
  void on_new();
  void on_delete();
  void on_delete_answer(int answer);

  void on_enter_top() override;
  void update() override;
  void draw_overlay(Quib::Graphics& g) override;

  tandel::StringButton& ok() const { return *ok_; }
  tandel::StringButton& new_user() const { return *new_; }
  tandel::StringButton& delete_user() const { return *delete_; }
  ListBoxControl& list() const { return *list_; }
  tandel::TextSpotProp& title() const { return *title_; }
  // The open new profile form or delete question; null when none.
  tandel::BasicScreen* sub_screen() const { return sub_screen_.get(); }

 private:
  // The form names `renamed` (a profile found without its name) when given.
  void open_new_user_(bool first_profile, const std::string& renamed = {});
  void fill_list_();
  void select_last_user_();
  void apply_list_geometry_();

  GameSession& session_;
  std::unique_ptr<tandel::StringButton> ok_;
  std::unique_ptr<tandel::StringButton> new_;
  std::unique_ptr<tandel::StringButton> delete_;
  std::unique_ptr<ListBoxControl> list_;
  std::shared_ptr<tandel::BasicScreen> sub_screen_;
  bool first_entry_ = true;
  bool choice_made_ = false;
  bool automatic_choice_;
  bool keep_list_ = false;
  std::unique_ptr<tandel::TextSpotProp> title_;
  std::unique_ptr<tandel::TandelPropertyHolder> properties_;
  std::unique_ptr<tandel::TandelPropertyHolder> list_properties_;
  std::unique_ptr<tandel::UniversalFontLoader> font_loader_;
  int list_x_ = 0, list_y_ = 0, list_width_ = 0, list_height_ = 0;
};

}  // namespace orvan::velmora
