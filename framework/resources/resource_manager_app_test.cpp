// The application makes its resource manager and frees it at its end.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "framework/resources/resource_manager.h"
#include "framework/resources/resource_test_support.h"
#include "platform/testing/temp_folder.h"

namespace Quib {
namespace {

using platform::test_support::ScopedCurrentFolder;
using platform::test_support::TempFolder;

std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// Logs each sound id given back and its own end.
class LoggingSoundManager : public test::FakeSoundManager {
 public:
  ~LoggingSoundManager() override { Log().push_back("sound manager deleted"); }
  void ReleaseSound(unsigned int id) override {
    Log().push_back("release sound " + std::to_string(id));
    FakeSoundManager::ReleaseSound(id);
  }
};

class LoggingApp : public QuibAppBase {
 public:
  LoggingApp() { soundManager = new LoggingSoundManager(); }
};

// A layer's own manager.
class DerivedManager : public ResourceManager {
 public:
  using ResourceManager::ResourceManager;
  ~DerivedManager() override { Log().push_back("derived manager deleted"); }
};

class AppResourceManagerTest : public ::testing::Test {
 protected:
  AppResourceManagerTest() { Log().clear(); }
  // The framework's maker is back whatever a test installed.
  ~AppResourceManagerTest() override { InstallResourceManager(); }

  TempFolder folder_{"app_resources"};
  ScopedCurrentFolder here_{folder_.Path()};
};

TEST_F(AppResourceManagerTest, ManagerLivesWithTheApplicationAndGivesBackWhatItLoaded) {
  test::WriteText(folder_ / "resources.xml",
                  "<ResourceManifest><Resources id=\"Init\">"
                  "<Image id=\"TREE\" path=\"tree.png\"/>"
                  "<Sound id=\"CLICK\" path=\"click\"/>"
                  "</Resources></ResourceManifest>");
  test::WritePicture(folder_ / "tree.png", 2, 1, [](int i) { return 0xFF102030u + i; });
  {
    // No code of the test installed a maker: the framework's installed itself.
    LoggingApp app;
    ResourceManager* manager = app.resourceManager;
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->app, &app);
    ASSERT_TRUE(manager->ParseResourcesFile("resources.xml")) << manager->GetErrorText();
    ASSERT_TRUE(manager->LoadResources("Init")) << manager->GetErrorText();
    ASSERT_NE(manager->GetImage("TREE").GetMemoryImage(), nullptr);
    EXPECT_EQ(manager->GetImage("TREE").GetMemoryImage()->GetBits()[1], 0xFF102031u);
    EXPECT_EQ(manager->GetSoundThrow("CLICK"), 0);
    EXPECT_EQ(app.SharedImageCount(), 1);
  }
  // The sound went back to a living sound manager; the image handle let go
  // before the shared images died (the sanitizer sees a late release).
  EXPECT_EQ(Log(), (std::vector<std::string>{"release sound 0", "sound manager deleted"}));
}

TEST_F(AppResourceManagerTest, InstalledMakerDecidesTheManagerAndItsDeleterStaysWithIt) {
  EXPECT_TRUE(QuibAppBase::SetResourceManagerMaker(
      [](QuibAppBase* app) -> ResourceManager* { return new DerivedManager(app); },
      [](ResourceManager* manager) { delete manager; }));
  auto app = std::make_unique<QuibAppBase>();
  ASSERT_NE(dynamic_cast<DerivedManager*>(app->resourceManager), nullptr);
  EXPECT_EQ(app->resourceManager->app, app.get());
  // A maker installed later changes only applications made later.
  InstallResourceManager();
  app.reset();
  EXPECT_EQ(Log(), std::vector<std::string>{"derived manager deleted"});
  QuibAppBase later;
  ASSERT_NE(later.resourceManager, nullptr);
  EXPECT_EQ(dynamic_cast<DerivedManager*>(later.resourceManager), nullptr);
}

TEST_F(AppResourceManagerTest, WithoutMakerTheApplicationHasNoManager) {
  EXPECT_TRUE(QuibAppBase::SetResourceManagerMaker(nullptr, nullptr));
  QuibAppBase app;
  EXPECT_EQ(app.resourceManager, nullptr);
  EXPECT_FALSE(QuibAppBase::SetResourceManagerMaker(nullptr, nullptr));
}

}  // namespace
}  // namespace Quib
