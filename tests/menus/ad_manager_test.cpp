// The interstitial ad manager against the local ad network: its states, its log lines, the
// singleton rule, the choice of ad unit, and that platform callbacks reach it only on the main
// thread, in a frame, while it still exists.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "base/log.h"
#include "engine/engine.h"
#include "menus/ad_manager.h"
#include "menus/register.h"
#include "support/test_world.h"
#include "platform/local_ad_network.h"
#include "platform/platform_services.h"

namespace muatan {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

const std::string kTestUnit{LocalAdNetwork::kTestInterstitialUnit};
constexpr const char* kNotReady = "Interstitial ad is not ready yet.";
constexpr const char* kRequesting = "Requesting Interstitial ad.";
constexpr const char* kLoading = "Loading the interstitial ad.";
constexpr const char* kLoaded = "Interstitial ad loaded with response : ";
constexpr const char* kLoadFailed = "interstitial ad failed to load an ad with error : ";
constexpr const char* kClosed = "Interstitial Ad full screen content closed.";
constexpr const char* kShowFailed = "Interstitial ad failed to open full screen content with error : ";

// Keeps its node across single-mode scene loads, as the game's scene flow does for its managers.
class KeepAcrossLoads : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "KeepAcrossLoads";
  static void Register(ClassBuilder<KeepAcrossLoads>&) {}
  void OnCreate() override { GetEngine().KeepAcrossLoads(Node()); }
};

// The test world on scene files of the test's own, with the local ad network answering at once (but
// still on its own thread).
class AdManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterMenusScripts(registry);
    registry.Add<KeepAcrossLoads>();
    // The ad-unit choice is the scene's; tests that care say so.
    WriteScene("Ads", json::object({{"isTestingAds", true}}));
    WriteScene("Empty", std::nullopt);
  }

  // A scene with an ad manager on /AdManager (kept across loads when `keep`), or with no manager.
  void WriteScene(const std::string& name, std::optional<json> fields, bool keep = false) {
    json node = {{"path", "/AdManager"}, {"scripts", json::array()}};
    if (keep) node["scripts"].push_back({{"class", "KeepAcrossLoads"}});
    if (fields) node["scripts"].push_back({{"class", "AdManager"}, {"fields", *fields}});
    json scene = {{"nodes", json::array({fields ? node : json{{"path", "/Nothing"}}})}};
    world.assets.Scene(name, scene.dump(2));
  }

  void Start(const std::string& scene = "Ads") {
    world.Start();
    engine->Provide<AdService>(network);
    ASSERT_TRUE(engine->LoadSceneNow(scene)) << (log.Lines().empty() ? "" : log.Lines().back().text);
  }

  AdManager* Manager() const { return engine ? AdManager::instance(*engine).Get() : nullptr; }

  // One frame, after the network has handed everything pending to its callbacks: what they
  // posted runs in this frame.
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      ASSERT_TRUE(network->WaitUntilIdle(5s));
      engine->RunFrame();
    }
  }

  // The first frame starts the manager; the second runs the load callback.
  void StartReady() {
    Start();
    Step(2);
    ASSERT_NE(Manager(), nullptr);
    ASSERT_TRUE(Manager()->interstitialAd);
    ASSERT_TRUE(network->CanShow(*Manager()->interstitialAd));
  }

  size_t Count(const char* text) const { return log.CountContaining(text); }
  // The level of the last line that contains `text`; none when there is none.
  std::optional<LogLevel> LevelOf(const std::string& text) const {
    std::optional<LogLevel> level;
    for (const auto& line : log.Lines())
      if (line.text.find(text) != std::string::npos) level = line.level;
    return level;
  }

  // Made before the world, so it outlives the engine as a platform does.
  std::shared_ptr<LocalAdNetwork> network = std::make_shared<LocalAdNetwork>(0ms);
  testing::TestWorld world;
  // The world's parts under the names these tests use.
  Log& log = world.log;
  PrefStore& prefs = world.prefs;
  ClassRegistry& registry = world.registry;
  std::unique_ptr<Engine>& engine = world.engine;
};

TEST_F(AdManagerTest, ShowBeforeTheFirstLoadHasFinishedIsNotReady) {
  network->SetLoadDelay(std::chrono::hours(1));  // dropped unanswered when the test ends
  Start();
  engine->RunFrame();
  ASSERT_NE(Manager(), nullptr);
  EXPECT_TRUE(Manager()->LoadPending());
  Manager()->ShowInterstitialAd();
  EXPECT_EQ(Count(kNotReady), 1u);
  EXPECT_EQ(LevelOf(kNotReady), LogLevel::Info);
  EXPECT_EQ(network->ShownAd(), nullptr);
}

TEST_F(AdManagerTest, StartRequestsOneAdAndLogsEachStep) {
  StartReady();
  EXPECT_TRUE(network->Initialised());
  EXPECT_FALSE(Manager()->LoadPending());
  EXPECT_EQ(network->RequestedUnits().size(), 1u);
  // In order, each at its level.
  const std::pair<std::string, LogLevel> expected[] = {
      {kRequesting, LogLevel::Info},
      {kLoading, LogLevel::Info},
      {std::string(kLoaded) + "local ad network, unit " + kTestUnit + ", ad 1", LogLevel::Info},
  };
  size_t at = 0;
  for (const auto& line : log.Lines()) {
    if (at < std::size(expected) && line.text == expected[at].first) {
      EXPECT_EQ(line.level, expected[at].second) << line.text;
      ++at;
    }
  }
  EXPECT_EQ(at, std::size(expected)) << "missing or out of order: " << expected[std::min(at, std::size(expected) - 1)].first;
}

TEST_F(AdManagerTest, ClosingTheShownAdLoadsTheNextOneWhichShowsNext) {
  StartReady();
  InterstitialAdPtr first = Manager()->interstitialAd;
  Manager()->ShowInterstitialAd();
  EXPECT_EQ(network->ShownAd(), first);
  EXPECT_EQ(Count(kNotReady), 0u);

  ASSERT_TRUE(network->CloseShownAd());
  Step();  // the closed handler: it logs and asks for the next ad
  EXPECT_EQ(Count(kClosed), 1u);
  EXPECT_EQ(LevelOf(kClosed), LogLevel::Info);
  EXPECT_EQ(Count(kRequesting), 2u);
  EXPECT_TRUE(Manager()->LoadPending());
  EXPECT_EQ(network->StateOf(*first), LocalAdNetwork::AdState::Destroyed) << "the old ad is released on reload";
  Manager()->ShowInterstitialAd();
  EXPECT_EQ(Count(kNotReady), 1u) << "the closed ad is not shown again";

  Step();  // the second load callback
  InterstitialAdPtr second = Manager()->interstitialAd;
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  Manager()->ShowInterstitialAd();
  EXPECT_EQ(network->ShownAd(), second);
  EXPECT_EQ(Count(kNotReady), 1u);
}

TEST_F(AdManagerTest, ALoadFailureIsLoggedAndNotRetried) {
  network->FailNextLoad();
  Start();
  Step(2);
  const std::string line = std::string(kLoadFailed) + network->ErrorText({LocalAdNetwork::kNoFill, "no fill (simulated failure)"});
  EXPECT_EQ(Count(line.c_str()), 1u) << "the error carries the platform's text";
  EXPECT_EQ(LevelOf(kLoadFailed), LogLevel::Error);
  EXPECT_FALSE(Manager()->interstitialAd);
  EXPECT_FALSE(Manager()->LoadPending());

  Step(30);
  for (int i = 0; i < 3; ++i) Manager()->ShowInterstitialAd();
  Step(2);
  EXPECT_EQ(network->RequestedUnits().size(), 1u) << "no new load after a failed one";
  EXPECT_EQ(Count(kNotReady), 3u);
  EXPECT_EQ(network->ShownAd(), nullptr);
}

TEST_F(AdManagerTest, AShowFailureIsLoggedAndReloads) {
  StartReady();
  InterstitialAdPtr first = Manager()->interstitialAd;
  network->FailNextShow();
  Manager()->ShowInterstitialAd();
  EXPECT_EQ(network->ShownAd(), nullptr);
  Step();  // the failed handler
  const std::string line = std::string(kShowFailed) +
                           network->ErrorText({LocalAdNetwork::kShowFailed, "the ad could not open full screen (simulated failure)"});
  EXPECT_EQ(Count(line.c_str()), 1u);
  EXPECT_EQ(LevelOf(kShowFailed), LogLevel::Error);
  EXPECT_EQ(Count(kClosed), 0u);
  EXPECT_EQ(network->RequestedUnits().size(), 2u);

  Step();
  ASSERT_TRUE(Manager()->interstitialAd);
  EXPECT_NE(Manager()->interstitialAd, first);
  Manager()->ShowInterstitialAd();
  EXPECT_EQ(network->ShownAd(), Manager()->interstitialAd);
}

TEST_F(AdManagerTest, OnlyOneManagerLives) {
  struct Case {
    const char* why;
    bool keepFirst;
    LoadMode mode;
    bool firstStays;
  };
  const Case cases[] = {
      {"a copy beside a live manager removes itself", false, LoadMode::Additive, true},
      {"a copy after a kept manager removes itself", true, LoadMode::Single, true},
      {"a manager whose scene ended counts as none", false, LoadMode::Single, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    network = std::make_shared<LocalAdNetwork>(0ms);
    WriteScene("Ads", json::object({{"isTestingAds", true}}), c.keepFirst);
    WriteScene("MoreAds", json::object({{"isTestingAds", true}}));
    Start();
    Step(2);
    AdManager* first = Manager();
    ASSERT_NE(first, nullptr);

    ASSERT_TRUE(engine->LoadSceneNow("MoreAds", c.mode));
    Step(2);
    const ClassInfo* cls = registry.Find("AdManager");
    ASSERT_EQ(engine->ScriptsOf(*cls).size(), 1u);
    if (c.firstStays) {
      EXPECT_EQ(Manager(), first);
      EXPECT_EQ(engine->ScriptsOf(*cls).front(), first);
      EXPECT_EQ(network->RequestedUnits().size(), 1u) << "the copy never started";
      EXPECT_TRUE(network->CanShow(*first->interstitialAd));
    } else {
      ASSERT_NE(Manager(), nullptr);
      EXPECT_EQ(engine->ScriptsOf(*cls).front(), Manager());
      EXPECT_EQ(network->RequestedUnits().size(), 2u) << "the new manager loads its own ad";
    }
    engine.reset();
  }
}

struct UnitCase {
  const char* why;
  std::optional<bool> isTestingAds;                 // none: the scene leaves it at its default
  std::optional<std::string> interstitialRealAdID;  // none: likewise
  std::string unit;
  bool fills;
};

void PrintTo(const UnitCase& c, std::ostream* os) { *os << c.why; }

class AdUnitChoice : public AdManagerTest, public ::testing::WithParamInterface<UnitCase> {};

TEST_P(AdUnitChoice, EveryLoadUsesTheChosenUnit) {
  const UnitCase& c = GetParam();
  json fields = json::object();
  if (c.isTestingAds) fields["isTestingAds"] = *c.isTestingAds;
  if (c.interstitialRealAdID) fields["interstitialRealAdID"] = *c.interstitialRealAdID;
  WriteScene("Ads", fields);
  Start();
  Step(2);
  ASSERT_NE(Manager(), nullptr);
  EXPECT_EQ(Manager()->interstitialTestAdID, kTestUnit);
  if (c.fills) {
    // A second load, after the first ad was shown and closed, uses the same unit.
    Manager()->ShowInterstitialAd();
    ASSERT_TRUE(network->CloseShownAd());
    Step(2);
    ASSERT_TRUE(Manager()->interstitialAd);
    EXPECT_EQ(Manager()->interstitialAd->AdUnitId(), c.unit);
  } else {
    EXPECT_FALSE(Manager()->interstitialAd);
    EXPECT_EQ(Count(kLoadFailed), 1u);
    EXPECT_EQ(Count("invalid ad unit"), 1u);
  }
  const std::vector<std::string> units = network->RequestedUnits();
  ASSERT_EQ(units.size(), c.fills ? 2u : 1u);
  for (const auto& unit : units) EXPECT_EQ(unit, c.unit);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdUnitChoice,
    ::testing::Values(UnitCase{"test flag set: the test unit", true, std::nullopt, kTestUnit, true},
                      UnitCase{"test flag set: the production id is ignored", true, "muatan-prod-1", kTestUnit, true},
                      UnitCase{"test flag clear: the production id as given", false, "muatan-prod-1", "muatan-prod-1", true},
                      UnitCase{"defaults: the empty production id, which fails", std::nullopt, std::nullopt, "", false}),
    [](const auto& param) { return "case" + std::to_string(param.index); });

// The platform calls back on its worker thread; the manager's fields change only in a frame. The
// loads here are asked for outside a frame, so nothing can pick their callbacks up too early.
TEST_F(AdManagerTest, CallbacksRunOnTheMainThreadInAFrame) {
  StartReady();
  InterstitialAdPtr first = Manager()->interstitialAd;
  Manager()->RequestInterstitial();
  ASSERT_TRUE(network->WaitUntilIdle(5s));  // the worker has called the load callback
  EXPECT_EQ(Manager()->interstitialAd, first) << "the worker must not store the ad itself";
  EXPECT_TRUE(Manager()->LoadPending());
  EXPECT_EQ(Count(kLoaded), 1u);
  EXPECT_FALSE(engine->MainThread().Empty());
  engine->RunFrame();
  EXPECT_NE(Manager()->interstitialAd, first);
  EXPECT_FALSE(Manager()->LoadPending());
  EXPECT_EQ(Count(kLoaded), 2u);

  Manager()->ShowInterstitialAd();
  ASSERT_TRUE(network->CloseShownAd());
  ASSERT_TRUE(network->WaitUntilIdle(5s));
  EXPECT_EQ(Count(kClosed), 0u) << "the closed handler waits for the frame";
  engine->RunFrame();
  EXPECT_EQ(Count(kClosed), 1u);
}

TEST_F(AdManagerTest, ACallbackWhoseManagerHasGoneIsDropped) {
  StartReady();
  Manager()->RequestInterstitial();
  ASSERT_TRUE(network->WaitUntilIdle(5s));
  ASSERT_FALSE(engine->MainThread().Empty());
  ASSERT_TRUE(engine->LoadSceneNow("Empty"));  // its scene ends with the callback queued
  EXPECT_EQ(Manager(), nullptr);
  Step(2);
  EXPECT_EQ(Count(kLoaded), 1u) << "only the first load reached a manager";
  EXPECT_TRUE(engine->MainThread().Empty());
}

// What catches a fault here is the sanitizers: a callback posted into the freed queue.
TEST_F(AdManagerTest, ANetworkOutlivingTheEngineCallsNobody) {
  network->SetLoadDelay(100ms);
  Start();
  engine->RunFrame();  // the load is on its way
  engine.reset();      // the manager and the main-thread queue go first
  EXPECT_TRUE(network->WaitUntilIdle(5s));
}

TEST_F(AdManagerTest, WithoutAPlatformNothingIsShownAndNothingBreaks) {
  world.Start();
  ASSERT_TRUE(engine->LoadSceneNow("Ads"));
  engine->RunFrames(2);
  ASSERT_NE(Manager(), nullptr);
  Manager()->ShowInterstitialAd();
  EXPECT_EQ(Count(kNotReady), 1u);
  EXPECT_EQ(LevelOf("no advertising platform"), LogLevel::Error);
}

}  // namespace
}  // namespace muatan
