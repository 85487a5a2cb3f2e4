// The pair cache that keeps each object's partners: whatever pairs come and go, the pair array
// stays exactly as Bullet's own cache keeps it (the order contacts are worked out in), and an
// object leaving takes all its pairs and only those.

#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>

#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "physics/pair_cache.h"

namespace muatan {
namespace {

std::vector<std::pair<int, int>> Pairs(btOverlappingPairCache& cache) {
  std::vector<std::pair<int, int>> out;
  btBroadphasePairArray& array = cache.getOverlappingPairArray();
  for (int i = 0; i < array.size(); ++i) out.emplace_back(array[i].m_pProxy0->m_uniqueId, array[i].m_pProxy1->m_uniqueId);
  return out;
}

TEST(PartnerPairCache, KeepsBulletsOrderThroughAddsRemovalsAndLeavingObjects) {
  constexpr int kProxies = 60;
  std::vector<std::unique_ptr<btBroadphaseProxy>> proxies;
  for (int i = 0; i < kProxies; ++i) {
    proxies.push_back(std::make_unique<btBroadphaseProxy>(btVector3(0, 0, 0), btVector3(1, 1, 1), nullptr, 1, 1));
    proxies.back()->m_uniqueId = i + 1;
  }
  btHashedOverlappingPairCache bullet;
  PartnerPairCache ours;
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> pick(0, kProxies - 1), what(0, 9);
  for (int step = 0; step < 4000; ++step) {
    btBroadphaseProxy* a = proxies[static_cast<size_t>(pick(rng))].get();
    btBroadphaseProxy* b = proxies[static_cast<size_t>(pick(rng))].get();
    const int w = what(rng);
    if (w < 6 && a != b) {  // pairs come, some of them again
      bullet.addOverlappingPair(a, b);
      ours.addOverlappingPair(a, b);
    } else if (w < 8) {  // a pair goes, or one that never was
      bullet.removeOverlappingPair(a, b, nullptr);
      ours.removeOverlappingPair(a, b, nullptr);
    } else if (w == 8) {  // an object leaves the world
      bullet.cleanProxyFromPairs(a, nullptr);
      ours.cleanProxyFromPairs(a, nullptr);
      bullet.removeOverlappingPairsContainingProxy(a, nullptr);
      ours.removeOverlappingPairsContainingProxy(a, nullptr);
      ASSERT_EQ(ours.PartnerCount(a), 0u);
    }
    ASSERT_EQ(Pairs(ours), Pairs(bullet)) << "step " << step;
  }
  // Every partner list says what the array holds.
  for (const auto& p : proxies) {
    size_t inArray = 0;
    for (auto [x, y] : Pairs(ours)) inArray += (x == p->m_uniqueId) + (y == p->m_uniqueId);
    EXPECT_EQ(ours.PartnerCount(p.get()), inArray) << "proxy " << p->m_uniqueId;
  }
}

}  // namespace
}  // namespace muatan
