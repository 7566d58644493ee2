#pragma once
// A ridge as the farm shop shows it: installed ridges as they are, ridges
// for sale as a translucent preview washed pale, each hit within 15 pixels
// of its picture's centre.
#include <cstdint>
#include <memory>

#include "libs/core/point2.h"

namespace Quib {
class Graphics;
class MemoryImage;
}

namespace orvan::velmora {

class Ridge;

class ShopRidgeNode {
 public:
  // The anchor is the centre of the ridge obstacle's picture, else the
  // ridge's own centre.
  ShopRidgeNode(Ridge* ridge, bool installed, std::int32_t price);

  bool hit(const math::Point2<int>& point) const;
  void highlight() { highlighted_ = true; }
  void unhighlight() { highlighted_ = false; }
  void draw_ridge(Quib::Graphics& graphics) const;
  void draw_vegetation(Quib::Graphics& graphics) const;

  Ridge* ridge() const { return ridge_; }
  bool installed() const { return installed_; }
  bool highlighted() const { return highlighted_; }
  std::int32_t price() const { return price_; }
  const math::Point2<int>& anchor() const { return anchor_; }
  bool has_vegetation() const;

 private:
  Ridge* ridge_;
  bool installed_;
  bool highlighted_ = false;
  std::int32_t price_;
  math::Point2<int> anchor_{0, 0};
  // White wherever the ridge's picture is, with its alpha; made on first use.
  mutable std::shared_ptr<Quib::MemoryImage> pale_;
};

}  // namespace orvan::velmora
