#pragma once
// Every component type the engine registers, for code that uses several of them. Each type lives
// in its own header with its registration; a new type adds its header here and its Add call to
// RegisterEngineComponents.

#include "scene/audio_source.h"
#include "scene/axis_button.h"
#include "scene/box_collider.h"
#include "scene/camera.h"
#include "scene/component.h"
#include "scene/fill_image.h"
#include "scene/key_button.h"
#include "scene/light_source.h"
#include "scene/mesh_collider.h"
#include "scene/mesh_renderer.h"
#include "scene/rect_transform.h"
#include "scene/render_assets.h"
#include "scene/rigid_body.h"
#include "scene/sphere_collider.h"
#include "scene/steering_wheel.h"
#include "scene/text_label.h"
#include "scene/ui_button.h"

namespace muatan {

class ComponentRegistry;
// Registers every component type above.
void RegisterEngineComponents(ComponentRegistry& registry);

}  // namespace muatan
