#include "physics/pair_cache.h"

#include <algorithm>

namespace muatan {

btBroadphasePair* PartnerPairCache::addOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) {
  // A pair already there is handed back without growing the array: only a new one is counted.
  const int before = getNumOverlappingPairs();
  btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(proxy0, proxy1);
  if (pair && getNumOverlappingPairs() > before) {
    partners_[proxy0].push_back(proxy1);
    partners_[proxy1].push_back(proxy0);
  }
  return pair;
}

void PartnerPairCache::Forget(btBroadphaseProxy* a, btBroadphaseProxy* b) {
  auto it = partners_.find(a);
  if (it == partners_.end()) return;
  std::vector<btBroadphaseProxy*>& list = it->second;
  auto at = std::find(list.begin(), list.end(), b);
  if (at != list.end()) {
    *at = list.back();
    list.pop_back();
  }
  if (list.empty()) partners_.erase(it);
}

void* PartnerPairCache::removeOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1,
                                              btDispatcher* dispatcher) {
  const int before = getNumOverlappingPairs();
  void* userData = btHashedOverlappingPairCache::removeOverlappingPair(proxy0, proxy1, dispatcher);
  if (getNumOverlappingPairs() < before) {
    Forget(proxy0, proxy1);
    Forget(proxy1, proxy0);
  }
  return userData;
}

const std::vector<int>& PartnerPairCache::IndicesOf(btBroadphaseProxy* proxy) {
  std::vector<int>& at = indices_;
  at.clear();
  auto it = partners_.find(proxy);
  if (it == partners_.end()) return at;
  btBroadphasePairArray& pairs = getOverlappingPairArray();
  for (btBroadphaseProxy* other : it->second)
    if (btBroadphasePair* pair = findPair(proxy, other)) at.push_back(static_cast<int>(pair - &pairs[0]));
  std::sort(at.begin(), at.end());
  return at;
}

void PartnerPairCache::cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
  // In the array's order, as Bullet's walk over every pair would.
  btBroadphasePairArray& pairs = getOverlappingPairArray();
  for (int i : IndicesOf(proxy)) cleanOverlappingPair(pairs[i], dispatcher);
}

void PartnerPairCache::removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
  // Bullet walks the array upwards and removes each pair of the proxy it meets; a removal moves
  // the last pair into the hole, which the walk then looks at again. Doing the same with the
  // proxy's own pairs alone leaves the array in the very same order.
  // Sorted, highest first, so that the lowest is taken off the end; a proxy has a few pairs.
  std::vector<int>& left = indices_;
  IndicesOf(proxy);
  std::reverse(left.begin(), left.end());
  btBroadphasePairArray& pairs = getOverlappingPairArray();
  while (!left.empty()) {
    const int i = left.back();
    left.pop_back();
    const int last = pairs.size() - 1;
    const btBroadphasePair& pair = pairs[i];
    removeOverlappingPair(pair.m_pProxy0, pair.m_pProxy1, dispatcher);
    // The last pair moved into the hole: if it was one of the proxy's, it is now at i, the lowest.
    if (last != i && !left.empty() && left.front() == last) {
      left.erase(left.begin());
      left.push_back(i);
    }
  }
  partners_.erase(proxy);
}

size_t PartnerPairCache::PartnerCount(btBroadphaseProxy* proxy) const {
  auto it = partners_.find(proxy);
  return it == partners_.end() ? 0 : it->second.size();
}

}  // namespace muatan
