#include "frontend/window_recording.h"

#include <epoxy/gl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <random>
#include <utility>

#include "base/version.h"
#include "frontend/gl_surface.h"

namespace muatan {

namespace fs = std::filesystem;

fs::path MakeRecordingFile(const fs::path& dataDir, const std::tm& started, std::string& error) {
  const fs::path folder = dataDir / "recordings";
  std::error_code ec;
  if (fs::is_symlink(folder, ec)) {
    error = folder.string() + " is a link; recordings are written only into a folder of the data directory's own";
    return {};
  }
  fs::create_directories(folder, ec);
  if (ec) {
    error = "cannot make " + folder.string() + ": " + ec.message();
    return {};
  }
  char stem[64];
  std::strftime(stem, sizeof stem, "recording-%Y%m%d-%H%M%S", &started);
  for (int n = 1; n < 1000; ++n) {
    const fs::path file = folder / (std::string(stem) + (n == 1 ? "" : "-" + std::to_string(n)) + ".muatan");
    // Made new or not at all: never through a link, never over another recording.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return file;
    }
    if (errno != EEXIST) {
      error = "cannot make " + file.string() + ": " + std::strerror(errno);
      return {};
    }
  }
  error = std::string("a thousand recordings already have the name ") + stem;
  return {};
}

bool WindowRecording::Start(Console& console, const fs::path& path, std::string& error) {
  Stop();
  auto file = std::make_unique<std::ofstream>(path, std::ios::out | std::ios::trunc);
  if (!*file) {
    error = "cannot write the recording " + path.string();
    return false;
  }
  path_ = path;
  file_ = std::move(file);
  recorder_ = std::make_unique<SessionRecorder>(console, *file_);
  recorder_->Begin(std::random_device{}(), "A session of Muatan " + std::string(kGameVersion) + ", recorded in the window");
  return true;
}

fs::path WindowRecording::Stop() {
  if (!recorder_) return {};
  recorder_->End();
  recorder_.reset();
  file_->close();
  file_.reset();
  return std::exchange(path_, {});
}

void WindowRecording::DrawMark(const GlSurface& surface) {
  // A red dot, row by row, as a recorder's lamp; clear of the interface's own corner widgets.
  const int w = surface.Width(), h = surface.Height();
  const int side = std::max(8, h / 40), margin = std::max(4, h / 80);
  const float radius = static_cast<float>(side) / 2;
  glEnable(GL_SCISSOR_TEST);
  glClearColor(0.86f, 0.1f, 0.1f, 1.0f);
  for (int row = 0; row < side; ++row) {
    const float dy = static_cast<float>(row) + 0.5f - radius;
    const int half = std::min(side / 2, static_cast<int>(std::lround(std::sqrt(std::max(0.0f, radius * radius - dy * dy)))));
    if (half == 0) continue;
    glScissor(w - margin - side / 2 - half, h - margin - side + row, 2 * half, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glDisable(GL_SCISSOR_TEST);
}

}  // namespace muatan
