#include "platform/sdl/widen_row.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::sdl {
namespace {

// Every window column of a part shows its nearest picture column, and nothing
// before or after the part is written, on screens smaller than the picture,
// as large and up to 9.6 times as wide.
TEST(WidenRow, EachWindowColumnShowsItsPictureColumnAndNothingPastThePart) {
  const int picture = 800;
  std::vector<uint32_t> row(picture);
  for (int x = 0; x < picture; ++x) row[static_cast<size_t>(x)] = 0x01000000u + static_cast<uint32_t>(x);
  for (const int window : {640, 800, 1024, 1366, 1920, 2880, 5760, 7680}) {
    std::vector<int> starts;
    const int longest = ColumnStarts(picture, window, starts);
    ASSERT_EQ(starts.front(), 0);
    ASSERT_EQ(starts.back(), window);
    for (const auto& [x0, x1] : std::vector<std::pair<int, int>>{
             {0, picture}, {0, 1}, {picture - 1, picture}, {3, 4}, {5, 17}, {397, 799}, {1, 2}}) {
      SCOPED_TRACE(std::to_string(window) + " wide, columns " + std::to_string(x0) + ".." +
                   std::to_string(x1));
      const int count = starts[static_cast<size_t>(x1)] - starts[static_cast<size_t>(x0)];
      const uint32_t untouched = 0xDEADBEEFu;
      std::vector<uint32_t> out(static_cast<size_t>(count) + 16, untouched);
      WidenRow(out.data() + 8, row.data(), x0, x1, starts.data(), longest);
      for (int i = 0; i < 8; ++i) ASSERT_EQ(out[static_cast<size_t>(i)], untouched);
      for (int d = 0; d < count; ++d) {
        const int column = starts[static_cast<size_t>(x0)] + d;
        ASSERT_EQ(out[static_cast<size_t>(8 + d)], row[static_cast<size_t>(column * picture / window)])
            << "window column " << column;
      }
      for (int i = 0; i < 8; ++i) ASSERT_EQ(out[static_cast<size_t>(8 + count + i)], untouched);
    }
  }
}

}  // namespace
}  // namespace platform::sdl
