/*
 * Runs the cross-promotion client against a local test server and checks what ends up in its
 * advert data, in the cache folder and in the log. The client tests share one order: settings and
 * routes are put in place, StartClient begins the fetch, frames run until it is done, and only
 * then are CrossAdvData, the files and the log read. The parser, the file name rule, the feed
 * address builder and the image decoder are also called directly, since their error texts are
 * easier to pin down there. The last tests cover the client's lifetime: an empty setting, a second
 * client and destruction during a request.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/scene/scene_manager.h"
#include "game/crosspromo/cross_adv.h"
#include "game/crosspromo/cross_adv_media.h"
#include "game/crosspromo/cross_adv_records.h"
#include "tests/support/crosspromo_fixture.h"

namespace cross_adv_feed_test {
namespace {

using crosspromo_testing::Advert;
using crosspromo_testing::CrossPromoWorld;
using testing_support::HttpReply;
using testing_support::PngBytes;

// Binary mode keeps the bytes as stored, which matters because callers compare sizes and raw
// pixels. A file that cannot be opened gives an empty string, so a missing file shows up as a
// failed comparison.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// rfind with position 0 matches only at the start, so the folder name further along a path does
// not count. The paths are relative to the data folder. An empty list passes, so a test that
// expects a stored file must check for it separately.
bool AllInsideTheCache(const std::vector<std::string>& files) {
  for (const std::string& f : files)
    if (f.rfind("MireloCrossAdv/Image/", 0) != 0 && f.rfind("MireloCrossAdv/Video/", 0) != 0 &&
        f != "log.txt")
      return false;
  return true;
}

class CrossAdvFeedTest : public ::testing::Test {
 protected:
  // gtest builds the fixture anew for each test, so the routes and the captured log of one test do
  // not reach the next.
  CrossPromoWorld w;
};

TEST_F(CrossAdvFeedTest, Fetch_AsksTheServiceWithAnEscapedQueryAndStoresEveryMedium) {
  // The fields of an advert stand in this order: title, image addresses, video addresses, store
  // link, impression address. Empty strings and lists leave a part out.
  w.ServeFeed({{"Alpha",
                {w.server.Url("/img/alpha_1.png"), w.server.Url("/img/alpha_2.jpg")},
                {w.server.Url("/vid/alpha.mp4")},
                "market://details?id=alpha",
                ""}});
  w.ServeImage("/img/alpha_1.png", PngBytes(8, 4, 255, 0, 0));
  w.ServeImage("/img/alpha_2.jpg", testing_support::JpegBytes(16, 16, 0, 0, 255));
  // Images are decoded before they are stored, but a video is written byte for byte, so plain text
  // will do as its body here.
  w.server.Route("/vid/alpha.mp4", HttpReply{200, "not really a video, stored as it came"});
  // The space, the & and the = would break the query if sent raw: an unescaped & ends the bundle
  // value early and starts a parameter named x. They must arrive as %20, %26 and %3D. The id is
  // set before StartClient because the request is built from it.
  engine::Settings::Current().Set("game.store_id", "com.parasite stealth&x=1");
  w.StartClient();
  ASSERT_TRUE(w.UntilFetched());

  // The first request has to be the feed, because the media addresses are known only from its
  // answer.
  const auto requests = w.server.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].path,
            "/api/v1/adv-cross?bundle=com.parasite%20stealth%26x%3D1&platform=android");
  EXPECT_TRUE(w.log.Contains(engine::LogLevel::Info,
                             "[Mirelo] Cross Ads Fetching url: " + w.server.Url(requests[0].path)));

  ASSERT_TRUE(CrossAdv::CrossAdvData().has_value());
  ASSERT_EQ(CrossAdv::CrossAdvData()->size(), 1u);
  const CrossAdvRespondData& ad = (*CrossAdv::CrossAdvData())[0];
  EXPECT_EQ(ad.title, "Alpha");
  EXPECT_EQ(ad.button_text, "Play Alpha");
  ASSERT_EQ(ad.Textures.size(), 2u);
  ASSERT_EQ(ad.Sprites.size(), 2u);
  EXPECT_EQ(ad.Textures[0]->width(), 8);
  EXPECT_EQ(ad.Textures[1]->width(), 16);
  // Stored under exactly the URL's last segment, holding the decoded pixels.
  const std::string imageDir = w.rt.dataDir() + "/MireloCrossAdv/Image/";
  ASSERT_EQ(ad.PathImageLocal.size(), 2u);
  // Comparing as paths rather than as strings ignores differences in how separators are written.
  EXPECT_EQ(std::filesystem::path(ad.PathImageLocal[0]),
            std::filesystem::path(imageDir + "alpha_1.png"));
  // The file holds raw pixels, not the PNG: 8 x 4 pixels of 4 bytes make 128 bytes, and the first
  // pixel is opaque red, ff 00 00 ff. The explicit length 4 is needed because the literal contains
  // zero bytes, where a plain C string would end.
  EXPECT_EQ(ReadFile(ad.PathImageLocal[0]).size(), 8u * 4u * 4u);
  EXPECT_EQ(ReadFile(ad.PathImageLocal[0]).substr(0, 4), std::string("\xff\0\0\xff", 4));
  ASSERT_EQ(ad.PathVideoLocal.size(), 1u);
  EXPECT_EQ(ReadFile(ad.PathVideoLocal[0]), "not really a video, stored as it came");
  EXPECT_EQ(ad.UrlVideoValid, std::vector<std::string>{w.server.Url("/vid/alpha.mp4")});
  EXPECT_TRUE(AllInsideTheCache(w.FilesWritten()));
}

TEST_F(CrossAdvFeedTest, Records_TurnBackIntoTheirJson) {
  // The input has a key the checks never look for, "extra", and leaves out advert fields such as
  // the button text; neither may stop the parse. The text written by ToString is then parsed
  // again, so writer and reader have to agree on the key names.
  CrossAdvRespondModel m;
  std::string error;
  ASSERT_TRUE(ParseCrossAdvResponse(
      R"({"status":7,"extra":1,"data":[{"id":3,"title":"T","creative_image":["u"]}],"info":{"bundle":"b","platform":"p"}})",
      m, error))
      << error;
  EXPECT_EQ(m.status, 7);
  ASSERT_EQ(m.data.size(), 1u);
  EXPECT_EQ(m.data[0].id, 3);
  EXPECT_EQ(m.info.bundle, "b");
  // Only fragments are looked for, so the order of the keys and the presence of further fields
  // stay free.
  const std::string text = m.data[0].ToString();
  EXPECT_NE(text.find("\"title\":\"T\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"creative_image\":[\"u\"]"), std::string::npos) << text;
  EXPECT_NE(m.info.ToString().find("\"platform\":\"p\""), std::string::npos);
  CrossAdvRespondModel again;
  ASSERT_TRUE(ParseCrossAdvResponse(m.ToString(), again, error)) << error;
  EXPECT_EQ(again.data[0].title, "T");
}

TEST_F(CrossAdvFeedTest, BadFeeds_GiveNoAdvertsAndNeverCrash) {
  struct Case {
    const char* what;
    std::string body;
  };
  // The first body nests 100000 arrays, enough to exhaust the stack of a parser that recurses
  // without a bound. The second puts the nesting where a title string belongs, so the depth is met
  // inside a record and not at the top.
  const Case cases[] = {
      {"nested far too deep", std::string(100000, '[') + std::string(100000, ']')},
      {"deep inside an advert",
       R"({"data":[{"title":)" + std::string(50, '[') + std::string(50, ']') + "}]}"},
      {"not JSON", "<html>oops</html>"},
      {"not an object", "[1,2,3]"},
      {"cut off", R"({"data":[{"title":"A")"},
      {"data of the wrong kind", R"({"data":"lots"})"},
  };
  for (const Case& c : cases) {
    CrossAdvRespondModel m;
    std::string error;
    // The parser may refuse a body or accept it with nothing in it; both are fine as long as no
    // advert comes out. A refusal must also fill in the error, because the client logs that text.
    const bool parsed = ParseCrossAdvResponse(c.body, m, error);
    EXPECT_TRUE(m.data.empty()) << c.what;
    if (!parsed) {
      EXPECT_FALSE(error.empty()) << c.what;
    }
  }
  // Through the client: the fetch ends without adverts and presenters hear of it.
  w.server.Route(CrossPromoWorld::kFeedPath, HttpReply{200, cases[0].body});
  w.StartClient();
  ASSERT_TRUE(w.UntilFetched());
  EXPECT_FALSE(CrossAdv::CrossAdvData().has_value());
  EXPECT_TRUE(w.log.ContainsSubstring("[Mirelo] Cross Ads cross-promotion feed: line 1"));
}

TEST_F(CrossAdvFeedTest, HostileFileNames_AreSkippedWithAnErrorAndNothingLeavesTheCache) {
  // The last address alone has a usable name. Each of the others breaks a rule on the name: a
  // separator hidden behind %2F, no name at all, a leading dot, or too many bytes.
  std::vector<std::string> urls = {
      w.server.Url("/m/..%2Fx"),
      w.server.Url("/m/a%2Fb"),
      w.server.Url("/m/"),
      w.server.Url("/m/.hidden"),
      w.server.Url("/m/" + std::string(300, 'n')),
      w.server.Url("/m/ok.png"),
  };
  for (const std::string& u : urls) {
    // Url("") is the server's own prefix, so cutting its length off leaves the path to register.
    // Each address gets a good PNG, so the only thing that speaks against it is its name.
    const std::string path = u.substr(w.server.Url("").size());
    w.ServeImage(path.substr(0, path.find('?')), PngBytes(2, 2, 0, 255, 0));
  }
  w.ServeFeed({{"A", urls, {}, "", ""}});
  w.StartClient();
  ASSERT_TRUE(w.UntilFetched());
  const CrossAdvRespondData& ad = (*CrossAdv::CrossAdvData())[0];
  ASSERT_EQ(ad.PathImageLocal.size(), 1u);
  EXPECT_EQ(std::filesystem::path(ad.PathImageLocal[0]).filename(), "ok.png");
  const std::vector<std::string> files = w.FilesWritten();
  EXPECT_TRUE(AllInsideTheCache(files));
  // FilesWritten can also list log.txt, so only entries under the cache folder are counted; the
  // one expected is ok.png.
  EXPECT_EQ(std::count_if(files.begin(), files.end(),
                          [](const std::string& f) { return f.rfind("MireloCrossAdv/", 0) == 0; }),
            1);
  // These are the places the decoded names would have reached. "..%2Fx" joined to the Image folder
  // becomes MireloCrossAdv/x, and "a%2Fb" would need a folder Image/a.
  EXPECT_FALSE(std::filesystem::exists(w.rt.dataDir() + "/MireloCrossAdv/x"));
  EXPECT_FALSE(std::filesystem::exists(w.rt.dataDir() + "/MireloCrossAdv/Image/a"));
  EXPECT_TRUE(w.log.ContainsSubstring("holds a path separator"));
  EXPECT_TRUE(w.log.ContainsSubstring("ends in no file name"));
  EXPECT_TRUE(w.log.ContainsSubstring("'.hidden' starts with '.'"));
  EXPECT_TRUE(w.log.ContainsSubstring("longer than 120 bytes"));
}

// The name is the last segment of the address without query and fragment, percent-decoded before
// it is judged; that is why %2e%2e is refused just like "..". Other unusual characters are
// replaced: my%20ad%21.jpg decodes to "my ad!.jpg" and becomes my_ad_.jpg. Separators, a zero
// byte, a leading dot, an empty name and too great a length are refused instead of repaired.
TEST(SafeMediaFileNameTest, ReducesToOneSafeSegmentOrRefuses) {
  struct Case {
    std::string url;
    const char* expected;  // nullptr: refused
  };
  // The table keeps a pointer into this string, so it must outlive the cases. It is built from the
  // constant while the addresses spell out 120 and 121, the last accepted and the first refused
  // length; a change to the limit means changing those two as well.
  const std::string longest(crosspromo::kMaxFileNameBytes, 'n');
  const Case cases[] = {
      {"https://cdn.example/a/banner.png", "banner.png"},
      {"https://cdn.example/a/banner.png?v=2#top", "banner.png"},
      {"https://cdn.example/a/my%20ad%21.jpg", "my_ad_.jpg"},
      {"https://cdn.example/a/..%2Fx", nullptr},
      {"https://cdn.example/a/a%2Fb", nullptr},
      {"https://cdn.example/a/a%5Cb", nullptr},
      {"https://cdn.example/a/", nullptr},
      {"https://cdn.example/a/.hidden", nullptr},
      {"https://cdn.example/a/..", nullptr},
      {"https://cdn.example/a/%2e%2e", nullptr},
      {"https://cdn.example/a/x%00y", nullptr},
      {"https://cdn.example/a/" + std::string(300, 'n'), nullptr},
      {"https://cdn.example/a/" + std::string(120, 'n'), longest.c_str()},
      {"https://cdn.example/a/" + std::string(121, 'n'), nullptr},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto name = crosspromo::SafeMediaFileName(c.url, error);
    if (c.expected) {
      ASSERT_TRUE(name.has_value()) << c.url << ": " << error;
      EXPECT_EQ(*name, c.expected);
    } else {
      EXPECT_FALSE(name.has_value()) << c.url << " gave " << name.value_or("");
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST(CrossAdvFeedUrlTest, IsBuiltFromTheSettingWithEscaping) {
  std::string error;
  // A trailing slash on the setting must not double the one before "api", and a path already in
  // the setting, such as /base, is kept in front of it.
  EXPECT_EQ(crosspromo::BuildFeedUrl("https://promo.example/", "a b", "android", error),
            "https://promo.example/api/v1/adv-cross?bundle=a%20b&platform=android");
  EXPECT_EQ(crosspromo::BuildFeedUrl("http://127.0.0.1:9/base", "x", "ios", error),
            "http://127.0.0.1:9/base/api/v1/adv-cross?bundle=x&platform=ios");
  // An empty setting and schemes other than http and https are refused. So is an address that
  // already has a query, because the feed path appended to it would land inside that query.
  for (const char* bad : {"", "ftp://promo.example", "file:///etc", "https://h/?q=1"}) {
    EXPECT_FALSE(crosspromo::BuildFeedUrl(bad, "x", "android", error).has_value()) << bad;
    EXPECT_FALSE(error.empty());
  }
}

TEST_F(CrossAdvFeedTest, Images_DecodeOnlyWhenTheirHeaderSaysPngOrJpegWithinTheLimit) {
  std::string png = PngBytes(4, 4, 1, 2, 3);
  std::string hugePng = png;  // the header claims 5000 x 5000
  // In a PNG the width starts at byte 16 and the height at byte 20, both big-endian. 5000 is
  // 0x1388, so the loop writes 00 00 13 88 to each. The header's checksum is left as it was, yet
  // the expected error is about the size, so the size has to be judged before the full decode.
  for (int i = 0; i < 4; ++i) {
    hugePng[16 + i] = char((5000 >> (24 - 8 * i)) & 0xff);
    hugePng[20 + i] = char((5000 >> (24 - 8 * i)) & 0xff);
  }
  struct Case {
    const char* path;
    std::string bytes;
    const char* error;
  };
  // The kind is decided by the leading bytes and not by the extension, so GIF and BMP data named
  // .png are refused. broken.png keeps the 8-byte signature and has junk for a header. cut.png has
  // its header whole and half its bytes missing, so it gets past the header check and fails only
  // in the decoder.
  const Case cases[] = {
      {"/i/gif.png", "GIF89a\x01\x00\x01\x00\x80\x00\x00", "neither PNG nor JPEG"},
      {"/i/bmp.png", "BM" + std::string(64, '\0'), "neither PNG nor JPEG"},
      {"/i/huge.png", hugePng, "more than the game takes"},
      {"/i/broken.png", png.substr(0, 8) + std::string(40, 'z'), "header is broken"},
      {"/i/broken.jpg", std::string("\xff\xd8\xff\xe0", 4) + std::string(40, 'z'), "JPEG"},
      {"/i/cut.png", png.substr(0, png.size() / 2), "does not decode"},
  };
  std::vector<std::string> urls;
  // Each case is tried twice: directly on the decoder for its exact message, and served to the
  // client for the checks after the loop.
  for (const Case& c : cases) {
    w.ServeImage(c.path, c.bytes);
    urls.push_back(w.server.Url(c.path));
    std::string error;
    EXPECT_FALSE(crosspromo::DecodeAdvertImage(c.bytes, error)) << c.path;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.path << ": " << error;
  }
  w.ServeFeed({{"A", urls, {}, "", ""}});
  w.StartClient();
  ASSERT_TRUE(w.UntilFetched());
  const CrossAdvRespondData& ad = (*CrossAdv::CrossAdvData())[0];
  EXPECT_TRUE(ad.Textures.empty());
  EXPECT_TRUE(ad.PathImageLocal.empty());
  EXPECT_TRUE(w.FilesWritten().size() <= 1u) << "nothing but the log";
  // One error per refused image and no others: the advert itself stays in the list without
  // pictures.
  EXPECT_EQ(w.log.Count(engine::LogLevel::Error), std::size(cases));
}

TEST_F(CrossAdvFeedTest, EndlessBodyAndRedirectToAFile_FailThatMediumOnly) {
  HttpReply endless;
  // This reply never ends by itself, so the client has to stop reading at its own size limit.
  endless.endless = true;
  w.server.Route("/v/endless.mp4", endless);
  HttpReply toFile;
  toFile.status = 302;
  toFile.location = "file:///etc/passwd";
  w.server.Route("/i/redirect.png", toFile);
  w.ServeImage("/i/good.png", PngBytes(2, 2, 9, 9, 9));
  w.ServeFeed({{"A",
                {w.server.Url("/i/redirect.png"), w.server.Url("/i/good.png")},
                {w.server.Url("/v/endless.mp4")},
                "",
                ""}});
  w.StartClient();
  ASSERT_TRUE(w.UntilFetched());
  const CrossAdvRespondData& ad = (*CrossAdv::CrossAdvData())[0];
  // The good image stands after the redirected one in the list, so this also shows that a failed
  // medium does not stop the advert's remaining downloads.
  EXPECT_EQ(ad.Textures.size(), 1u);
  EXPECT_TRUE(ad.PathVideoLocal.empty());
  EXPECT_TRUE(w.log.ContainsSubstring("Error while Receiving: the answer is larger than"));
  EXPECT_TRUE(w.log.ContainsSubstring("Error while Receiving: Protocol \"file\" not supported"));
  EXPECT_EQ(w.log.Count(engine::LogLevel::Error), 2u);
  EXPECT_TRUE(AllInsideTheCache(w.FilesWritten()));
}

TEST(CrossAdvStalledTest, AStalledServer_TimesOutWithoutHoldingTheFrames) {
  // Windowed, frames never wait for web answers: they keep coming while the server stalls.
  CrossPromoWorld w(/*headless=*/false);
  // The server holds its answer for 20 s, longer than this timeout and longer than the 10 s bound
  // of the loop, so only the client's timeout can end the fetch in time.
  engine::Settings::Current().Set("crosspromo.timeoutSeconds", "0.5");
  HttpReply stall;
  stall.delayMs = 20000;
  w.server.Route(CrossPromoWorld::kFeedPath, stall);
  w.StartClient();
  int framesWhileWaiting = 0;
  const auto start = std::chrono::steady_clock::now();
  // The wall-clock bound turns a client that never gives up into a failed assertion instead of a
  // hanging test.
  while (!CrossAdv::fetchDone() &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
    w.rt.Frame(engine::kTicksPerHeadlessFrame);
    ++framesWhileWaiting;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(CrossAdv::fetchDone());
  // With a 2 ms sleep per frame, half a second allows at most about 250 frames. Asking for more
  // than 20 leaves room for a slow machine, while a frame that waited for the request would leave
  // only a handful.
  EXPECT_GT(framesWhileWaiting, 20) << "frames went on while the request waited";
  EXPECT_FALSE(CrossAdv::CrossAdvData().has_value());
  EXPECT_TRUE(w.log.ContainsSubstring("[Mirelo] Cross Ads feed failed: timed out"));
}

TEST_F(CrossAdvFeedTest, EmptySetting_SendsNothing) {
  w.StartClient("");
  w.rt.RunFrames(3);
  // The fetch counts as done although nothing was sent, so code that waits for it does not wait
  // forever.
  EXPECT_TRUE(CrossAdv::fetchDone());
  EXPECT_TRUE(w.server.Requests().empty());
  EXPECT_TRUE(
      w.log.Contains(engine::LogLevel::Info, "[Mirelo] Cross Ads off: crosspromo.feed is empty"));
}

TEST_F(CrossAdvFeedTest, ASecondClient_DestroysItself) {
  w.StartClient("");
  w.rt.RunFrames(1);
  CrossAdv* first = CrossAdv::Instance();
  // Runs the start-up step a second time. The frames after it let the destruction take effect, and
  // the extra client must neither replace Instance nor clear it on its way out.
  CrossAdvStartup::Startup();
  w.rt.RunFrames(2);
  EXPECT_EQ(CrossAdv::Instance(), first);
  EXPECT_EQ(engine::FindObjectsOfType<CrossAdv>().size(), 1u);
  EXPECT_EQ(first->gameObject().name(), "MireloAdv");
}

}  // namespace
}  // namespace cross_adv_feed_test

namespace cross_adv_feed_test {
namespace {

TEST(CrossAdvLifetimeTest, DestroyedWhileFetching_CancelsAndDropsItsListeners) {
  crosspromo_testing::CrossPromoWorld w(/*headless=*/false);
  HttpReply stall;
  // The delay far outlasts the few frames run here, so the request is still open when the client
  // is destroyed.
  stall.delayMs = 3000;
  w.server.Route(CrossPromoWorld::kFeedPath, stall);
  w.StartClient();
  // The event is reached through a static function and can outlive the client object, so a
  // listener left behind would still be called by a later client.
  CrossAdv::OnShowAdsFailed().Subscribe([](ICrossAdPresenter*) {});
  for (int i = 0; i < 5; ++i) w.rt.Frame(engine::kTicksPerHeadlessFrame);
  ASSERT_NE(CrossAdv::Instance(), nullptr);
  EXPECT_EQ(engine::net::WebClient::Current().InFlight(), 1u);
  engine::Destroy(&CrossAdv::Instance()->gameObject());
  for (int i = 0; i < 5; ++i) w.rt.Frame(engine::kTicksPerHeadlessFrame);
  EXPECT_EQ(CrossAdv::Instance(), nullptr);
  EXPECT_EQ(CrossAdv::OnShowAdsFailed().Count(), 0u);
  EXPECT_EQ(engine::net::WebClient::Current().InFlight(), 0u) << "the feed request was cancelled";
  // A cancelled fetch is not a finished one, so the flag must stay false.
  EXPECT_FALSE(CrossAdv::fetchDone());
}

}  // namespace
}  // namespace cross_adv_feed_test
