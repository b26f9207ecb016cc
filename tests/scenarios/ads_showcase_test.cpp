// The AdsShowcase scene headless: with every load filled, the trace shows an interstitial
// and then a rewarded video with their events in order (loaded, shown, paid, closed, the
// reward); an input script that presses the overlay's close button ends the rewarded video
// early and no reward is paid; with no fill nothing is shown and the loads back off.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/runner.h"
#include "tests/support/test_runtime.h"

namespace {

class AdsShowcaseTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testing_support::MakeTempDir("ads-showcase"); }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // A headless run of the showcase with its data and trace in `folder`; the trace's path.
  std::string RunInto(const std::string& folder, std::vector<std::string> settings, int64_t frames,
                      const std::string& script = "") {
    std::filesystem::create_directories(folder);
    app::RunOptions o;
    o.headless = true;
    o.frames = frames;
    o.contentDir = testing_support::ContentDir();
    o.dataDir = folder + "/data";
    o.scene = "AdsShowcase";
    o.quiet = true;
    o.settings = std::move(settings);
    o.traceFile = folder + "/trace.jsonl";
    if (!script.empty()) {
      o.inputFile = folder + "/input.json";
      std::ofstream(o.inputFile) << script;
    }
    EXPECT_EQ(app::Run(o), 0);
    return o.traceFile;
  }

  // The log texts of a headless run of the showcase (data in <dir>/data).
  std::vector<std::string> Run(std::vector<std::string> settings, int64_t frames,
                               const std::string& script = "") {
    std::vector<std::string> texts;
    std::ifstream trace(RunInto(dir_, std::move(settings), frames, script));
    const std::string key = R"("text":")";
    for (std::string line; std::getline(trace, line);) {
      const size_t at = line.find(key);
      if (line.find(R"("kind":"log")") == std::string::npos || at == std::string::npos) continue;
      texts.push_back(line.substr(at + key.size(), line.rfind('"') - at - key.size()));
    }
    return texts;
  }

  // Index of the first text at or after `from` equal to `want` (or, when `want` ends in a
  // space, starting with it: the analytics lines go on with their parameters), or -1.
  static int Find(const std::vector<std::string>& texts, const std::string& want, int from) {
    const bool prefix = !want.empty() && want.back() == ' ';
    for (int i = std::max(from, 0); i < int(texts.size()); ++i) {
      const std::string& t = texts[size_t(i)];
      if (prefix ? t.rfind(want, 0) == 0 : t == want) return i;
    }
    return -1;
  }

  std::string dir_;
};

TEST_F(AdsShowcaseTest, FilledLoads_AnInterstitialThenARewardedVideoWithTheirEventsInOrder) {
  const std::vector<std::string> texts = Run({"ads.fill=1", "ads.rewarded_seconds=4"}, 900);
  const std::vector<std::string> expected = {
      "Mediation: initialised",
      "CustomMediationAds Init Complete",
      "Mediation: Interstitial loaded: showcase-interstitial",
      "Interstitial loaded from CustomMediationAds",
      "Analytics event show_interstitial_ads ",
      "Analytics event impdau_inter_passed ",
      "Mediation: Interstitial displayed: showcase-interstitial",
      "Mediation: Interstitial revenue paid: 0.0125 USD",
      "Analytics event ad_impression ",
      "Mediation: Interstitial hidden: showcase-interstitial",
      "CustomMediationAds interstitial ad was closed",
      "AdsShowcase: interstitial over",
      "Rewarded video loaded from CustomMediationAds",
      "Mediation: Rewarded displayed: showcase-rewarded",
      "Analytics event ad_impression ",
      "Analytics event show_rewarded_ads ",
      "Analytics event impdau_reward_passed ",
      "Rewarded video was completed: 1 coins",
      "Mediation: Rewarded hidden: showcase-rewarded",
      "CustomMediationAds rewarded video was closed (completed: true)",
      "AdsShowcase: reward earned",
  };
  int at = 0;
  for (const std::string& want : expected) {
    const int found = Find(texts, want, at);
    ASSERT_GE(found, 0) << "missing, or out of order: " << want;
    at = found + 1;
  }

  // The same events, with their parameters, wait in the analytics event store.
  app::RunOptions o;
  o.contentDir = testing_support::ContentDir();
  o.dataDir = dir_ + "/data";
  o.analyticsLog = true;
  testing::internal::CaptureStdout();
  EXPECT_EQ(app::Run(o), 0);
  const std::string stored = testing::internal::GetCapturedStdout();
  size_t pos = 0;
  for (const char* want :
       {"event show_interstitial_ads {\"has_ads\":\"Yes\"", "event impdau_inter_passed",
        "event ad_impression {\"ad_platform\":\"LocalMediation\",\"ad_source\":"
        "\"LocalNetwork\",\"ad_unit_name\":\"showcase-interstitial\"",
        "event ad_impression {\"ad_platform\":\"LocalMediation\",\"ad_source\":"
        "\"LocalNetwork\",\"ad_unit_name\":\"showcase-rewarded\"",
        "event show_rewarded_ads", "event impdau_reward_passed"}) {
    const size_t found = stored.find(want, pos);
    ASSERT_NE(found, std::string::npos) << "missing, or out of order in the store: " << want
                                        << "\n" << stored;
    pos = found + 1;
  }
}

TEST_F(AdsShowcaseTest, TheCloseButtonEndsTheRewardedVideoEarlyAndNothingIsPaid) {
  // The interstitial closes by itself at about 6.2 s; the rewarded video starts at about
  // 7.2 s and runs 15 s; the script presses its close button at 10 s.
  const std::vector<std::string> texts =
      Run({"ads.fill=1"}, 700,
          R"([{"t": 10, "type": "click", "path": "AdOverlay/Panel/CloseButton"}])");
  const int shown = Find(texts, "Mediation: Rewarded displayed: showcase-rewarded", 0);
  ASSERT_GE(shown, 0);
  EXPECT_GT(Find(texts, "AdsShowcase: reward not earned", shown), shown);
  EXPECT_EQ(Find(texts, "Rewarded video was completed: 1 coins", 0), -1);
}

// The same seed and input give the same trace, byte for byte, though the analytics
// dependency check and the remote configuration finish on other threads whenever they do.
TEST_F(AdsShowcaseTest, TwoRuns_GiveByteIdenticalTraces) {
  std::vector<std::string> traces;
  for (const char* name : {"/first", "/second"}) {
    std::ifstream in(RunInto(dir_ + name, {"ads.fill=1"}, 900));
    traces.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_NE(traces[0].find("Analytics dependency status: Available"), std::string::npos);
  EXPECT_EQ(traces[0], traces[1]);  // a failure shows the lines that differ
}

TEST_F(AdsShowcaseTest, NoFill_NothingShowsAndTheLoadsBackOff) {
  const std::vector<std::string> texts = Run({"ads.fill=0"}, 600);
  EXPECT_EQ(Find(texts, "AdsShowcase: asking for an interstitial", 0), -1);
  int loads = 0;
  for (const std::string& t : texts) loads += t == "CustomMediationAds Load Interstitial";
  // 10 s: attempts at 0.2, 2.7, 7.2 s.
  EXPECT_EQ(loads, 3);
}

}  // namespace
