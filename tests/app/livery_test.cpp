// Livery pictures in the real main menu: what a pick writes, what is shown from the file, and
// what a broken file or a failed write leaves behind.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include <fstream>

#include "app/game.h"
#include "garage/skin_livery_manager.h"
#include "media/file_ops.h"
#include "platform/gallery_picker.h"
#include "store/keys.h"

namespace muatan {
namespace {

std::filesystem::path MakeTemp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "muatan-garage-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

// Smooth colour with a little grain, as a photo has.
ImageTexture Photo(int w, int h, uint32_t seed) {
  ImageTexture t = ImageTexture::Filled(w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const uint32_t grain = seed >> 29;
      t.SetPixel(x, y, ((x * 255 / w) ^ grain) << 24 | ((y * 255 / h) ^ grain) << 16 | 0x4000u | 0xFF);
    }
  t.settings.format = TextureFormat::RGB24;
  return t;
}

class LiveryInMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    data = MakeTemp();
    gallery = MakeTemp();
    GameOptions options;
    options.dataDir = data;
    options.galleryDir = gallery;
    options.echoLog = false;
    game = std::make_unique<Game>(options);
    ASSERT_TRUE(Engine().LoadSceneNow("MenuAwal"));
    Engine().RunFrame();
    ASSERT_TRUE(SkinLiveryManager::instance(Engine()));
  }
  void TearDown() override {
    game.reset();
    std::filesystem::remove_all(data);
    std::filesystem::remove_all(gallery);
  }
  muatan::Engine& Engine() { return game->GetEngine(); }
  SkinLiveryManager& Livery() { return *SkinLiveryManager::instance(Engine()).Get(); }
  RenderMaterial& Body0() { return *Engine().GetAssets().Material("BodyAPF"); }
  void InGallery(const std::string& name, const ImageTexture& picture) {
    Result<std::vector<uint8_t>> png = EncodePng(picture);
    ASSERT_TRUE(png) << png.Error();
    std::ofstream(gallery / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  }
  void Pick(const std::string& name) {
    const Status chosen = Engine().Service<LocalGalleryPicker>()->ChooseNext(name);
    ASSERT_TRUE(chosen) << chosen.Error();
    Livery().PickImageLivery();
    Engine().RunFrame();
  }
  std::filesystem::path LiveryFile() const { return data / "SkinImg" / "TrukAPF.png"; }

  std::filesystem::path data, gallery;
  std::unique_ptr<Game> game;
};

TEST_F(LiveryInMenu, APickedPhotoIsWrittenScaledAndShownAsItsFileDecodes) {
  InGallery("photo.png", Photo(3000, 1000, 7));
  Pick("photo.png");
  ASSERT_TRUE(std::filesystem::exists(LiveryFile()));
  Result<ImageTexture> file = LoadPngFile(LiveryFile());
  ASSERT_TRUE(file) << file.Error();
  EXPECT_EQ(file->width, 2048);
  EXPECT_EQ(file->height, 683);
  EXPECT_EQ(file->settings.format, TextureFormat::RGB24) << "a picture without alpha is written without it";
  Result<ImageTexture> loaded = Engine().Service<GalleryPicker>()->LoadImageAtPath(gallery / "photo.png", {});
  ASSERT_TRUE(loaded);
  EXPECT_EQ(file->rgba, loaded->rgba) << "the file holds the picture as the picker loaded it";
  ASSERT_TRUE(Body0().mainTexture);
  EXPECT_EQ(Body0().mainTexture->rgba, file->rgba);
  EXPECT_EQ(Body0().colour, Colour::White());
  EXPECT_TRUE(Livery().is_livery_ready);
  EXPECT_FALSE(game->Prefs().HasKey(SelectedCarSkinKey(0))) << "only the purchase marks the truck";
}

TEST_F(LiveryInMenu, APictureWhoseFileIsGoneIsNotSold) {
  InGallery("a.png", Photo(16, 16, 6));
  Pick("a.png");
  ASSERT_TRUE(Livery().is_livery_ready);
  std::filesystem::remove(LiveryFile());
  game->Prefs().SetInt(keys::kUang, 20000);
  Livery().ApplyLivery();
  EXPECT_EQ(game->Prefs().GetInt(keys::kUang), 20000);
  EXPECT_FALSE(game->Prefs().HasKey(SelectedCarSkinKey(0))) << "the store never names a picture that is not there";
  EXPECT_TRUE(Livery().warning_uang_kurang->ActiveSelf());
}

TEST_F(LiveryInMenu, TheDecodedPictureIsReusedUntilTheFileChanges) {
  InGallery("a.png", Photo(64, 64, 1));
  InGallery("b.png", Photo(64, 64, 2));
  Pick("a.png");
  game->Prefs().SetInt(SelectedCarSkinKey(0), 1);
  const TextureRef first = Body0().mainTexture;
  ASSERT_TRUE(first);
  Livery().LoadLiveryCarSelect(1);
  Livery().LoadLiveryCarSelect(0);
  EXPECT_EQ(Body0().mainTexture, first) << "the same file is not decoded again";
  Pick("b.png");
  ASSERT_TRUE(Body0().mainTexture);
  EXPECT_NE(Body0().mainTexture, first);
  Result<ImageTexture> b = Engine().Service<GalleryPicker>()->LoadImageAtPath(gallery / "b.png", {});
  EXPECT_EQ(Body0().mainTexture->rgba, b->rgba) << "a new pick is what the truck shows";
}

TEST_F(LiveryInMenu, ALiveryFileThatDoesNotDecodeIsNotApplied) {
  InGallery("a.png", Photo(32, 32, 3));
  Pick("a.png");
  game->Prefs().SetInt(SelectedCarSkinKey(0), 1);
  const std::vector<uint8_t> good = *EncodePng(Photo(32, 32, 3));
  struct Case {
    std::vector<uint8_t> bytes;
    const char* why;
  };
  std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  std::vector<uint8_t> garbage{'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
  const Case cases[] = {
      {garbage, "not a PNG at all"},
      {truncated, "cut off half way"},
      {*EncodePng(ImageTexture::Filled(4096, 8, 0xFF00FFFF)), "wider than the livery limit"},
  };
  for (const Case& c : cases) {
    const TextureRef before = Body0().mainTexture;
    Body0().colour = {0.1f, 0.2f, 0.3f, 1};
    ASSERT_TRUE(Engine().DataFiles().Write("SkinImg/TrukAPF.png", c.bytes));
    const size_t warned = game->GetLog().CountContaining("SkinImg/TrukAPF.png");
    Livery().ReviewSkin(0);
    EXPECT_EQ(Body0().mainTexture, before) << c.why;
    EXPECT_EQ(Body0().colour, (Colour{0.1f, 0.2f, 0.3f, 1})) << c.why;
    EXPECT_EQ(game->GetLog().CountContaining("SkinImg/TrukAPF.png"), warned + 1) << c.why << ": the log names the file";
  }
}

// A picked picture that is broken leaves the truck's livery as it was, file and all, with a line
// in the log naming the picture; the worn livery stays worn.
TEST_F(LiveryInMenu, ABrokenPickKeepsThePlayersLivery) {
  InGallery("old.png", Photo(16, 16, 8));
  Pick("old.png");
  game->Prefs().SetInt(keys::kUang, 20000);
  Livery().ApplyLivery();
  ASSERT_EQ(game->Prefs().GetInt(SelectedCarSkinKey(0)), 1);
  const std::vector<uint8_t> worn = *Engine().DataFiles().Read("SkinImg/TrukAPF.png");
  const TextureRef shown = Body0().mainTexture;

  // The photo whole but for one chunk's checksum: its last pixel chunk's, or its end chunk's.
  const std::vector<uint8_t> photo = *EncodePng(Photo(24, 24, 9));
  auto damaged = [&](const char* type) {
    std::vector<uint8_t> png = photo;
    for (size_t at = 8; at + 12 <= png.size();) {
      const size_t length = size_t{png[at]} << 24 | size_t{png[at + 1]} << 16 | size_t{png[at + 2]} << 8 | png[at + 3];
      if (std::string(png.begin() + static_cast<long>(at) + 4, png.begin() + static_cast<long>(at) + 8) == type)
        png[at + 8 + length] ^= 0x10;
      at += 12 + length;
    }
    return png;
  };
  struct Case {
    const char* file;
    std::function<void(const std::filesystem::path&)> make;
    const char* why;
  };
  auto write = [](std::vector<uint8_t> bytes) {
    return [bytes](const std::filesystem::path& path) {
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
  };
  const Case cases[] = {
      {"idat.png", write(damaged("IDAT")), "a damaged checksum on its pixels"},
      {"iend.png", write(damaged("IEND")), "a damaged checksum on its end chunk"},
      {"pipe.png", [](const std::filesystem::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       "a pipe put where the picture was, after the console chose it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    InGallery(c.file, Photo(24, 24, 9));
    const Status chosen = Engine().Service<LocalGalleryPicker>()->ChooseNext(c.file);
    ASSERT_TRUE(chosen) << chosen.Error();
    std::filesystem::remove(gallery / c.file);
    c.make(gallery / c.file);
    Livery().PickImageLivery();
    Engine().RunFrame();
    EXPECT_EQ(*Engine().DataFiles().Read("SkinImg/TrukAPF.png"), worn);
    EXPECT_EQ(Body0().mainTexture, shown);
    EXPECT_FALSE(Livery().is_livery_ready);
    EXPECT_EQ(game->Prefs().GetInt(SelectedCarSkinKey(0)), 1);
    EXPECT_TRUE(game->GetLog().Contains(c.file));
  }
}

TEST_F(LiveryInMenu, AWriteThatFailsAtAnyStepKeepsTheEarlierPicture) {
  InGallery("old.png", Photo(16, 16, 4));
  InGallery("new.png", Photo(16, 16, 5));
  Pick("old.png");
  game->Prefs().SetInt(keys::kUang, 20000);
  Livery().ApplyLivery();
  ASSERT_EQ(game->Prefs().GetInt(SelectedCarSkinKey(0)), 1);
  const std::vector<uint8_t> old = [&] {
    std::ifstream in(LiveryFile(), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  FaultyFileOps counting(~uint64_t{0});
  Engine().DataFiles().UseFileOps(counting);
  ASSERT_TRUE(Engine().DataFiles().Write("SkinImg/count.png", old));
  const uint64_t steps = counting.Count();
  ASSERT_GT(steps, 0u);
  Result<ImageTexture> picked = Engine().Service<GalleryPicker>()->LoadImageAtPath(gallery / "new.png", {});
  ASSERT_TRUE(picked);
  const std::vector<uint8_t> fresh = *EncodePng(*picked);
  for (uint64_t failAt = 1; failAt <= steps; ++failAt) {
    ASSERT_TRUE(Engine().DataFiles().Write("SkinImg/TrukAPF.png", old));
    Livery().is_livery_ready = false;
    FaultyFileOps faulty(failAt);
    Engine().DataFiles().UseFileOps(faulty);
    Pick("new.png");
    Engine().DataFiles().UseFileOps(SystemFileOps());
    ASSERT_TRUE(faulty.Failed()) << "step " << failAt;
    std::ifstream in(LiveryFile(), std::ios::binary);
    const std::vector<uint8_t> found{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Whole or nothing: the earlier picture, or (when only the folder's sync failed after the
    // rename) the new one whole; a picture waits to be paid for only when it is the file.
    EXPECT_TRUE(found == old || found == fresh) << "step " << failAt;
    if (Livery().is_livery_ready) {
      EXPECT_EQ(found, fresh) << "step " << failAt;
    }
    if (found == old) {
      EXPECT_FALSE(Livery().is_livery_ready) << "step " << failAt;
    }
    EXPECT_FALSE(std::filesystem::exists(DataDirectory::TemporaryFor(LiveryFile()))) << "step " << failAt;
  }
  Engine().DataFiles().UseFileOps(SystemFileOps());
}

}  // namespace
}  // namespace muatan
