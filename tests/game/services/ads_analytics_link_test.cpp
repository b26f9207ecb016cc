// The adverts' events reach the analytics service once it is ready, and the capping time
// follows the remote configuration; before that, the adverts log them and keep working.

#include <gtest/gtest.h>

#include "game/services/ads_services.h"
#include "game/services/remote_config_manager.h"
#include "tests/support/services_fixture.h"

namespace {

using services_testing::Journal;
using services_testing::Launch;

// Follows advert events from the ads hooks to the analytics service, with a journal recording what
// is sent. Before the services start, events go to the log alone; afterwards they are sent under
// their analytics names, and impressions carry their details as JSON. The last case checks that
// the capping time is read live from the remote configuration.
TEST(AdsAnalyticsLink, BeforeAnalyticsIsReady_AdvertEventsAreLoggedOnly) {
  Journal journal;
  Launch launch(journal);
  AdsServices::Log(AdAnalyticsEvent::ShowInterstitial);
  EXPECT_TRUE(launch.log.ContainsSubstring("Ads analytics: "));
  EXPECT_TRUE(journal.Of("event").empty());
}

TEST(AdsAnalyticsLink, OnceReady_AdvertEventsAndImpressionsReachTheService) {
  Journal journal;
  Launch launch(journal);
  launch.Start(false);
  // Starting may record entries of its own; clearing them lets the count below cover the two
  // adverts' events alone.
  journal.sent.clear();
  AdsServices::Log(AdAnalyticsEvent::ShowReward);
  AdsServices::LogImpression({"LocalMediation", "LocalNetwork", "rewarded", 0.0125, "USD"});
  std::vector<services_testing::Sent> events = journal.Of("event");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, "show_rewarded_ads");
  EXPECT_EQ(events[1].name, "ad_impression");
  EXPECT_EQ(events[1].params,
            "{\"ad_platform\":\"LocalMediation\",\"ad_source\":\"LocalNetwork\","
            "\"ad_unit_name\":\"rewarded\",\"value\":0.0125,\"currency\":\"USD\"}");
}

TEST(AdsAnalyticsLink, CappingTime_FollowsTheRemoteValue) {
  Journal journal;
  Launch launch(journal);
  EXPECT_EQ(AdsServices::CappingTime(), 30);
  // The accessor returns a reference, so this assignment changes the stored value itself.
  RemoteConfigManager::interstitialCappingTime() = 45;
  EXPECT_EQ(AdsServices::CappingTime(), 45);
}

}  // namespace
