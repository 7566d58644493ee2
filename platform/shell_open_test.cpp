/*
 * Checks which targets ShellOpen passes on and that the opener's own answer comes back, using a
 * recording opener so no real program starts.
 */
#include "platform/shell_open.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

TEST(ShellOpen, AnInstalledOpenerTakesEveryAcceptableTarget) {
  std::vector<std::string> opened;
  SetShellOpener([&](const std::string& target) {
    opened.push_back(target);
    return target != "https://fails.example/";
  });
  EXPECT_TRUE(ShellOpen("https://example.com/a b?c=\"d\";e"));
  EXPECT_FALSE(ShellOpen("https://fails.example/"));
  // Refused before any opener: nothing, an option, an embedded zero.
  EXPECT_FALSE(ShellOpen(""));
  EXPECT_FALSE(ShellOpen("--help"));
  // The length is given because a bare literal would end at the zero.
  EXPECT_FALSE(ShellOpen(std::string("a\0b", 3)));
  // Removed here because the lambda refers to the local `opened`.
  SetShellOpener(nullptr);
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/a b?c=\"d\";e",
                                              "https://fails.example/"}));
}

}  // namespace
}  // namespace platform
