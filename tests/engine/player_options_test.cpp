// The options as the game keeps them: a settings file read at start with one log line for what
// it ignores, written whole on each change, and the captured key bound to the waiting action.

#include "engine/player_options.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/log.h"
#include "support/test_world.h"

namespace muatan {
namespace {

class OptionsStoreTest : public ::testing::Test {
 protected:
  std::filesystem::path Folder() const { return assets.Root() / "config"; }
  std::filesystem::path File() const { return Folder() / OptionsStore::kFileName; }
  void WriteFile(const std::string& text) const {
    std::filesystem::create_directories(Folder());
    std::ofstream(File(), std::ios::binary) << text;
  }
  int Warnings() const {
    int n = 0;
    for (const auto& line : log.Lines()) n += line.level == LogLevel::Warning;
    return n;
  }
  testing::TestAssets assets;  // a temporary folder of the test's own
  Log log;
};

TEST_F(OptionsStoreTest, AFirstStartHasTheDefaultsAndWritesNothingUntilAChange) {
  OptionsStore store(Folder(), log);
  store.Load();
  EXPECT_EQ(store.Get(), PlayerOptions{});
  EXPECT_FALSE(std::filesystem::exists(Folder())) << "nothing written by reading";
  EXPECT_EQ(Warnings(), 0);

  store.Change([](PlayerOptions& o) { o.masterVolumePercent = 30; });
  ASSERT_TRUE(std::filesystem::exists(File())) << "the folder is made";
  EXPECT_FALSE(std::filesystem::exists(DataDirectory::TemporaryFor(File()))) << "written through a temporary file";
  OptionsStore again(Folder(), log);
  again.Load();
  EXPECT_EQ(again.Get().masterVolumePercent, 30);
}

TEST_F(OptionsStoreTest, ABrokenFileKeepsWhatItCanWithOneLogLineNamingTheRest) {
  WriteFile("volume.master = 20\nvolume.engine = loud\ntext.size = large\nwindow.size = big\n");
  OptionsStore store(Folder(), log);
  store.Load();
  EXPECT_EQ(store.Get().masterVolumePercent, 20);
  EXPECT_EQ(store.Get().engineVolumePercent, 100);
  EXPECT_EQ(store.Get().textSize, "large");
  EXPECT_EQ(store.Get().windowWidth, 1280);
  ASSERT_EQ(Warnings(), 1);
  EXPECT_TRUE(log.Contains(File().string()));
  EXPECT_TRUE(log.Contains("line 2 (volume.engine = loud)"));
  EXPECT_TRUE(log.Contains("line 4 (window.size = big)"));
}

TEST_F(OptionsStoreTest, AFileThatCannotBeReadLeavesTheDefaultsAndAChangeStillHoldsForTheRun) {
  std::filesystem::create_directories(File());  // a folder where the file belongs
  OptionsStore store(Folder(), log);
  store.Load();
  EXPECT_EQ(store.Get(), PlayerOptions{});
  EXPECT_EQ(Warnings(), 1);
  store.Change([](PlayerOptions& o) { o.fullscreen = true; });
  EXPECT_TRUE(store.Get().fullscreen) << "the change holds for this run";
  EXPECT_EQ(Warnings(), 2) << "and the log says it is not kept";
}

TEST_F(OptionsStoreTest, WithoutAFolderTheOptionsLiveInMemory) {
  OptionsStore store({}, log);
  store.Load();
  store.Change([](PlayerOptions& o) { o.quality = "low"; });
  EXPECT_EQ(store.Get().quality, "low");
  EXPECT_EQ(Warnings(), 0);
}

TEST_F(OptionsStoreTest, ACaptureBindsTheNextNameToItsActionOnceAndIsSaved) {
  OptionsStore store(Folder(), log);
  store.Bind("J");
  EXPECT_EQ(store.Revision(), 0u) << "no capture: nothing bound";
  store.StartCapture(PlayerAction::Horn, false);
  store.Bind("J");
  EXPECT_FALSE(store.Capturing());
  EXPECT_EQ(store.Get().KeysOf(PlayerAction::Horn), std::vector<std::string>{"J"});
  store.StartCapture(PlayerAction::Lamp, true);
  store.Bind("y");
  EXPECT_EQ(store.Get().PadOf(PlayerAction::Lamp), "y");
  EXPECT_EQ(store.Get().PadOf(PlayerAction::Reset), "") << "y left the reset";
  store.StartCapture(PlayerAction::Lamp, false);
  store.CancelCapture();
  store.Bind("Q");
  EXPECT_EQ(store.Get().KeysOf(PlayerAction::Lamp), std::vector<std::string>{"L"}) << "a cancelled capture binds nothing";

  OptionsStore again(Folder(), log);
  again.Load();
  EXPECT_EQ(again.Get(), store.Get());
}

}  // namespace
}  // namespace muatan
