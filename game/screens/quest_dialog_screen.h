#pragma once
// The dialogue of one sub-quest of a town's quest giver: a talker portrait
// and a text, page by page, and at a question the answers the player may
// give. An answer runs its quest actions and opens its nested dialogue, goes
// back to the asking level or ends the dialogue; the end runs the
// sub-quest's own actions and closes the screen.

#include <memory>
#include <string>
#include <vector>

#include "game/economy/quest_dialog.h"
#include "game/screens/fader_push_screen_effect.h"
#include "tandel/controls/basic_screen.h"

namespace Quib {
class MemoryImage;
}

namespace orvan::tandel {
class Control;
class ImagePushButton;
class ImageSpot;
class PropertyControlHolder;
class PropertySpotHolder;
class TandelPropertyHolder;
class TextSpotProp;
}  // namespace orvan::tandel

namespace orvan::velmora {

class App;
class Quest;
class QuestsEvents;
class SubQuest;

// A pill picture drawn to the rectangle: its round ends keep their shape,
// its middle stretches (the plates under text-only buttons).
void draw_button_plate(Quib::Graphics& g, Quib::MemoryImage* plate, int x, int y, int w, int h);

class QuestDialogScreen : public tandel::BasicScreen {
 public:
  // One level of the dialogue: the top one, or one an answer opened.
  class DialogPage : public QuestDialogEvents {
   public:
    DialogPage(QuestDialogScreen& screen, const QuestDialog& dialog, DialogPage* parent,
               std::string level_base);
    ~DialogPage() override;

    void show_item();
    void hide();
    void show();
    void update_nav_buttons();
    void on_next();
    void on_prev();
    void on_answer(const QuestDialogAnswer& answer, std::size_t k);
    // True when what the page draws changed (a fade went on).
    bool update(float dt);
    void draw(Quib::Graphics& g);

    void on_phrase(const QuestDialogPhrase& phrase, const std::string& key) override;
    void on_question(const QuestDialogQuestion& question) override;

    std::size_t index() const { return index_; }
    const std::string& level_base() const { return level_base_; }
    DialogPage* child() const { return child_.get(); }
    DialogPage* parent() const { return parent_; }
    float alpha() const { return alpha_; }
    bool fading() const { return fading_; }
    const std::vector<std::shared_ptr<tandel::Control>>& buttons() const { return buttons_; }
    tandel::ImagePushButton& next_button() const { return *next_; }
    tandel::ImagePushButton& prev_button() const { return *prev_; }
    tandel::TextSpotProp& text() const { return *text_; }
    tandel::ImageSpot& portrait() const { return *portrait_; }
    // The deepest page shown.
    DialogPage& shown_page();

   private:
    void take_text_(const std::string& path);
    void show_text_(const std::string& path, Quib::MemoryImage* image);
    void clear_buttons_();

    DialogPage* parent_;
    std::shared_ptr<DialogPage> child_;
    QuestDialogScreen* screen_;
    const QuestDialog* dialog_;
    std::size_t index_ = 0;
    std::string level_base_;
    std::unique_ptr<tandel::ImageSpot> portrait_;
    std::unique_ptr<tandel::TextSpotProp> text_;
    float alpha_ = 1.0f;
    bool fading_ = false;
    std::wstring pending_text_path_;
    Quib::MemoryImage* pending_image_ = nullptr;
    std::vector<std::shared_ptr<tandel::Control>> buttons_;
    std::vector<std::shared_ptr<tandel::TandelPropertyHolder>> style_holders_;
    std::unique_ptr<tandel::ImagePushButton> next_;
    std::unique_ptr<tandel::ImagePushButton> prev_;
    math::Point2<int> buttons_line_{0, 0};
    // Room between two answers, and the plate drawn under each.
    int answers_gap_ = 0;
    Quib::MemoryImage* plate_ = nullptr;
    std::unique_ptr<tandel::PropertySpotHolder> portrait_holder_;
    std::unique_ptr<tandel::PropertyControlHolder> next_holder_;
    std::unique_ptr<tandel::PropertyControlHolder> prev_holder_;
    std::unique_ptr<tandel::TandelPropertyHolder> screen_holder_;
  };

  QuestDialogScreen(App& app, SubQuest& sub_quest, QuestsEvents& events, const std::string& town);
  ~QuestDialogScreen() override;

  void on_enter_top() override;
  void update() override;
  void draw_overlay(Quib::Graphics& g) override;
  tandel::PushScreenEffect* create_push_effect() override { return &fade_; }

  // Runs the sub-quest's actions and closes the screen.
  void finish();
  // Closes the screen without the sub-quest's actions (a question with no
  // answer the player may give yet).
  void close();

  const std::string& text_path() const { return text_path_; }
  const std::string& base_path() const { return base_path_; }
  DialogPage& page() const { return *page_; }
  bool entered_top() const { return entered_top_; }
  bool finished() const { return finished_; }
  QuestsEvents& events() const { return *events_; }

 private:
  friend class DialogPage;

  QuestsEvents* events_;
  std::shared_ptr<Quest> quest_holder_;
  std::shared_ptr<SubQuest> sub_quest_holder_;
  SubQuest* sub_quest_;
  std::shared_ptr<QuestDialog> dialog_;
  float step_;
  bool entered_top_ = false;
  bool finished_ = false;
  std::shared_ptr<DialogPage> page_;
  Quib::MemoryImage* roll_ = nullptr;
  std::string text_path_;
  std::string base_path_;
  FaderPushScreenEffect fade_;
  // Pages replaced during a click, dropped at the next update.
  std::vector<std::shared_ptr<DialogPage>> retired_;
};

}  // namespace orvan::velmora
