#pragma once
// Gives an engine the local implementations of the platform interfaces: what stands in for the
// phone's advertising network, gallery picker and on-screen input on this machine.

#include <filesystem>

namespace muatan {

class Engine;

struct LocalPlatformOptions {
  // The folder the gallery picker offers; empty: the user's pictures folder.
  std::filesystem::path galleryFolder;
};

void InstallLocalPlatformServices(Engine& engine, const LocalPlatformOptions& options = {});

}  // namespace muatan
