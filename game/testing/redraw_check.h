#pragma once
// The driver's check of partial drawing: after an update, the frame the loop
// draws from the marked areas is compared with the same moment drawn from
// scratch, pixel by pixel. A difference is reported naming the area and the
// control that draws its first differing pixel (the one that should have
// marked it), with the screens of the stack.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Quib {
class Widget;
}

namespace orvan::velmora::testing {

class GameDriver;

class RedrawCheck {
 public:
  // Differences reported in full; later ones are only kept.
  static constexpr size_t reported = 6;

  explicit RedrawCheck(std::function<void(const std::string&)> report) : report_(std::move(report)) {}

  // Draws what is marked, then everything; notes where the two differ.
  void check(GameDriver& game);

  // True when a shown control appeared, went, moved or changed its size
  // since the last call (the first call compares with nothing).
  bool layout_changed(GameDriver& game);

  int checks() const { return checks_; }
  const std::vector<std::string>& differences() const { return differences_; }

 private:
  std::function<void(const std::string&)> report_;
  int checks_ = 0;
  std::vector<std::string> differences_;
  // Both frames of a check, kept so a check does not allocate them anew.
  std::vector<uint32_t> by_areas_;
  std::vector<uint32_t> scratch_;
  uint64_t layout_ = 0;
  std::vector<Quib::Widget*> widgets_;
};

}  // namespace orvan::velmora::testing
