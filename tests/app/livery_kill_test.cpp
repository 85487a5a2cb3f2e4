// The game itself, killed while it picks and buys liveries of large pictures: at random moments,
// and just as a livery file is being written. Afterwards the truck's livery is the old picture or
// the new one, never part of one; the store reopens intact, nothing moved aside; and a worn
// livery is a picture that is there.
//
// A few kills in the normal run; MUATAN_KILLS=N runs N.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

#include "media/image.h"
#include "store/pref_store.h"
#include "support/child_game.h"
#include "support/test_world.h"

namespace muatan {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// An opaque picture of noise, which compresses to about its own size.
ImageTexture Noise(int size, uint32_t seed) {
  ImageTexture picture = ImageTexture::Filled(size, size, 0xFFFFFFFFu);
  picture.settings.format = TextureFormat::RGB24;
  std::mt19937 random(seed);
  for (size_t i = 0; i < picture.rgba.size(); ++i)
    if (i % 4 != 3) picture.rgba[i] = static_cast<uint8_t>(random());
  return picture;
}

std::vector<uint8_t> Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class LiveryKill : public ::testing::Test {
 protected:
  void SetUp() override {
    gallery_ = scratch_.Root() / "gallery";
    fs::create_directories(gallery_);
    for (int i = 0; i < 2; ++i) {
      pictures_[i] = Noise(1024, 7u + static_cast<uint32_t>(i));
      Result<std::vector<uint8_t>> png = EncodePng(pictures_[i]);
      ASSERT_TRUE(png) << png.Error();
      std::ofstream(gallery_ / (i == 0 ? "satu.png" : "dua.png"), std::ios::binary)
          .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    }
    // The garage's livery panel, then picks of each picture in turn, each bought.
    std::ofstream script(scratch_.Root() / "picks.muatan");
    script << "pref set-int Uang 2000000000\n"
              "press /Canvas/PanelMenuAwal/TombolModifikasi\n"
              "press /Canvas/Garasi/PanelModifikasi/TombolLivery\n";
    for (int n = 0; n < 40; ++n)
      script << "gallery pick " << (n % 2 == 0 ? "satu.png" : "dua.png") << "\n"
             << "press /Canvas/Garasi/PanelLivery/TombolPilihGambar\nframes 2\n"
             << "press /Canvas/Garasi/PanelLivery/TombolBeli\nframes 1\n";
  }

  // Starts the game on `data`; returns its process id.
  pid_t Start(const fs::path& data) {
    const std::string dataArg = data.string(), galleryArg = gallery_.string(),
                      scriptArg = (scratch_.Root() / "picks.muatan").string();
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      execl(MUATAN_GAME_EXE, MUATAN_GAME_EXE, "--headless", "--data-dir", dataArg.c_str(), "--gallery",
            galleryArg.c_str(), "--script", scriptArg.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }

  // What a killed session left in `data` is whole; true when a livery was there.
  bool Check(const fs::path& data, const std::string& what) {
    SCOPED_TRACE(what);
    Log log;
    bool there = false;
    {
      auto store = PrefStore::Open(data / "prefs.sqlite", log);
      for (const auto& l : log.Lines()) EXPECT_LT(l.level, LogLevel::Warning) << l.text;
      const fs::path livery = data / "SkinImg" / "TrukAPF.png";
      if (fs::exists(livery)) {
        there = true;
        Result<ImageTexture> found = DecodePng(Bytes(livery), "livery");
        EXPECT_TRUE(found) << "half a picture: " << found.Error();
        if (found) {
          EXPECT_TRUE(found->rgba == pictures_[0].rgba || found->rgba == pictures_[1].rgba)
              << "the livery is neither picture";
        }
      } else {
        EXPECT_EQ(store->GetInt("SelectedCarSkin0"), 0) << "the store names a livery that is not there";
      }
    }
    for (const auto& e : fs::directory_iterator(data))
      EXPECT_EQ(e.path().filename().string().find(".corrupt-"), std::string::npos) << "moved aside: " << e.path();
    return there;
  }

  testing::TestAssets scratch_;
  fs::path gallery_;
  ImageTexture pictures_[2];
};

// Each kill lands on a session that already wrote liveries (the data directory carries over), at
// a random moment, or while the next livery file is being written.
TEST_F(LiveryKill, AKilledWriteLeavesTheOldPictureOrTheNew) {
  const fs::path data = scratch_.Root() / "data";
  const fs::path livery = data / "SkinImg" / "TrukAPF.png";
  const fs::path writing = data / "SkinImg" / ".TrukAPF.png.writing";
  std::mt19937 random(2026);
  const int kills = testing::Kills(6);
  int duringWrites = 0, withLivery = 0;
  for (int k = 0; k < kills; ++k) {
    const bool inWrite = k % 2 == 1;
    fs::remove(writing);  // what a writer killed before left; the game writes over it anyway
    const pid_t pid = Start(data);
    ASSERT_GT(pid, 0);
    if (inWrite) {
      // Wait for a write of the livery to begin (its temporary appears, or the file itself
      // changes), then kill it somewhere inside.
      std::error_code ec;
      const auto sizeBefore = fs::file_size(livery, ec);
      auto begun = [&] {
        std::error_code e;
        return fs::exists(writing, e) || fs::file_size(livery, e) != sizeBefore;
      };
      const auto giveUp = Clock::now() + std::chrono::seconds(20);
      while (!begun() && Clock::now() < giveUp) std::this_thread::sleep_for(std::chrono::microseconds(50));
      if (begun()) ++duringWrites;
      std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random)));
    } else {
      // Until a session has written a livery there is nothing old to keep: the first one waits
      // for its livery however slowly the machine runs (sanitizers, a loaded CI) before its kill.
      const auto giveUp = Clock::now() + std::chrono::seconds(60);
      while (!fs::exists(livery) && Clock::now() < giveUp) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(20, 1500)(random)));
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 127) << "the game did not start";
    withLivery += Check(data, "kill " + std::to_string(k + 1) + (inWrite ? " during a write" : " at a random moment"));
    if (HasFailure()) return;
  }
  EXPECT_GT(withLivery, 0) << "no session got as far as writing a livery";
  EXPECT_GT(duringWrites, 0) << "no kill landed while a livery was being written";
}

}  // namespace
}  // namespace muatan
