/*
 * Runs the image and video presenters through simulated frames and checks when they ask for an
 * advert, which one they get, and what reaches the screen, the impression addresses and the store.
 * EventTimes is attached right after a presenter is made, before frames run, so that its first
 * request is recorded too. StartClient("") gives a client that is done and has no adverts; every
 * request then fails at once, and the failure times show the request rhythm. Where a test calls
 * ShowImage itself it first disables the presenter, because the turn is counted in the client and
 * a request from the presenter's own timers would shift it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/time.h"
#include "game/crosspromo/cross_adv.h"
#include "game/crosspromo/cross_adv_presenters.h"
#include "sdk/store/store.h"
#include "tests/support/crosspromo_fixture.h"
#include "tests/support/test_video.h"

namespace cross_adv_presenter_test {
namespace {

using crosspromo_testing::Advert;
using crosspromo_testing::CrossPromoWorld;
using crosspromo_testing::EventTimes;
using testing_support::HttpReply;
using testing_support::PngBytes;

// One simulated frame. Times are compared within two of these, about 33 ms, since a timer can only
// fire on a frame.
constexpr float kFrame = 1.0f / 60.0f;

// Failure times of a presenter with no adverts: the first frame, then the retry sequence.
void ExpectRequestsAt(const std::vector<float>& got, const std::vector<float>& want) {
  // Must come first: got[0] below does not exist when no request was recorded. Times are then
  // taken relative to the first failure, so it does not matter how long the runtime ran before the
  // presenter was made.
  ASSERT_EQ(got.size(), want.size());
  const float start = got[0];
  for (size_t i = 0; i < want.size(); ++i)
    EXPECT_NEAR(got[i] - start, want[i], 2 * kFrame) << "request " << i;
}

class PresenterTest : public ::testing::Test {
 protected:
  // Two adverts: A with two images, B with one.
  void ServeAB() {
    w.ServeImage("/i/a1.png", PngBytes(2, 2, 255, 0, 0));
    w.ServeImage("/i/a2.png", PngBytes(2, 2, 254, 0, 0));
    w.ServeImage("/i/b1.png", PngBytes(2, 2, 0, 0, 255));
    // Each advert has its own impression address, so RequestCount tells whose fill was recorded.
    w.server.Route("/imp/a", HttpReply{200, "ok"});
    w.server.Route("/imp/b", HttpReply{200, "ok"});
    w.ServeFeed(
        {{"A",
          {w.server.Url("/i/a1.png"), w.server.Url("/i/a2.png")},
          {},
          "market://details?id=a",
          w.server.Url("/imp/a")},
         {"B", {w.server.Url("/i/b1.png")}, {}, "market://details?id=b", w.server.Url("/imp/b")}});
  }
  CrossPromoWorld w;
};

TEST_F(PresenterTest, Offline_TheFetchFailsAtOnceAndScreenPresentersStayHidden) {
  w.StartClient("http://127.0.0.1:1");  // nothing listens there
  CrossAdvImageUI* image = w.MakeImageUI();
  CrossAdvVideoUI* video = w.MakeVideoUI();
  EventTimes imageEvents, videoEvents;
  imageEvents.Watch(image);
  videoEvents.Watch(video);
  ASSERT_TRUE(w.UntilFetched());
  EXPECT_FALSE(CrossAdv::CrossAdvData().has_value());
  // Four seconds cover the first request and the one at 3 s, hence at least two failures from each
  // presenter.
  w.RunSeconds(4);
  EXPECT_GE(imageEvents.failed.size(), 2u);
  EXPECT_GE(videoEvents.failed.size(), 2u);
  EXPECT_TRUE(imageEvents.success.empty());
  // Transparency alone is not enough: a group with alpha 0 that still blocked raycasts would catch
  // clicks meant for what lies beneath it.
  for (auto* group : {image->can_show.get(), video->can_show.get()}) {
    EXPECT_EQ(group->alpha, 0.0f);
    EXPECT_FALSE(group->blocksRaycasts);
    EXPECT_FALSE(group->interactable);
  }
  EXPECT_TRUE(w.log.ContainsSubstring("[Mirelo] Cross Ads feed failed: "));
}

TEST_F(PresenterTest, Retries_At3_6_12_21SecondsAfterTheFirstFrame) {
  w.StartClient("");
  ASSERT_TRUE(w.UntilFetched());
  CrossAdvImageMesh* mesh = w.MakeImageMesh();
  CrossAdvVideoUI* video = w.MakeVideoUI();
  CrossAdvVideoMesh* videoMesh = w.MakeVideoMesh();
  EventTimes meshEvents, videoEvents, videoMeshEvents;
  meshEvents.Watch(mesh);
  videoEvents.Watch(video);
  videoMeshEvents.Watch(videoMesh);
  // The gaps between requests are 3, 3, 6, 9 and then 12 s, which puts them at 0, 3, 6, 12, 21 and
  // 33 s. A run of 25 s therefore sees five of them.
  w.RunSeconds(25);
  // Each has no rotation of its own without a video: only the retry sequence asks.
  ExpectRequestsAt(meshEvents.failed, {0, 3, 6, 12, 21});
  ExpectRequestsAt(videoEvents.failed, {0, 3, 6, 12, 21});
  ExpectRequestsAt(videoMeshEvents.failed, {0, 3, 6, 12, 21});
  // The first frame's request is not a retry, so five failures make four retries.
  EXPECT_EQ(mesh->retryCount(), 4);
  w.RunSeconds(10);
  EXPECT_EQ(meshEvents.failed.size(), 6u) << "the next one at 33 s";
}

TEST_F(PresenterTest, ScreenImage_AlsoAsksEveryThreeSecondsOfItsOwn) {
  w.StartClient("");
  ASSERT_TRUE(w.UntilFetched());
  CrossAdvImageUI* image = w.MakeImageUI();
  EventTimes events;
  events.Watch(image);
  // The run stops before the rotation at 15 s and the retry at 21 s. At 3, 6 and 12 s both timers
  // are due, and each raises its own failure, so those moments count twice.
  w.RunSeconds(13);
  // First frame; rotation at 3, 6, 9, 12; retries at 3, 6, 12.
  EXPECT_EQ(events.failed.size(), 1u + 4u + 3u);
}

TEST_F(PresenterTest, Rotation_ShowsAThenBThenAThenB) {
  ServeAB();
  w.StartClient();
  ASSERT_TRUE(w.UntilFetched());
  CrossAdvImageUI* p = w.MakeImageUI();
  // Disabled before any frame runs, so the presenter makes no request of its own and the four
  // calls below are the first four turns.
  p->SetEnabled(false);  // asked only by the test
  const auto& ads = *CrossAdv::CrossAdvData();
  std::vector<std::string> names;
  for (int i = 0; i < 4; ++i) {
    // The advert follows from how many image requests came before: turns 0 and 2 give A, turns 1
    // and 3 give B.
    CrossAdv::Instance()->ShowImage(p);
    names.push_back(p->txt_Name->text);
    EXPECT_EQ(p->txt_Button->text, "Play " + names.back());
    // The image within an advert is picked at random, so any of that advert's sprites is accepted.
    const auto& sprites = ads[names.back() == "A" ? 0 : 1].Sprites;
    EXPECT_NE(std::find(sprites.begin(), sprites.end(), p->img_Target->sprite), sprites.end());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "A", "B"}));
  EXPECT_EQ(CrossAdv::Instance()->showImageCount, 4);
  // Images and videos have separate counts, so showing one kind does not move the other's turn.
  EXPECT_EQ(CrossAdv::Instance()->showVideoCount, 0);
  EXPECT_TRUE(p->ShowSuccess);
  EXPECT_EQ(p->can_show->alpha, 1.0f);
  // Each screen fill records an impression; the click opens the store link.
  w.rt.RunFrames(3);
  EXPECT_EQ(w.server.RequestCount("/imp/a"), 2u);
  EXPECT_EQ(w.server.RequestCount("/imp/b"), 2u);
  p->btn_AdClick->onClick.Invoke();
  // The button opens the link of the advert on show. The last of the four fills was B, so one
  // click gives exactly B's link.
  EXPECT_EQ(sdk::Store::Current().openedUrls(), std::vector<std::string>{"market://details?id=b"});
}

TEST_F(PresenterTest, BothAdvertsRandomImages_ComeFromTheRightAdvert) {
  ServeAB();
  w.StartClient();
  ASSERT_TRUE(w.UntilFetched());
  CrossAdvImageMesh* mesh = w.MakeImageMesh();
  mesh->SetEnabled(false);
  const auto& a = (*CrossAdv::CrossAdvData())[0];
  bool sawFirst = false, sawSecond = false;
  // Forty calls give A twenty turns. If both images are equally likely, the chance of seeing only
  // one of them is 2 in 2^20, about two in a million, so the check after the loop does not fail by
  // luck in practice.
  for (int i = 0; i < 40; ++i) {
    CrossAdv::Instance()->ShowImage(mesh);
    if (i % 2 == 1) continue;  // B's turn
    const auto tex = mesh->mat->texture->texture;
    sawFirst |= tex == a.Textures[0];
    sawSecond |= tex == a.Textures[1];
    EXPECT_TRUE(tex == a.Textures[0] || tex == a.Textures[1]);
  }
  EXPECT_TRUE(sawFirst && sawSecond) << "a random image of the advert each time";
  w.rt.RunFrames(2);
  EXPECT_EQ(w.server.RequestCount("/imp/a"), 0u) << "the mesh image records no impression";
}

// An advert without a usable image stays in the list and keeps its turn. The three calls fall on
// A, B and A, and A's turns leave the presenter as it was. Neither event is raised for them,
// unlike a client with no adverts at all, where each request raises the failure event.
TEST_F(PresenterTest, AnAdvertWhoseOnlyImageFailed_ShowsNothingAndRaisesNothing) {
  w.server.Route("/i/gone.png", HttpReply{404, "no"});
  w.ServeImage("/i/b1.png", PngBytes(2, 2, 0, 0, 255));
  w.ServeFeed({{"A", {w.server.Url("/i/gone.png")}, {}, "", ""},
               {"B", {w.server.Url("/i/b1.png")}, {}, "", ""}});
  w.StartClient();
  ASSERT_TRUE(w.UntilFetched());
  CrossAdvImageUI* p = w.MakeImageUI();
  p->SetEnabled(false);
  EventTimes events;
  events.Watch(p);
  CrossAdv::Instance()->ShowImage(p);  // A: nothing
  EXPECT_TRUE(events.failed.empty());
  EXPECT_TRUE(events.success.empty());
  EXPECT_EQ(p->txt_Name->text, "");
  CrossAdv::Instance()->ShowImage(p);  // B
  EXPECT_EQ(events.success.size(), 1u);
  EXPECT_EQ(p->txt_Name->text, "B");
  CrossAdv::Instance()->ShowImage(p);  // A again: nothing, B stays
  EXPECT_EQ(events.success.size(), 1u);
  EXPECT_TRUE(events.failed.empty());
  EXPECT_EQ(p->txt_Name->text, "B");
  EXPECT_TRUE(w.log.ContainsSubstring("Error while Receiving: HTTP status 404"));
}

TEST_F(PresenterTest, ScreenImage_RotatesEveryThreeSecondsAfterItsFirstSuccess) {
  ServeAB();
  w.StartClient();
  // Made before the fetch is over, so its first request comes too early and is answered once the
  // adverts are there.
  CrossAdvImageUI* p = w.MakeImageUI();
  EventTimes events;
  events.Watch(p);
  ASSERT_TRUE(w.UntilFetched());
  w.rt.RunFrames(2);
  ASSERT_EQ(events.success.size(), 1u) << "the first frame's request, served once fetched";
  // This baseline already holds the first fill's impression, which is why one is taken off the
  // successes below. Both sides of that comparison are whole numbers, so its tolerance of 0.5
  // demands equality.
  const size_t impressions = w.server.RequestCount("/imp/a") + w.server.RequestCount("/imp/b");
  w.RunSeconds(30);
  // The 3 s rhythm counts from the presenter's first frame, not from the first success.
  EXPECT_NEAR(double(events.success.size() - 1), 10.0, 1.0) << "about ten further images";
  // The last fill's impression may still be under way; two more frames let it reach the server
  // before the count.
  w.rt.RunFrames(2);
  EXPECT_NEAR(
      double(w.server.RequestCount("/imp/a") + w.server.RequestCount("/imp/b") - impressions),
      double(events.success.size() - 1), 0.5)
      << "one impression per fill";
  EXPECT_EQ(p->retryCount(), 0) << "the retry sequence ended at the first success";
}

TEST_F(PresenterTest, TimeScaleZero_RetryAndRotationStandStill) {
  w.StartClient("");
  ASSERT_TRUE(w.UntilFetched());
  CrossAdvImageUI* image = w.MakeImageUI();
  CrossAdvImageMesh* mesh = w.MakeImageMesh();
  EventTimes imageEvents, meshEvents;
  imageEvents.Watch(image);
  meshEvents.Watch(mesh);
  // One second uses up a third of the 3 s rotation count, which leaves the 2 s that curcool must
  // still show after the pause.
  w.RunSeconds(1);
  ASSERT_EQ(imageEvents.failed.size(), 1u);
  engine::Time::SetTimeScale(0);
  // Frames go on running here, only scaled time stands still. A timer that used unscaled time
  // would ask about ten times in this span.
  w.RunSeconds(30);
  EXPECT_EQ(imageEvents.failed.size(), 1u);
  EXPECT_EQ(meshEvents.failed.size(), 1u);
  EXPECT_NEAR(image->curcool, 2.0f, 1e-4f) << "the rotation count stood still";
  engine::Time::SetTimeScale(1);
  // 1 s before the pause and 2.1 s after it make 3.1 s of scaled time, just past the first retry
  // at 3 s and well before the next at 6 s.
  w.RunSeconds(2.1f);
  EXPECT_EQ(meshEvents.failed.size(), 2u) << "the 3 s retry, 2 s after the pause";
}

TEST_F(PresenterTest, Video_PlaysToItsEndThenTheNextAdvertsVideo) {
  const std::string dir = testing_support::MakeTempDir("promo-video");
  testing_support::TestVideo clip;  // 1 s
  std::string error, bytes;
  ASSERT_TRUE(testing_support::WriteTestVideo(dir + "/clip.mp4", clip, error)) << error;
  {
    // The inner block closes the file as soon as its bytes are in memory; from here on the server
    // sends the copy.
    std::ifstream in(dir + "/clip.mp4", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Both adverts get the same clip, so the file name in the player's address is what tells them
  // apart.
  HttpReply video{200, bytes, "video/mp4"};
  w.server.Route("/v/a.mp4", video);
  w.server.Route("/v/b.mp4", video);
  w.server.Route("/imp/a", HttpReply{200, "ok"});
  w.server.Route("/imp/b", HttpReply{200, "ok"});
  w.ServeFeed(
      {{"A", {}, {w.server.Url("/v/a.mp4")}, "market://details?id=a", w.server.Url("/imp/a")},
       {"B", {}, {w.server.Url("/v/b.mp4")}, "market://details?id=b", w.server.Url("/imp/b")}});
  w.StartClient();
  CrossAdvVideoUI* p = w.MakeVideoUI();
  EventTimes events;
  events.Watch(p);
  ASSERT_TRUE(w.UntilFetched());
  w.rt.RunFrames(3);
  ASSERT_EQ(events.success.size(), 1u);
  EXPECT_EQ(p->can_show->alpha, 1.0f);
  ASSERT_TRUE(p->player->isPlaying());
  EXPECT_EQ(std::filesystem::path(p->player->url).filename(), "a.mp4");
  // The picture is on the presenter's image.
  auto* image = p->GetComponent<engine::Image>();
  ASSERT_TRUE(image->sprite);
  EXPECT_EQ(image->sprite->texture, p->player->texture());
  // The clip lasts 1 s, so this passes its end once. The end itself asks for the next video, and B
  // is on before the first retry at 3 s could play a part.
  w.RunSeconds(1.1f);
  EXPECT_EQ(events.success.size(), 2u) << "the end of A's video asked for the next";
  EXPECT_EQ(std::filesystem::path(p->player->url).filename(), "b.mp4");
  EXPECT_EQ(CrossAdv::Instance()->showVideoCount, 2);
  // About 0.6 s into B's clip, so it must still be playing and the click below belongs to B.
  w.RunSeconds(0.5f);
  EXPECT_TRUE(p->player->isPlaying());
  p->btn_AdClick->onClick.Invoke();
  EXPECT_EQ(sdk::Store::Current().openedUrls(), std::vector<std::string>{"market://details?id=b"});
}

TEST_F(PresenterTest, ClickLinksOtherThanStoreOrWeb_AreNotOpened) {
  w.ServeImage("/i/a1.png", PngBytes(2, 2, 255, 0, 0));
  w.ServeFeed({{"A", {w.server.Url("/i/a1.png")}, {}, "file:///etc/passwd", ""}});
  w.StartClient();
  ASSERT_TRUE(w.UntilFetched());
  CrossAdvImageUI* p = w.MakeImageUI();
  p->SetEnabled(false);
  CrossAdv::Instance()->ShowImage(p);
  // Stands for the player's tap. A link of this kind must leave the store's list empty and be
  // named in the log instead of failing silently.
  p->btn_AdClick->onClick.Invoke();
  EXPECT_TRUE(sdk::Store::Current().openedUrls().empty());
  EXPECT_TRUE(w.log.ContainsSubstring("not a store or web link, not opened"));
}

}  // namespace
}  // namespace cross_adv_presenter_test

namespace cross_adv_presenter_test {
namespace {

TEST(PresenterWithoutClientTest, SaysSoOnceAndKeepsQuiet) {
  // A scene run without the start-up hook (tools, most tests) has no CrossAdv.
  crosspromo_testing::CrossPromoWorld w;
  // StartClient is not called here, so there is no client for either presenter to find.
  w.MakeImageUI();
  w.MakeVideoMesh();
  // Long enough for the first request and the retries at 3, 6 and 12 s. The single warning is for
  // both presenters together, so neither the retries nor the second presenter may repeat it.
  w.RunSeconds(13);
  EXPECT_EQ(w.log.Count(engine::LogLevel::Warning), 1u);
  EXPECT_TRUE(w.log.Contains(engine::LogLevel::Warning, "CrossAdv == null"));
  EXPECT_EQ(w.log.Count(engine::LogLevel::Error), 0u);
}

}  // namespace
}  // namespace cross_adv_presenter_test
