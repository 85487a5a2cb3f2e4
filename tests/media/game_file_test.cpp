// Files the game reads: only regular files, never waited on, never larger than their budget, and
// every refusal a message naming the file.

#include "media/game_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>

#include "media_fixture.h"

namespace muatan {
namespace {

using testing::TempFolder;

TEST(GameFileTest, OnlyARegularFileWithinItsBudgetIsRead) {
  TempFolder folder;
  folder.Write("picture.png", std::string("0123456789"));
  std::filesystem::create_directory(folder / "folder.png");
  ASSERT_EQ(::mkfifo((folder / "pipe.png").c_str(), 0600), 0);
  std::ofstream(folder / "sparse.png").put('x');
  std::filesystem::resize_file(folder / "sparse.png", uint64_t{30} << 30);  // 30 GB, no disk used
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (folder / "socket.png").string();
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  struct Case {
    std::filesystem::path path;
    uint64_t budget;
    const char* refusal;  // none: read whole
    const char* why;
  };
  const Case cases[] = {
      {folder / "picture.png", 10, nullptr, "a file exactly at its budget"},
      {folder / "picture.png", 9, "more than the limit of 9", "a byte over the budget"},
      {folder / "folder.png", 1 << 20, "a folder", "a folder"},
      {folder / "pipe.png", 1 << 20, "a pipe", "a pipe without a writer, which would block an ordinary open"},
      {"/dev/zero", 1 << 20, "a device", "a device that never ends"},
      {folder / "socket.png", 1 << 20, "cannot be opened", "a socket"},
      {folder / "sparse.png", uint64_t{1} << 30, "more than the limit", "a sparse file far above its budget"},
      {folder / "missing.png", 1 << 20, "cannot be opened", "no file at all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Result<std::vector<uint8_t>> bytes = ReadGameFile(c.path, c.budget, "picture \"" + c.path.filename().string() + "\"");
    if (!c.refusal) {
      ASSERT_TRUE(bytes) << bytes.Error();
      EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "0123456789");
      continue;
    }
    ASSERT_FALSE(bytes);
    EXPECT_NE(bytes.Error().find(c.refusal), std::string::npos) << bytes.Error();
    EXPECT_NE(bytes.Error().find(c.path.filename().string()), std::string::npos) << bytes.Error();
  }
  ::close(sock);
}

TEST(GameFileTest, AFileReadInPartsEndsWhereItsSizeDid) {
  TempFolder folder;
  folder.Write("clip.wav", std::string("headerbody"));
  Result<GameFile> file = GameFile::Open(folder / "clip.wav", 100, "clip");
  ASSERT_TRUE(file) << file.Error();
  std::vector<uint8_t> head(6);
  ASSERT_TRUE(file->ReadExactly(head));
  EXPECT_EQ(std::string(head.begin(), head.end()), "header");
  // The file grows after it was opened: what is read stops at the size it had.
  std::ofstream(folder / "clip.wav", std::ios::app) << "more";
  Result<std::vector<uint8_t>> rest = file->ReadRest();
  ASSERT_TRUE(rest) << rest.Error();
  EXPECT_EQ(std::string(rest->begin(), rest->end()), "body");
  // Cut short after it was opened: an error, never a picture of what was there.
  Result<GameFile> cut = GameFile::Open(folder / "clip.wav", 100, "clip");
  ASSERT_TRUE(cut);
  std::filesystem::resize_file(folder / "clip.wav", 3);
  Result<std::vector<uint8_t>> shorter = cut->ReadRest();
  ASSERT_FALSE(shorter);
  EXPECT_NE(shorter.Error().find("shorter"), std::string::npos) << shorter.Error();
}

}  // namespace
}  // namespace muatan
