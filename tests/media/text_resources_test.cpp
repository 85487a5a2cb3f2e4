// Text resources: read by name without extension, missing ones none, escapes and broken text
// refused.

#include "media/text_resources.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "base/log.h"
#include "media_fixture.h"

namespace muatan {
namespace {

using testing::TempFolder;

TEST(TextResourcesTest, ResourcesAreReadByNameAndMissingOnesAreNone) {
  TempFolder assets;
  assets.Write("Language/English.txt", std::string("play=Play\nback=Back\n"));
  assets.Write("Language/Indonesia.txt", std::string("\xEF\xBB\xBFplay=Main\nmobil=Truk \xC3\xA9\n"));
  assets.Write("Language/Broken.txt", std::string("play=\xC3(\n"));
  assets.Write("secret.txt", std::string("outside"));
  std::filesystem::create_directories(assets / "Language/Folder.txt");
  ASSERT_EQ(::mkfifo((assets / "Language/Pipe.txt").c_str(), 0600), 0);
  std::ofstream(assets / "Language/Huge.txt").put('x');
  std::filesystem::resize_file(assets / "Language/Huge.txt", TextResources::kMaxBytes + 1);
  Log log;
  TextResources texts(assets.Root(), log);
  struct Case {
    const char* name;
    std::optional<std::string> text;
    bool logged;
    const char* why;
  } cases[] = {
      {"Language/English", "play=Play\nback=Back\n", false, "a plain resource"},
      {"Language/Indonesia", "play=Main\nmobil=Truk \xC3\xA9\n", false, "the byte-order mark is dropped"},
      {"Language/Klingon", std::nullopt, false, "missing: none, and no error"},
      {"Language/English.txt", std::nullopt, true, "named with its extension"},
      {"Language/Broken", std::nullopt, true, "not UTF-8"},
      {"Language/../secret", std::nullopt, true, "a name that leaves the folder through .."},
      {"/etc/hostname", std::nullopt, true, "an absolute name"},
      {"Language/Folder", std::nullopt, false, "a folder is no resource"},
      {"Language/Pipe", std::nullopt, true, "a pipe is refused, never waited on"},
      {"Language/Huge", std::nullopt, true, "a file far larger than any text is refused unread"},
  };
  for (const Case& c : cases) {
    log.Clear();
    EXPECT_EQ(texts.Read(c.name), c.text) << c.why;
    EXPECT_EQ(!log.Lines().empty(), c.logged) << c.why;
    if (c.logged) {
      EXPECT_TRUE(log.Contains(c.name)) << c.why;
    }
  }
}

// The refused sequences are well-shaped but decode to forbidden values. C0 AF gives 0x2F, which
// fits in one byte; ED A0 80 gives 0xD000 + 0x800 = 0xD800, the first surrogate; F4 90 80 80 gives
// 0x100000 + 0x10000 = 0x110000, one past the last code point.
TEST(TextResourcesTest, Utf8IsCheckedStrictly) {
  struct Case {
    std::string text;
    bool valid;
    const char* why;
  } cases[] = {
      {"", true, "empty"},
      {"Rp.40.000", true, "ASCII"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x9A\x9A", true, "two, three and four bytes"},
      {"\xC3", false, "cut short"},
      {"\xC0\xAF", false, "an overlong slash"},
      {"\xED\xA0\x80", false, "a surrogate"},
      {"\xF4\x90\x80\x80", false, "past U+10FFFF"},
      {"\x80", false, "a lone continuation byte"},
      {"\xFF", false, "never in UTF-8"},
  };
  for (const Case& c : cases) EXPECT_EQ(IsUtf8(c.text), c.valid) << c.why;
}

}  // namespace
}  // namespace muatan
