#pragma once
// Gives an engine the local implementations of the platform interfaces: what stands in for the
// phone's advertising network, gallery picker and on-screen input on this machine.

namespace muatan {

class Engine;

void InstallLocalPlatformServices(Engine& engine);

}  // namespace muatan
