// The files F9's recordings go into: their folder, their names, never one over another.

#include "frontend/window_recording.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/test_world.h"

namespace muatan {
namespace {

namespace fs = std::filesystem;

TEST(RecordingFiles, GoIntoTheirFolderAndNeverOverwriteOneAnother) {
  testing::TestAssets scratch;
  std::tm started{};
  started.tm_year = 2027 - 1900, started.tm_mon = 0, started.tm_mday = 2, started.tm_hour = 21, started.tm_min = 5, started.tm_sec = 9;
  const char* expected[] = {"recording-20270102-210509.muatan", "recording-20270102-210509-2.muatan",
                            "recording-20270102-210509-3.muatan"};
  for (const char* name : expected) {
    std::string error;
    const fs::path made = MakeRecordingFile(scratch.Root(), started, error);
    EXPECT_EQ(made, scratch.Root() / "recordings" / name) << error;
    std::ofstream(made) << name;  // written, so the next one must take another name
  }
  std::ifstream first(scratch.Root() / "recordings" / expected[0]);
  std::string text;
  first >> text;
  EXPECT_EQ(text, expected[0]) << "the first was not written over";
}

TEST(RecordingFiles, AreNotWrittenThroughALink) {
  testing::TestAssets scratch, elsewhere;
  std::tm started{};
  started.tm_year = 2027 - 1900, started.tm_mday = 2;
  std::string error;
  // The folder a link to another place.
  fs::create_directory_symlink(elsewhere.Root(), scratch.Root() / "recordings");
  EXPECT_TRUE(MakeRecordingFile(scratch.Root(), started, error).empty());
  EXPECT_NE(error.find("is a link"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_empty(elsewhere.Root() / "scenes"));
  // A link where the file's name would be is a name taken: the next one is used.
  fs::remove(scratch.Root() / "recordings");
  fs::create_directory(scratch.Root() / "recordings");
  fs::create_symlink(elsewhere.Root() / "target", scratch.Root() / "recordings" / "recording-20270102-000000.muatan");
  error.clear();
  EXPECT_EQ(MakeRecordingFile(scratch.Root(), started, error).filename(), "recording-20270102-000000-2.muatan") << error;
  EXPECT_FALSE(fs::exists(elsewhere.Root() / "target"));
}

}  // namespace
}  // namespace muatan
