/*
 * Works out the timing of cel animations and gives the base image its default drawing operations.
 * Outlines and spans are reduced to one-pixel-thick calls of the virtual FillRect, so a subclass
 * that overrides FillRect gets both; the blits, lines and clears do nothing here and FillPolygon
 * reports false. An image owns its animation record, so copying an image or its cel layout clones
 * the record instead of sharing the pointer.
 */
#include "framework/graphics/image.h"

#include <algorithm>
#include <climits>

namespace Quib {

void AnimInfo::SetPerFrameDelay(int frame, int delay) {
  if (frame < 0) return;
  if (static_cast<int>(perFrameDelay.size()) < frame + 1) perFrameDelay.resize(frame + 1, 0);
  perFrameDelay[frame] = delay;
}

// Set the type, the frame delay and any loader tables first, because this reads them all. A count
// or frame delay below 1 is taken as 1.
void AnimInfo::Compute(int celCount, int beginDelay, int endDelay) {
  numCels = celCount > 0 ? celCount : 1;
  if (frameDelay <= 0) frameDelay = 1;

  // Ping-pong shows the first and last cel once per cycle.
  if (animType == ANIM_PINGPONG && numCels > 1) {
    // With 4 cels the map becomes 0, 1, 2, 3, 2, 1, which is 6 frames; a map set earlier is
    // replaced.
    frameMap.clear();
    for (int i = 0; i < numCels; ++i) frameMap.push_back(i);
    for (int i = numCels - 2; i >= 1; --i) frameMap.push_back(i);
  }
  // From here on numCels counts the frames of a cycle, not the cels, whenever a map exists.
  if (!frameMap.empty()) numCels = static_cast<int>(frameMap.size());

  // These need the final frame count, since the end delay belongs to the last frame of the cycle.
  // With a single frame both go to frame 0 and the end delay wins.
  if (beginDelay > 0) SetPerFrameDelay(0, beginDelay);
  if (endDelay > 0) SetPerFrameDelay(numCels - 1, endDelay);

  // Delays come from resource files: a total beyond int saturates.
  long long total;
  if (perFrameDelay.empty()) {
    total = static_cast<long long>(frameDelay) * numCels;
  } else {
    // Trims or pads the list to one entry per frame. Three frames of 10 with a begin delay of 50
    // become 50, 10, 10, a total of 70.
    perFrameDelay.resize(numCels, 0);
    total = 0;
    for (int& delay : perFrameDelay) {
      if (delay < 1) delay = frameDelay;
      total = std::min<long long>(total + delay, INT_MAX);
    }
  }
  totalAnimTime = static_cast<int>(std::min<long long>(total, INT_MAX));
}

// The copy starts undrawn and needs its own AnimInfo, because each image deletes the one it holds.
Image::Image(const Image& other)
    : drawn(false),
      filePath(other.filePath),
      width(other.width),
      height(other.height),
      numRows(other.numRows),
      numCols(other.numCols),
      animInfo(other.animInfo != nullptr ? new AnimInfo(*other.animInfo) : nullptr) {}

Image::~Image() { delete animInfo; }

void Image::CopyCelLayout(const Image* other) {
  // Copying from itself would delete the record and then read it.
  if (other == nullptr || other == this) return;
  numRows = other->numRows;
  numCols = other->numCols;
  delete animInfo;
  animInfo = other->animInfo != nullptr ? new AnimInfo(*other->animInfo) : nullptr;
}

bool Image::FillPolygon(const Point*, int, const Rect&, const Color&, int, int, int) {
  return false;
}

void Image::FillRect(const Rect&, const Color&, int) {}

// The outline spans width + 1 by height + 1 pixels, as the far edges lie on x + width and y +
// height.
void Image::DrawRect(const Rect& r, const Color& color, int drawMode) {
  if (r.width < 0 || r.height < 0) return;  // no outline; its pieces would leave the rectangle
  FillRect(Rect(r.x, r.y, r.width + 1, 1), color, drawMode);
  FillRect(Rect(r.x, r.y + r.height, r.width + 1, 1), color, drawMode);
  if (r.height > 1) {  // a flat rectangle has no sides between its top and bottom
    // The sides leave out the corner rows, which the top and bottom have already filled.
    FillRect(Rect(r.x, r.y + 1, 1, r.height - 1), color, drawMode);
    FillRect(Rect(r.x + r.width, r.y + 1, 1, r.height - 1), color, drawMode);
  }
}

void Image::ClearRect(const Rect&) {}
void Image::DrawLine(double, double, double, double, const Color&, int) {}
void Image::DrawLineAA(double, double, double, double, const Color&, int) {}

void Image::FillSpans(const Span* spans, int count, const Color& color, int drawMode) {
  if (spans == nullptr) return;
  for (int i = 0; i < count; ++i)
    FillRect(Rect(spans[i].x, spans[i].y, spans[i].width, 1), color, drawMode);
}

void Image::FillSpansWithCoverage(const Span*, int, const Color&, int, const uint8_t*, int, int,
                                  int) {}
void Image::Blit(Image*, int, int, const Rect&, const Color&, int) {}
void Image::BlitAtFloat(Image*, float, float, const Rect&, const Rect&, const Color&, int) {}
void Image::BlitRotated(Image*, float, float, const Rect&, const Rect&, const Color&, int, double,
                        float, float) {}
void Image::BlitStretched(Image*, const Rect&, const Rect&, const Rect&, const Color&, int, bool) {}
void Image::BlitTransformed(Image*, float, float, const Matrix3x3&, const Rect&, const Color&, int,
                            const Rect&, bool) {}
void Image::BlitTexturedTriangles(Image*, const TexVertex*, int, const Rect&, const Color&, int,
                                  float, float, bool) {}
void Image::BlitMirrored(Image*, int, int, const Rect&, const Color&, int) {}
void Image::BlitStretchedMirrored(Image*, const Rect&, const Rect&, const Rect&, const Color&, int,
                                  bool) {}

}  // namespace Quib
