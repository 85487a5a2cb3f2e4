#pragma once
// The engine's systems as a script reaches them, one accessor each, and the few calls that steer
// the run (pause, quit). Declared against forward declarations only: a script includes the header
// of the system it uses (base/services.h for the input, the clock and the settings,
// physics/physics.h, engine/audio.h, ...) and not the engine's.
//
//   const Input& input = InputOf(GetEngine());       // with base/services.h
//   Physics& physics = PhysicsOf(GetEngine());       // with physics/physics.h

namespace muatan {

class Assets;
class AudioSystem;
class DataDirectory;
class Engine;
class Input;
class LocalClock;
class MainThreadQueue;
class Physics;
class RandomSource;
struct DisplaySettings;
struct RenderSettings;

Input& InputOf(Engine& engine);
Physics& PhysicsOf(Engine& engine);
AudioSystem& AudioOf(Engine& engine);
Assets& AssetsOf(Engine& engine);
// Whole-file reads and writes in the data directory, by relative path.
DataDirectory& DataFilesOf(Engine& engine);
RandomSource& RandomOf(Engine& engine);
LocalClock& ClockOf(Engine& engine);
DisplaySettings& DisplayOf(Engine& engine);
RenderSettings& RenderOf(Engine& engine);
MainThreadQueue& MainThreadOf(Engine& engine);

// Whether the frame running now waits for work it hands to other threads (a headless frame) or
// must not (a displayed one).
bool FrameWaitsForWork(const Engine& engine);

// The pause as Engine::SetPaused and Engine::RequestPause describe it.
void SetPaused(Engine& engine, bool paused);
bool PauseRequested(const Engine& engine);
// Ends the game after this frame.
void Quit(Engine& engine);

}  // namespace muatan
