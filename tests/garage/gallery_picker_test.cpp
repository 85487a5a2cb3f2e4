#include "platform/gallery_picker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>

#include "media/data_directory.h"
#include "media/media_fixture.h"

namespace muatan {
namespace {

class GalleryFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so the pattern has to be a writable string and holds
    // the real folder name afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "muatan-gallery-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    picker = std::make_unique<LocalGalleryPicker>(root, queue);
  }
  void TearDown() override { std::filesystem::remove_all(root); }
  void WritePicture(const std::string& name, const ImageTexture& picture) {
    Result<std::vector<uint8_t>> png = EncodePng(picture);
    // A failed ASSERT leaves only this helper, not the test that called it; the test would go on
    // without the file.
    ASSERT_TRUE(png) << png.Error();
    std::ofstream(root / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  }
  void WriteText(const std::string& name, const std::string& text) { std::ofstream(root / name) << text; }
  // What the next pick answers, once the main thread has run the callback.
  std::optional<std::optional<std::filesystem::path>> Pick(std::string_view mime = "image/png") {
    // The outer optional is empty until the callback has run; the inner one is empty when the pick
    // was cancelled. A plain optional could not tell "no answer yet" from "cancelled".
    std::optional<std::optional<std::filesystem::path>> answer;
    // The callback holds a reference to the local answer, so the queue must be run before this
    // method returns.
    picker->PickImage([&](std::optional<std::filesystem::path> p) { answer = p; }, "Select a PNG image", mime, 2048);
    EXPECT_FALSE(answer) << "a pick answers in a later frame, never inside the call";
    queue.RunPending();
    return answer;
  }

  std::filesystem::path root;
  // Declared before the picker, so it is destroyed after it: the picker's answers go through this
  // queue.
  MainThreadQueue queue;
  std::unique_ptr<LocalGalleryPicker> picker;
};

TEST_F(GalleryFolder, OffersOnlyTheFilesOfTheTypeAskedFor) {
  WritePicture("b.png", ImageTexture::Filled(2, 2, 0xFF0000FF));
  // Written after b.png but expected before it, and with its extension in capitals: the offer is
  // sorted and matches extensions in either letter case.
  WritePicture("A.PNG", ImageTexture::Filled(2, 2, 0x00FF00FF));
  WriteText("notes.txt", "not a picture");
  WriteText("photo.jpg", "another type");
  // A folder whose name ends in .png must not be offered as a picture.
  std::filesystem::create_directory(root / "folder.png");
  EXPECT_EQ(picker->Offered("image/png"), (std::vector<std::string>{"A.PNG", "b.png"}));
  EXPECT_TRUE(picker->Offered("image/jpeg").empty()) << "a type the picker does not know offers nothing";
}

TEST_F(GalleryFolder, APickAnswersWhatWasChosenOnceThenCancels) {
  WritePicture("red.png", ImageTexture::Filled(2, 2, 0xFF0000FF));
  WriteText("notes.txt", "not a picture");
  const Status missing = picker->ChooseNext("missing.png");
  EXPECT_FALSE(missing);
  EXPECT_NE(missing.Error().find("missing.png"), std::string::npos);
  EXPECT_FALSE(picker->ChooseNext("notes.txt")) << "only pictures are on offer";

  const Status red = picker->ChooseNext("red.png");
  ASSERT_TRUE(red) << red.Error();
  auto first = Pick();
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, root / "red.png");
  EXPECT_EQ(picker->LastMimeType(), "image/png");
  EXPECT_EQ(picker->LastTitle(), "Select a PNG image");

  auto second = Pick();
  ASSERT_TRUE(second);
  EXPECT_FALSE(*second) << "with no answer waiting the player cancelled";

  ASSERT_TRUE(picker->ChooseNext("red.png"));
  picker->CancelNext();
  auto cancelled = Pick();
  ASSERT_TRUE(cancelled);
  EXPECT_FALSE(*cancelled);

  ASSERT_TRUE(picker->ChooseNext("red.png"));
  auto otherType = Pick("image/jpeg");
  ASSERT_TRUE(otherType);
  EXPECT_FALSE(*otherType) << "a PNG is not what a pick of another type offers";
}

// With a chooser set (a window asking the player), a pick with no console answer waiting goes to
// the chooser with the folder's offer; its answer still reaches the caller through the queue.
TEST_F(GalleryFolder, AChooserTakesThePicksTheConsoleDidNotAnswer) {
  WritePicture("red.png", ImageTexture::Filled(2, 2, 0xFF0000FF));
  WriteText("notes.txt", "not a picture");
  std::vector<GalleryRequest> asked;
  picker->SetChooser([&](GalleryRequest r) { asked.push_back(std::move(r)); });
  struct Case {
    std::function<void()> before;                        // what the console said beforehand
    bool toChooser;
    std::optional<std::filesystem::path> chooserAnswer;  // when it asks
    std::optional<std::filesystem::path> heard;
    const char* why;
  } cases[] = {
      {[] {}, true, "red.png", root / "red.png", "the chooser's file, by name, comes back as the folder's path"},
      {[] {}, true, std::nullopt, std::nullopt, "the chooser cancelled"},
      {[] {}, true, "notes.txt", std::nullopt, "a file of another type is no answer"},
      {[&] { picker->CancelNext(); }, false, {}, std::nullopt, "the console's cancel comes first"},
      {[&] { picker->ChooseNext("red.png"); }, false, {}, root / "red.png", "the console's file comes first"},
  };
  for (const Case& c : cases) {
    asked.clear();
    c.before();
    std::optional<std::optional<std::filesystem::path>> answer;
    picker->PickImage([&](std::optional<std::filesystem::path> p) { answer = p; }, "Select a PNG image", "image/png", 2048);
    ASSERT_EQ(asked.size(), c.toChooser ? 1u : 0u) << c.why;
    if (c.toChooser) {
      EXPECT_EQ(asked[0].files, (std::vector<std::string>{"red.png"})) << c.why;
      EXPECT_EQ(asked[0].title, "Select a PNG image");
      EXPECT_EQ(asked[0].maxSize, 2048);
      asked[0].answer(c.chooserAnswer);
    }
    EXPECT_FALSE(answer) << c.why << ": the answer comes in a later frame";
    queue.RunPending();
    ASSERT_TRUE(answer) << c.why;
    EXPECT_EQ(*answer, c.heard) << c.why;
  }
}

TEST_F(GalleryFolder, ALoadScalesALargerPictureDownToFit) {
  ImageTexture wide = ImageTexture::Filled(4096, 64, 0x00A000FF);
  // The right half is yellow from x = 2048. Halved to 2048 by 32, the border between the colours
  // lies at x = 1024, far from the corners sampled below.
  for (int y = 0; y < 64; ++y)
    for (int x = 2048; x < 4096; ++x) wide.SetPixel(x, y, 0xFFFF00FF);
  WritePicture("wide.png", wide);
  WritePicture("small.png", ImageTexture::Filled(3, 5, 0x123456FF));
  // Starts with the real PNG signature, so looking at the first bytes alone is not enough to
  // refuse it.
  WriteText("broken.png", "\x89PNG\r\n\x1a\nnot really");
  struct Case {
    const char* file;
    int maxSize;
    int width, height;
  };
  // 4096 by 64 with a limit of 2048 is halved to 2048 by 32, keeping its proportions; 3 by 5
  // already fits and must not be enlarged.
  const Case cases[] = {
      {"wide.png", 2048, 2048, 32},
      {"wide.png", 0, 4096, 64},  // no limit
      {"small.png", 2048, 3, 5},
  };
  for (const Case& c : cases) {
    GalleryLoadSettings settings;
    settings.maxSize = c.maxSize;
    Result<ImageTexture> picture = picker->LoadImageAtPath(root / c.file, settings);
    ASSERT_TRUE(picture) << picture.Error();
    EXPECT_EQ(picture->width, c.width) << c.file;
    EXPECT_EQ(picture->height, c.height) << c.file;
    EXPECT_TRUE(picture->settings.mipmaps);
    EXPECT_TRUE(picture->settings.readable);
    EXPECT_EQ(picture->settings.colourSpace, ColourSpace::Srgb);
  }
  // Default settings must scale too. Pixel (2047, 31) is yellow only in the halved picture; at
  // full size it would still lie in the green half.
  Result<ImageTexture> scaled = picker->LoadImageAtPath(root / "wide.png", {});
  ASSERT_TRUE(scaled);
  EXPECT_EQ(scaled->Pixel(0, 0), 0x00A000FFu);
  EXPECT_EQ(scaled->Pixel(2047, 31), 0xFFFF00FFu);

  Result<ImageTexture> broken = picker->LoadImageAtPath(root / "broken.png", {});
  ASSERT_FALSE(broken);
  EXPECT_NE(broken.Error().find("broken.png"), std::string::npos);
  EXPECT_FALSE(picker->LoadImageAtPath(root / "absent.png", {}));
}

TEST_F(GalleryFolder, APhotoIsRefusedFromItsHeaderAboveTheGallerysPixelBudget) {
  struct Case {
    uint32_t width, height;
    bool byHeader;
    const char* why;
  };
  const Case cases[] = {
      {16384, 16384, true, "a small file that would decode to a gigabyte"},
      {16385, 1, true, "wider than any picture the gallery takes"},
      {16384, 4097, true, "a panorama just above the pixel budget"},
      {2048, 2048, false, "within the budget: decoded, and found broken only then"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::vector<uint8_t> png = testing::PngHeaderClaiming(c.width, c.height);
    std::ofstream(root / "claims.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    Result<ImageTexture> picture = LoadGalleryPicture(root / "claims.png", {});
    ASSERT_FALSE(picture);
    EXPECT_EQ(picture.Error().find("limit") != std::string::npos, c.byHeader) << picture.Error();
  }
}

TEST_F(GalleryFolder, APickAndLoadAnswersLaterWithThePictureDecodedOffTheMainThread) {
  WritePicture("wide.png", ImageTexture::Filled(3000, 10, 0xFF0000FF));
  std::optional<std::filesystem::path> path;
  std::optional<Result<ImageTexture>> loaded;
  auto pick = [&] {
    path.reset();
    loaded.reset();
    GalleryLoadSettings settings;
    settings.maxSize = 2048;
    picker->PickAndLoadImage(
        [&](std::optional<std::filesystem::path> p, Result<ImageTexture> r) { path = p, loaded = std::move(r); },
        "Select a PNG image", "image/png", settings);
    EXPECT_FALSE(loaded) << "the answer comes in a later frame, never inside the call";
    ASSERT_TRUE(queue.WaitForPromised(std::chrono::seconds(60)));
    queue.RunPending();
    ASSERT_TRUE(loaded) << "what was promised has come";
  };
  const Status wide = picker->ChooseNext("wide.png");
  ASSERT_TRUE(wide) << wide.Error();
  pick();
  ASSERT_TRUE(*loaded) << loaded->Error();
  EXPECT_EQ((*loaded)->width, 2048) << "scaled down as asked";
  EXPECT_EQ(path, root / "wide.png");
  picker->CancelNext();
  pick();
  EXPECT_FALSE(path) << "a cancel answers nothing";
  EXPECT_FALSE(*loaded);
}

}  // namespace
}  // namespace muatan
