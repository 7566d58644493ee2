#pragma once
// The form that names a new player: a name with a character other than a
// space, at most 180 px wide in the field's font (longer text loses its end
// as it is typed, and a line under the field says so once the name is full)
// and unlike every existing name (compared exactly; a name taken is said
// under the field). Names are kept in Latin-1: a letter outside it is
// refused as it is typed or pasted, and the line under the field says so
// for a few seconds. OK or
// Enter creates the profile and makes it current; a profile that cannot be
// made is said over the form, with why. Cancel or Escape leaves
// without one. The first-profile form, shown when nobody has played yet,
// comes without the fade. The same form names a profile the game found
// without its name (listed as "Player <n>"): OK gives it the name typed,
// keeping its folder and saved games; Cancel plays it as it is listed.

#include <memory>
#include <string>

#include "tandel/controls/basic_screen.h"

namespace Quib {
class EditWidget;
}

namespace orvan::tandel {
class EditBox;
class StringButton;
class TandelPropertyHolder;
class TextSpotProp;
class UniversalFontLoader;
}  // namespace orvan::tandel

namespace orvan::velmora {

class FaderPushScreenEffect;
class GameSession;

class NewUserScreen : public tandel::BasicScreen {
 public:
  static constexpr int max_name_width = 180;

  // `renamed`: the profile the form names; empty for a new one.
  NewUserScreen(tandel::ScreenSystem& system, GameSession& session, bool first_profile,
                std::string renamed = {});
  ~NewUserScreen() override;

  void on_ok();
  void on_cancel();

  void on_enter_top() override;
  void update() override;
  void on_escape() override { on_cancel(); }
  void on_enter() override { on_ok(); }
  void draw_overlay(Quib::Graphics& g) override;
  tandel::PushScreenEffect* create_push_effect() override;

  bool is_first_profile_form() const { return first_profile_; }
  // The profile being named; empty when the form makes a new one.
  const std::string& renamed() const { return renamed_; }
  tandel::EditBox& edit() const { return *edit_; }
  tandel::StringButton& ok() const { return *ok_; }
  tandel::StringButton& cancel() const { return *cancel_; }
  tandel::TextSpotProp& title() const { return *title_; }
  // The line under the field that says why the name does not take more (it
  // is full, or a letter typed cannot be kept) or cannot be OK'd (taken).
  tandel::TextSpotProp& full_sign() const { return *full_sign_; }
  // What that line says now: its text path, empty while it is not shown.
  const std::string& sign_shown() const { return sign_path_; }
  // True when one more wide letter would no longer fit the name.
  bool is_name_full() const;
  const std::string& font_path() const { return font_path_; }

 private:
  // The name as typed when it may become a profile, else empty.
  std::string valid_name_() const;
  void apply_font_();
  // A message over the form: the profile could not be made, and why.
  void tell_not_made_();
  // The line under the field follows the name and the last refused letter.
  void follow_sign_();

  GameSession& session_;
  std::unique_ptr<tandel::TextSpotProp> title_;
  std::unique_ptr<tandel::TextSpotProp> full_sign_;
  std::unique_ptr<tandel::EditBox> edit_;
  Quib::EditWidget* edit_widget_ = nullptr;
  std::unique_ptr<tandel::StringButton> ok_;
  std::unique_ptr<tandel::StringButton> cancel_;
  std::string font_path_;
  bool first_profile_;
  std::string renamed_;
  std::unique_ptr<tandel::TandelPropertyHolder> properties_;
  std::unique_ptr<FaderPushScreenEffect> fade_;
  std::unique_ptr<tandel::UniversalFontLoader> font_loader_;
  std::shared_ptr<tandel::BasicScreen> message_;
  std::string sign_path_;
  // Seconds the refusal of a typed letter is still told for.
  float refusal_left_ = 0.0f;
};

}  // namespace orvan::velmora
