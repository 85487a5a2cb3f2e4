#pragma once
// Bullet's hashed pair cache, which also keeps each object's partners, so that an object leaving
// the world (a node removed or hidden) touches only its own pairs: Bullet's own cache walks every
// pair in the world, twice, for each object that leaves. The pairs, their order in the array
// and so the order contacts are worked out in stay exactly as Bullet's own cache keeps them.

#include <btBulletCollisionCommon.h>

#include <unordered_map>
#include <vector>

namespace muatan {

class PartnerPairCache : public btHashedOverlappingPairCache {
 public:
  btBroadphasePair* addOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) override;
  void* removeOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1, btDispatcher* dispatcher) override;
  void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
  void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;

  // The proxies `proxy` is paired with now (for tests).
  size_t PartnerCount(btBroadphaseProxy* proxy) const;

 private:
  // Where the pairs of `proxy` sit in the pair array now, lowest first (in indices_).
  const std::vector<int>& IndicesOf(btBroadphaseProxy* proxy);
  void Forget(btBroadphaseProxy* a, btBroadphaseProxy* b);
  std::unordered_map<btBroadphaseProxy*, std::vector<btBroadphaseProxy*>> partners_;
  std::vector<int> indices_;  // scratch of IndicesOf
};

}  // namespace muatan
