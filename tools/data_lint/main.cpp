// Checks the game's data below a data folder: prints every name that does
// not resolve as "file:line: what" and exits with 1 when there is any.
#include <filesystem>
#include <iostream>
#include <string>

#include "tools/data_lint/data_lint.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: " << argv[0] << " <data folder> [language]\n";
    return 2;
  }
  std::error_code error;
  std::filesystem::current_path(argv[1], error);
  if (error) {
    std::cerr << argv[1] << ": " << error.message() << "\n";
    return 2;
  }
  const auto findings = orvan::velmora::lint::lint_game_data(argc == 3 ? argv[2] : "en");
  for (const auto& finding : findings) std::cout << format_finding(finding) << "\n";
  std::cout << findings.size() << " unresolved\n";
  return findings.empty() ? 0 : 1;
}
