#pragma once
// The class registry (class_registry.h) with every engine component: scripts written before the
// registry had a header of its own reach their components through this one. New code includes
// class_registry.h and the component headers it uses.
#include "scene/class_registry.h"
#include "scene/components.h"
