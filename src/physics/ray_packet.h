#pragma once
// A packet of world rays for a mesh collider's snapshot (MeshRaySnapshot::CastPacket).

#include "physics/mesh_ray_grid.h"
#include "physics/physics.h"

namespace muatan {

// Up to sixteen world rays and their hits. Kept by the caller and used for packet after packet:
// its arrays are too large to set up anew for each.
class RayPacket {
 public:
  static constexpr int kMaxRays = MeshRayGrid::kMaxPacket;
  MeshRay rays[kMaxRays];
  RayHit hits[kMaxRays];

 private:
  friend class MeshRaySnapshot;
  MeshRay local_[kMaxRays];  // the rays in the mesh's space
  MeshRayHit found_[kMaxRays];
  int from_[kMaxRays] = {};  // the ray of each of local_
};

}  // namespace muatan
