// The scene's assets read pictures through the texture cache: textures of the asset folder and of
// the data directory, and the texture a packaged material names.

#include "scene/assets.h"

#include <gtest/gtest.h>

#include "base/log.h"
#include "media/data_directory.h"
#include "media/media_fixture.h"

namespace muatan {
namespace {

using testing::Png;
using testing::TempFolder;

class TextureCacheTest : public ::testing::Test {
 protected:
  TempFolder folder;
  DataDirectory data{folder.Root()};
};

TEST_F(TextureCacheTest, AssetsGiveTexturesOfTheirFolderAndOfTheDataDirectory) {
  TempFolder assetRoot;
  assetRoot.Write("textures/atlas.png", Png(4, 4, 0x00FF00FF));
  ASSERT_TRUE(data.Write("SkinImg/TrukT300.png", Png(2, 2, 0xFF00FFFF)));
  Log log;
  Assets assets(assetRoot.Root(), log, &data);
  Result<TextureRef> atlas = assets.Texture("textures/atlas.png");
  ASSERT_TRUE(atlas) << atlas.Error();
  EXPECT_EQ((*atlas)->Pixel(3, 3), 0x00FF00FFu);
  Result<TextureRef> livery = assets.DataTexture("SkinImg/TrukT300.png");
  ASSERT_TRUE(livery) << livery.Error();
  EXPECT_EQ(livery->get(), assets.DataTexture("SkinImg/TrukT300.png")->get());
  EXPECT_FALSE(assets.DataTexture("../textures/atlas.png"));
  EXPECT_FALSE(assets.Texture("../" + assetRoot.Root().filename().string() + "/textures/atlas.png"));
  EXPECT_FALSE(assets.Texture("textures/missing.png"));
  Assets withoutData(assetRoot.Root(), log);
  Result<TextureRef> none = withoutData.DataTexture("SkinImg/TrukT300.png");
  EXPECT_FALSE(none);
  EXPECT_NE(none.Error().find("no data directory"), std::string::npos) << none.Error();
}

TEST(PackagedTexturesTest, TheTextureAMaterialNamesDecodes) {
  Log log;
  Assets assets(MUATAN_ASSET_DIR, log);
  const MaterialRef trees = assets.Material("ForestTrees");
  ASSERT_TRUE(trees->mainTexture);
  Result<TextureRef> atlas = assets.Texture(trees->mainTexture->name);
  ASSERT_TRUE(atlas) << atlas.Error();
  EXPECT_GT((*atlas)->width, 0);
}

}  // namespace
}  // namespace muatan
