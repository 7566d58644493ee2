/*
 * Lays out a row of plants for sale and turns input into a purchase, a blink of refusal or a
 * close. The constructor works in two passes: the first makes the entries and finds the tallest
 * picture and label, the second aligns all entries to those heights. Pointer moves set hovered_,
 * and a press acts on that entry instead of searching again, so the move has to arrive first.
 * update_blink() advances the counter from which draw() picks the label colour. Prices and
 * affordability are worked out only at construction, so a change of money needs a new control.
 */
#include "game/screens/buy_vegetation_control.h"

#include <algorithm>

#include "framework/fonts/font.h"
#include "framework/graphics/color.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/image.h"
#include "game/app/resource_manager.h"
#include "game/economy/shop_item.h"
#include "game/objects/vegetation.h"
#include "game/screens/buy_shop_item_control.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "tandel/controls/events.h"
#include "tandel/skin/skin.h"
#include "tandel/spots/text_spot.h"

namespace orvan::velmora {
namespace {

constexpr int min_text_width = 120;
// Room between the labels of neighbouring seeds.
constexpr int label_gap = 16;

// A missing picture counts as zero size, so its entry still gets a place and a label.
int image_width(const Quib::Image* image) { return image != nullptr ? image->GetWidth() : 0; }
int image_height(const Quib::Image* image) { return image != nullptr ? image->GetHeight() : 0; }

}  // namespace

BuyVegetationControl::BuyVegetationControl(Farm& farm, BuyAction on_buy,
                                           std::function<void()> on_close)
    : on_buy_(std::move(on_buy)), on_close_(std::move(on_close)) {
  tandel::Skin* skin = tandel::Skin::instance();
  Quib::Font* font = skin != nullptr ? skin->find_font("root/font/buy_vegetation") : nullptr;
  Game* game = farm.game();
  const std::wstring separator = skin != nullptr ? skin->text("root/delimiter/@text") : L",";
  int x = 0;
  int image_max = 0;
  int text_max = 0;
  for (const std::string& name : farm.buy_vegetation_set()) {
    Entry entry;
    // This one object supplies the picture, name and price here and is later handed to the buy
    // action itself.
    entry.plant = std::make_shared<Vegetation>();
    entry.plant->set_name(name);
    entry.image = entry.plant->image();
    const int iw = image_width(entry.image);
    const int ih = image_height(entry.image);
    entry.position = math::Point2<int>(x, 0);
    const int price = game != nullptr ? buy_goods_price(*entry.plant, game->skills()) : 0;
    tandel::TextReplacements replacements;
    replacements.set(L"%vegetation_name%",
                     skin != nullptr ? skin->text("root/item_names/@" + entry.plant->name()) : L"");
    replacements.set(L"%price%", format_thousands(price, separator));
    replacements.set(L"%money_name%", money_name(game));
    // The plant's name over its price, each on a line of its own, so that
    // neither breaks and the labels of neighbouring seeds keep apart.
    const std::string texts = "root/shop_screen_farm/buy_veg_buy/@";
    std::wstring name_line, price_line;
    if (skin != nullptr && skin->text_exists(texts + "name") && skin->text_exists(texts + "price")) {
      name_line = skin->formatted_text(texts + "name", replacements);
      price_line = skin->formatted_text(texts + "price", replacements);
    }
    // An empty name line, as when the skin lacks either of the two texts, falls back to the single
    // combined text; without a skin the label stays empty.
    const std::wstring text =
        !name_line.empty() ? name_line + L"\n" + price_line
        : skin != nullptr ? skin->formatted_text(texts + "text", replacements)
                          : std::wstring();
    // Without a game the price shows as 0, yet the entry still counts as not affordable.
    entry.affordable = game != nullptr && game->money() >= price;
    entry.text = std::make_shared<tandel::TextSpot>();
    entry.text->set_font(font);
    entry.text->set_break_words(false);
    entry.text->set_align(1);
    entry.text->set_color(entry.affordable ? Quib::Color(255, 255, 255) : Quib::Color(160, 160, 160));
    entry.text->set_text(text);
    // A line as narrow as a seed picture would break after every word.
    int line_width = std::max(iw, min_text_width);
    if (font != nullptr && !name_line.empty())
      line_width = std::max({line_width, font->StringWidth(name_line), font->StringWidth(price_line)});
    // The height is left at 0 because only the measured text size is wanted here; the second pass
    // sets the final box.
    entry.text->set_dimensions({line_width, 0});
    entry.text->update_layout();
    const int tw = entry.text->text_size().width();
    const int th = entry.text->text_size().height();
    text_max = std::max(text_max, th);
    image_max = std::max(image_max, ih);
    // Each slot is as wide as the wider of picture and label. A picture of 80 with a label of 120
    // moves the next slot on by 136.
    x += std::max(iw, tw) + label_gap;
    entries_.push_back(std::move(entry));
  }
  // The gap after the last entry is dropped, and the max keeps an empty set at width 0 instead of
  // -16.
  const int width = std::max(0, x - label_gap);
  for (Entry& entry : entries_) {
    const int iw = image_width(entry.image);
    const int ih = image_height(entry.image);
    const int tw = entry.text->text_size().width();
    const int th = entry.text->text_size().height();
    // Lines up the lower edges of the pictures: with the tallest at 100, one of 70 starts at y 30.
    // This has to wait until image_max is final.
    entry.position = math::Point2<int>(entry.position.x(), image_max - ih);
    // A label narrower than its picture is centred here; the opposite case is left to image_x_(),
    // which shifts the picture instead.
    const int text_x = iw >= tw ? entry.position.x() + (iw - tw) / 2 : entry.position.x();
    entry.text->set_position({text_x, image_max + (text_max - th) / 2});
    entry.text->set_dimensions({tw, text_max});
  }
  set_position({0, 0});
  set_dimensions({width, image_max + text_max});
}

BuyVegetationControl::~BuyVegetationControl() = default;

// A run starts at blink_left_ 3 and counts 3, 2, 1, 0, with the labels red on the odd values, then
// ends when it falls below 0. That makes two red phases over four intervals, about 0.3 seconds. A
// call moves on by at most one step, however large dt is, and the call that ends the run still
// returns true.
bool BuyVegetationControl::update_blink(float dt) {
  if (!blinking_) return false;
  blink_timer_ -= dt;
  if (blink_timer_ > 0.0f) return true;
  blink_left_ -= 1;
  if (blink_left_ < 0)
    blinking_ = false;
  else
    blink_timer_ = blink_interval;
  mark_dirty();
  return true;
}

tandel::EventInterest BuyVegetationControl::accepts_event(const tandel::events::Event& event) {
  return is_popup_input(event);
}

tandel::EventTaken BuyVegetationControl::on_event(const tandel::events::Event& event) {
  if (const auto* move = dynamic_cast<const tandel::PositionEvent*>(&event)) {
    // The pointer refers into entries_, which must therefore not change after the constructor.
    // Clearing it first means a move over no entry leaves nothing hovered.
    hovered_ = nullptr;
    if (contains(move->position())) {
      const math::Point2<int> origin = absolute_position();
      const int lx = move->position().x() - origin.x();
      const int ly = move->position().y() - origin.y();
      for (const Entry& entry : entries_) {
        const int left = entry.position.x();
        const int top = entry.position.y();
        const int w = image_width(entry.image);
        // The label box was given the common height text_max, so picture plus label ends at the
        // bottom of the control for each entry, whatever its picture's height.
        const int h = image_height(entry.image) + entry.text->dimensions().height();
        if (lx >= left && lx < left + w && ly >= top && ly < top + h) hovered_ = &entry;
      }
    }
    mark_dirty();
  } else if (const auto* press = dynamic_cast<const tandel::SelectPressEvent*>(&event)) {
    if (!contains(press->position())) {
      if (event.taken_by() == nullptr && press_outside_) press_outside_(press->position());
      // Leaving here keeps an entry that is still marked as hovered from being bought by a press
      // outside.
      return true;
    }
    if (hovered_ != nullptr) {
      if (hovered_->affordable) {
        // The buy may close the popup and destroy it.
        const std::shared_ptr<Vegetation> plant = hovered_->plant;
        // The plant and the action are copied to locals because the members would go away with the
        // popup during the call. No member is touched after it.
        BuyAction buy = on_buy_;
        if (buy) buy(plant);
        return true;
      }
      // Further presses during a run are ignored, so they neither restart nor lengthen it.
      if (!blinking_) {
        blink_left_ = blink_steps;
        blink_timer_ = blink_interval;
        blinking_ = true;
      }
    }
  } else if (pressed_key(event) == 27) {
    // Copied for the same reason as the buy action: closing may destroy the control that owns
    // on_close_.
    std::function<void()> close = on_close_;
    if (close) close();
  }
  return true;
}

int BuyVegetationControl::image_x_(const Entry& entry) const {
  const int iw = image_width(entry.image);
  const int tw = entry.text->text_size().width();
  // Centres a narrow picture over its label: 80 under a label width of 120 shifts it by 20.
  // entry.position keeps the left edge of the slot.
  return iw < tw ? entry.position.x() + (tw - iw) / 2 : entry.position.x();
}

void BuyVegetationControl::draw(Quib::Graphics& g) {
  const int height = dimensions().height();
  for (const Entry& entry : entries_) {
    const int x = image_x_(entry);
    if (entry.image != nullptr) g.DrawImage(entry.image, x, entry.position.y());
    if (blinking_ && blink_left_ % 2 == 1) {
      // The label's own white or grey is kept and put back, as it is the only record of that
      // colour. The entry is const, but its shared pointer still allows the text to be changed.
      const Quib::Color own = entry.text->color();
      entry.text->set_color(Quib::Color(255, 0, 0));
      entry.text->draw(g);
      entry.text->set_color(own);
    } else {
      entry.text->draw(g);
    }
    if (&entry != hovered_) continue;
    const Quib::Color saved = g.GetColor();
    const Quib::Color frame =
        entry.affordable ? Quib::Color(255, 255, 0) : Quib::Color(190, 190, 190);
    const int iw = image_width(entry.image);
    g.SetColor(frame);
    // The frame runs the full height of the control, around picture and label together. The second
    // rectangle lies one pixel further in and uses the same colour with alpha 150.
    g.DrawRect(x, 0, iw - 1, height - 3);
    g.SetColor(Quib::Color(frame.red, frame.green, frame.blue, 150));
    g.DrawRect(x + 1, 1, iw - 3, height - 5);
    g.SetColor(saved);
  }
}

}  // namespace orvan::velmora
