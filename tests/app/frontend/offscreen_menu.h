#pragma once
// The tests that draw the whole game off screen, on the main menu to begin with.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/game_world.h"
#include "frontend/frontend.h"

namespace muatan {

using testing::QuietGame;

// Opens an off-screen surface of `width` x `height` and the renderer for `engine`, and loads
// "MenuAwal": EXPECT or ASSERT it.
inline ::testing::AssertionResult OpenOnMainMenu(Engine& engine, int width, int height, std::unique_ptr<GlSurface>& surface,
                                                 std::unique_ptr<FrameRenderer>& renderer) {
  std::string error;
  surface = GlSurface::OpenOffscreen(width, height, error);
  if (!surface) return ::testing::AssertionFailure() << "off-screen drawing with EGL: " << error;
  renderer = FrameRenderer::Create(engine, *surface, error);
  if (!renderer) return ::testing::AssertionFailure() << error;
  if (!engine.LoadSceneNow("MenuAwal")) return ::testing::AssertionFailure() << "MenuAwal did not load";
  return ::testing::AssertionSuccess();
}

}  // namespace muatan
