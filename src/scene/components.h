#pragma once
// Every component type the engine registers, for code that uses several of them. Each type lives
// in its own header with its registration; a new type adds its header here and its Add call to
// RegisterEngineComponents.

#include "engine/audio_source.h"
#include "engine/axis_button.h"
#include "engine/box_collider.h"
#include "engine/camera.h"
#include "engine/component.h"
#include "engine/fill_image.h"
#include "engine/key_button.h"
#include "engine/light_source.h"
#include "engine/mesh_collider.h"
#include "engine/mesh_renderer.h"
#include "engine/rect_transform.h"
#include "engine/render_assets.h"
#include "engine/rigid_body.h"
#include "engine/sphere_collider.h"
#include "engine/steering_wheel.h"
#include "engine/text_label.h"
#include "engine/ui_button.h"

namespace muatan {

class ComponentRegistry;
// Registers every component type above.
void RegisterEngineComponents(ComponentRegistry& registry);

}  // namespace muatan
