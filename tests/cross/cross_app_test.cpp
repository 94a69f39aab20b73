// Cross-promotion end to end: the game's home-screen check against a real HTTPS server, the
// catalogue and pictures it caches, the popup it offers, and the catalogues it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "cross_world.h"
#include "engine/log.h"

namespace {

using cross_test::App;
using cross_test::Catalogue;
using cross_test::CrossWorld;
using cross_test::Jpeg;
using cross_test::PicturePath;
using cross_test::Png;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A file that does not decode gives an empty Image instead of ending the test, so the caller's
// width or height check is what fails. The format check is an EXPECT for the same reason: it
// reports the file and goes on.
eng::Image Decoded(const fs::path& file) {
    const std::string bytes = cross_test::ReadFile(file);
    std::string error;
    // The view only points into bytes, so bytes has to stay alive until decode has returned.
    std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                       bytes.size());
    EXPECT_EQ(eng::sniff_picture(view), eng::PictureFormat::png) << file << ": always a PNG";
    return eng::LibPictureCodec().decode(view, {}, error).value_or(eng::Image{});
}

TEST(CrossApp, FirstRunCachesWhatThePopupCanShowAndTheNextCheckOffersTheFirstAppToPromote) {
    CrossWorld w;
    const std::string xml = Catalogue("2", {{"true", "com.tessaroo.one", "one"},
                                            {"True", "com.tessaroo.two", "two"},
                                            {"true", "com.tessaroo.three", "three"},
                                            {"true", "com.tessaroo.four", "four"},
                                            {"true", "com.tessaroo.five", "five"}});
    w.server.Serve("cross/cross.xml", xml);
    // Pictures are served for all five apps, so one missing from the cache was left out by choice
    // and not because the server lacked it. PNG and JPEG are mixed because both must end up as PNG
    // files.
    w.server.Serve(PicturePath("one"), Png(40, 30));
    w.server.Serve(PicturePath("two"), Jpeg(30, 40));
    w.server.Serve(PicturePath("three"), Png(20, 20));
    w.server.Serve(PicturePath("four"), Jpeg(64, 48));
    w.server.Serve(PicturePath("five"), Png(20, 20));
    w.Launch({.installed = {"com.tessaroo.one"}, .lookup_fails = {"com.tessaroo.three"}});

    EXPECT_FALSE(w.popup_up()) << "the first run has nothing cached to show";
    EXPECT_EQ(w.stored(), xml);
    // One is installed, two is "True", not "true", and asking after three failed, which counts
    // as installed: the popup can show only four and five, and only their pictures are fetched.
    EXPECT_EQ(w.cached(), (Strings{"five_cross.png", "four_cross.png"}));
    // The two lists differ in order: requests stand as they were made, the catalogue first and
    // then pictures in catalogue order (four, five), while the cached names above come out
    // alphabetically (five, four).
    EXPECT_EQ(w.server.Requests(),
              (Strings{"cross/cross.xml", PicturePath("four"), PicturePath("five")}));
    // Four was served as a 64 by 48 JPEG, so reading it back as a PNG of that size shows it was
    // re-encoded without being resized.
    const eng::Image four = Decoded(w.data() / "four_cross.png");
    EXPECT_EQ(four.width, 64);
    EXPECT_EQ(four.height, 48);

    // Four is the first to promote, and five waits for another check.
    w.Relaunch();
    EXPECT_EQ(w.offered(), "com.tessaroo.four");
    EXPECT_EQ(w.stored(), xml) << "the same version again changes nothing";
}

// The window's launch: the home screen is set up under the intro and again as the intro ends,
// seconds after the first check's downloads landed. One check a launch: the server is asked once
// for each file, and what it sent waits for the next launch.
TEST(CrossApp, OneCheckALaunchSoAFirstRunBehindTheIntroShowsNoPopup) {
    CrossWorld w;
    const std::string xml = Catalogue("1", {{"true", "com.tessaroo.quillmere", "quill"}});
    w.server.Serve("cross/cross.xml", xml);
    w.server.Serve(PicturePath("quill"), Png(30, 40));
    for (int launch = 1; launch <= 2; ++launch) {
        SCOPED_TRACE("launch " + std::to_string(launch));
        if (launch == 1)
            w.Launch({.intro = true});
        else
            w.Relaunch();
        ASSERT_TRUE(w.game->engine.scene().find("Intro")) << "the check ran under the intro";
        // Five seconds of game time run the intro out, which sets the home screen up a second
        // time. If that started another check in launch 1, it would find the picture already on
        // disk and offer the app.
        w.game->StepSeconds(5);
        w.Settle();
        ASSERT_FALSE(w.game->engine.scene().find("Intro")) << "the intro is over";
        EXPECT_EQ(w.cached(), Strings{"quill_cross.png"});
        // In launch 1 the picture is cached by now and still nothing is offered; launch 2 starts
        // with it on disk and can show it.
        EXPECT_EQ(w.offered(), launch == 1 ? "(none)" : "com.tessaroo.quillmere");
    }
    // The second launch asks for the catalogue only: its version is unchanged and its one picture
    // is already cached.
    EXPECT_EQ(w.server.Requests(),
              (Strings{"cross/cross.xml", PicturePath("quill"), "cross/cross.xml"}))
        << "the catalogue and its picture, then the catalogue again at the next launch";
}

TEST(CrossApp, OfTwoAppsToPromoteTheFirstWithACachedPictureIsShownAndTheOtherFetchedForLater) {
    CrossWorld w;
    const std::string xml = Catalogue(
        "1", {{"true", "com.tessaroo.alpha", "alpha"}, {"true", "com.tessaroo.beta", "beta"}});
    // Beta's picture must be on disk before Launch, since the popup is chosen from what is cached
    // when the check runs. Alpha comes first in the catalogue but has no picture yet, so it is
    // passed over.
    w.CachePicture("beta", Png(12, 12));
    w.server.Serve("cross/cross.xml", xml);
    w.server.Serve(PicturePath("alpha"), Png(16, 8));
    // The stored and served catalogues are the same, so nothing is replaced here; the fetch of
    // alpha's picture comes from the gap in the cache alone.
    w.Launch({.cached_catalogue = xml});

    EXPECT_EQ(w.offered(), "com.tessaroo.beta");
    EXPECT_EQ(w.cached(), (Strings{"alpha_cross.png", "beta_cross.png"}))
        << "the check fetched the picture it lacked";
    w.Relaunch();
    // Both pictures are cached now, so catalogue order decides and alpha goes ahead of beta.
    EXPECT_EQ(w.offered(), "com.tessaroo.alpha");
}

TEST(CrossApp, OnlyAHigherVersionReplacesTheCache) {
    const std::string cached = Catalogue("3", {{"true", "com.tessaroo.old", "old"}});
    // Against the cached version 3 these are one lower, one equal and one higher. Only 4 may
    // replace it: an equal version with different contents leaves the cache as it was.
    for (const char* version : {"2", "3", "4"}) {
        // Each version gets a world of its own, so a catalogue or picture stored in one round
        // cannot decide the next.
        CrossWorld w;
        const std::string fresh = Catalogue(version, {{"true", "com.tessaroo.fresh", "fresh"}});
        w.server.Serve("cross/cross.xml", fresh);
        w.server.Serve(PicturePath("fresh"), Png(8, 8));
        w.server.Serve(PicturePath("old"), Png(8, 8));
        w.Launch({.cached_catalogue = cached});
        const bool newer = std::string(version) == "4";
        EXPECT_EQ(w.stored(), newer ? fresh : cached) << "server version " << version;
        EXPECT_EQ(fs::exists(w.data() / "fresh_cross.png"), newer) << "server version " << version;
        // The cached app's missing picture is fetched whatever the server's version, and kept
        // only while the stored catalogue offers it.
        EXPECT_EQ(fs::exists(w.data() / "old_cross.png"), !newer) << "server version " << version;
    }
}

// A version at the top of the range would leave no higher one to replace it.
TEST(CrossApp, AVersionPastTheBoundIsRefusedAndCanBlockNoLaterCatalogue) {
    const std::string three = Catalogue("3", {{"true", "com.tessaroo.three", "three"}});
    const std::string four = Catalogue("4", {{"true", "com.tessaroo.four", "four"}});
    // This is the largest value a signed 32-bit integer holds, so it would parse as a number; it
    // is the bound of 1000000 that refuses it. The catalogue below is one past that bound.
    const std::string top = Catalogue("2147483647", {{"true", "com.tessaroo.top", "top"}});
    const std::string past = Catalogue("1000001", {{"true", "com.tessaroo.past", "past"}});
    // Each row gives the catalogue on disk before launch, the one the server sends, the one that
    // must be on disk afterwards, and the start of the warning that tells which of the two was
    // refused.
    const struct {
        const char* what;
        std::string cached, served, stored;
        const char* said;
    } cases[] = {
        {"the server's top version", three, top, three, "the server's catalogue is ignored"},
        {"just past the bound", three, past, three, "the server's catalogue is ignored"},
        {"a top version stored before", top, four, four, "the stored catalogue does not read"},
    };
    for (const auto& c : cases) {
        CrossWorld w;
        eng::LogCapture log;
        w.server.Serve("cross/cross.xml", c.served);
        // Pictures for all four names are available, so the missing top and past files below
        // follow from the refusal and not from a failed download.
        for (const char* name : {"three", "four", "top", "past"})
            w.server.Serve(PicturePath(name), Png(8, 8));
        w.Launch({.cached_catalogue = c.cached});
        // In the third row version 4 takes the place of 2147483647. A plain comparison of versions
        // would have kept the larger number, so the stored one must be refused before the two are
        // compared.
        EXPECT_EQ(w.stored(), c.stored) << c.what;
        EXPECT_TRUE(log.has_warning(c.said)) << c.what;
        EXPECT_TRUE(log.has_warning("is outside 0 to 1000000")) << c.what;
        EXPECT_FALSE(fs::exists(w.data() / "top_cross.png")) << c.what;
        EXPECT_FALSE(fs::exists(w.data() / "past_cross.png")) << c.what;
    }
}

// A stored catalogue over the download limit was not put there by the game: it is not parsed.
TEST(CrossApp, AStoredCatalogueOverTheLimitIsNotReadAndTheServersReplacesIt) {
    // Version 9 would beat the server's version 1 if this catalogue were read, so the replacement
    // below shows that its version did not count.
    std::string planted = Catalogue("9", {{"true", "com.tessaroo.planted", "planted"}});
    // The dashes alone fill the whole limit, so the markup around them takes the file over it.
    // They go in before the root element, which leaves the catalogue itself unchanged.
    planted.insert(planted.find("<cross>"),
                   "<!--" + std::string(tess::CrossApp::kCatalogueMaxBytes, '-') + "x-->");
    const std::string fresh = Catalogue("1", {{"true", "com.tessaroo.fresh", "fresh"}});
    CrossWorld w;
    eng::LogCapture log;
    // With this picture in place the planted app would have all it needs to be offered, so the
    // missing popup comes down to the catalogue not being read.
    w.CachePicture("planted", Png(8, 8));
    w.server.Serve("cross/cross.xml", fresh);
    w.server.Serve(PicturePath("fresh"), Png(8, 8));
    w.Launch({.cached_catalogue = planted});
    EXPECT_TRUE(log.has_warning("over the 65536 a catalogue may have")) << log.lines().size();
    EXPECT_FALSE(w.popup_up()) << "nothing of it is offered";
    EXPECT_EQ(w.stored(), fresh);
    EXPECT_EQ(w.cached(), Strings{"fresh_cross.png"}) << "the picture it named goes with it";
}

TEST(CrossApp, AStoredCatalogueThatDoesNotReadIsKeptUntilASoundOneReplacesIt) {
    // The text breaks off inside an open appinfor, yet its version 7 can be picked out by eye and
    // is higher than the server's 1. It must not be used to hold back the sound catalogue.
    const std::string damaged = "<cross><version value=\"7\"/><appinfor value=\"true\">";
    const std::string fresh = Catalogue("1", {{"true", "com.tessaroo.fresh", "fresh"}});
    // The first round has no server and must leave the damaged file as it is; the second has one
    // and must replace it.
    for (bool server : {false, true}) {
        CrossWorld w;
        eng::LogCapture log;
        w.server.Serve("cross/cross.xml", fresh);
        w.server.Serve(PicturePath("fresh"), Png(8, 8));
        w.Launch({.server = server, .cached_catalogue = damaged});
        EXPECT_TRUE(log.has_warning("the stored catalogue does not read")) << server;
        EXPECT_FALSE(w.popup_up()) << server;
        EXPECT_EQ(w.stored(), server ? fresh : damaged)
            << "replaced only by a catalogue that reads, whatever its version";
        EXPECT_EQ(w.cached(), server ? Strings{"fresh_cross.png"} : Strings{}) << server;
    }
}

TEST(CrossApp, ThePopupsGoButtonOpensTheStorePageAndItsCloseButtonAndTheBackKeyJustClose) {
    const std::string xml = Catalogue("1", {{"true", "com.tessaroo.quillmere", "quill"}});
    for (const char* press : {"btn_cross_get", "btn_close_cross", "back key"}) {
        CrossWorld w;
        // The picture and the catalogue are both on disk before launch, so the popup comes up with
        // no server at all.
        w.CachePicture("quill", Png(30, 40));
        w.Launch({.server = false, .cached_catalogue = xml});
        ASSERT_EQ(w.offered(), "com.tessaroo.quillmere");
        const tess::CrossApp* cross = tess::CrossApp::instance;
        const eng::Node* picture = cross->Pop->find_descendant("ImgCross");
        ASSERT_TRUE(picture && picture->image);
        const eng::Image* shown = w.game->engine.sprites().pixels(picture->image->sprite);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->width, 30);
        // The literal is a float so the division gives 0.75; with two integers it would give 0.
        // Only the ratio is compared, because the popup may draw the picture at another size.
        EXPECT_FLOAT_EQ(picture->size.x / picture->size.y, 30.0f / 40) << "its shape kept";

        w.game->StepSeconds(1);  // grown in
        eng::Input& input = w.game->engine.input();
        // The first two names are nodes in the popup. No node is expected under "back key", so the
        // lookup gives null and the key is sent instead. A renamed button would also end up there,
        // and its round would then test the back key.
        if (const eng::Node* button = cross->Pop->find_descendant(press)) {
            // The position is read after the popup has grown in; taken earlier, it could be that
            // of a button still changing size.
            const eng::Vec2 at = w.game->ScreenOf(*button);
            input.pointer_down(at);
            input.pointer_up(at);
        } else {
            input.back_key();
        }
        // Input is only queued by the calls above as far as this test relies on it: the frames
        // stepped here come before any result is looked at.
        w.game->Step(2);
        const bool go = std::string(press) == "btn_cross_get";
        EXPECT_EQ(w.game->device().urls,
                  go ? Strings{"market://details?id=com.tessaroo.quillmere"} : Strings{})
            << press;
        EXPECT_FALSE(w.popup_up()) << press;
        EXPECT_FALSE(tess::Entity::IsPlaying) << press << ": nothing underneath took the press";
    }
}

TEST(CrossApp, NoServerASilentOneAndAStalledOneChangeNothingAndShowNothing) {
    // Both listeners are declared ahead of the table, which takes their addresses, and they live
    // until the last case has run. Only the first is told to hang up; the other is left to stall.
    cross_test::SilentListener hangs_up, stalls;
    hangs_up.HangUpOnEveryone();
    const struct {
        const char* what;
        bool server;
        std::string base;
    } cases[] = {
        {"no server", false, ""},
        {"an empty catalogue", true, ""},
        {"a server that hangs up", true, hangs_up.base()},
        {"a server that never answers", true, stalls.base()},
    };
    for (const auto& c : cases) {
        CrossWorld w;
        eng::LogCapture log;
        // This empty body matters to the second case only. The last two point the game at a
        // listener by server_base, and the first has no server set.
        w.server.Serve("cross/cross.xml", "");
        const auto t0 = std::chrono::steady_clock::now();
        w.Launch({.server = c.server, .total_timeout = 400ms, .server_base = c.base});
        // The 20 seconds are far above the 400 ms timeout, so a slow machine does not fail the
        // test while a launch that waits without end does.
        EXPECT_LT(std::chrono::steady_clock::now() - t0, 20s) << c.what;
        EXPECT_EQ(w.stored(), "") << c.what;
        EXPECT_TRUE(w.cached().empty()) << c.what;
        EXPECT_FALSE(w.popup_up()) << c.what;
        EXPECT_TRUE(w.game->device().toasts.empty()) << c.what << ": no message to the player";
        // The second check is made by hand, and the count must still be 1: the message is logged
        // once and not once a check.
        if (!c.server) {
            tess::CrossApp::instance->CheckCross();  // the intro's end sets the home screen again
            EXPECT_EQ(log.count("no promotion server is set"), 1) << "said once";
        }
    }
}

TEST(CrossApp, HostileCataloguesAreIgnoredWholeAndWriteNothingAnywhere) {
    const std::string long_name(65, 'a');
    // Each entity repeats the one before it ten times: a is 10 characters, b 100, c 1000, d 10000
    // and e 100000. A few hundred bytes of text would thus grow to a 100000-character image name
    // if the entities were expanded.
    const std::string bomb =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE cross [\n <!ENTITY a \"aaaaaaaaaa\">\n"
        " <!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
        " <!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
        " <!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n"
        " <!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n]>\n"
        "<cross><version value=\"9\"/><appinfor value=\"true\"><id value=\"com.a.b\"/>"
        "<image value=\"&e;\"/></appinfor></cross>";
    // The padding is 70 * 1024 = 71680 dashes, over the 65536 a catalogue may have, while the
    // entry inside is an ordinary one.
    std::string oversized = Catalogue("1", {{"true", "com.tessaroo.big", "big"}});
    oversized.insert(oversized.find("<cross>"), "<!--" + std::string(70 * 1024, '-') + "x-->");
    const struct {
        const char* what;
        std::string xml;
    } cases[] = {
        {"a name with a slash", Catalogue("1", {{"true", "com.a.b", "x/y"}})},
        {"a name going up", Catalogue("1", {{"true", "com.a.b", "../escape"}})},
        {"an absolute name", Catalogue("1", {{"true", "com.a.b", "/tmp/tessaroo-escape"}})},
        {"a name too long", Catalogue("1", {{"true", "com.a.b", long_name}})},
        {"an empty name", Catalogue("1", {{"true", "com.a.b", ""}})},
        {"an id with a space", Catalogue("1", {{"true", "com.a b", "fine"}})},
        {"an id with address characters", Catalogue("1", {{"true", "com.a.b&x=1", "fine"}})},
        {"an id of one word", Catalogue("1", {{"true", "game", "fine"}})},
        {"no version",
         "<cross><appinfor value=\"true\"><id value=\"com.a.b\"/>"
         "<image value=\"fine\"/></appinfor></cross>"},
        {"a version that is no whole number", Catalogue("1.5", {{"true", "com.a.b", "fine"}})},
        {"a version past the bound", Catalogue("2147483647", {{"true", "com.a.b", "fine"}})},
        {"a version below zero", Catalogue("-1", {{"true", "com.a.b", "fine"}})},
        {"an appinfor without an image",
         "<cross><version value=\"1\"/><appinfor value=\"true\">"
         "<id value=\"com.a.b\"/></appinfor></cross>"},
        {"an appinfor without an id",
         "<cross><version value=\"1\"/><appinfor value=\"true\">"
         "<image value=\"fine\"/></appinfor></cross>"},
        {"not well-formed", "<cross><version value=\"1\"><appinfor></cross>"},
        {"nested entities", bomb},
        {"over the size limit", oversized},
    };
    for (const auto& c : cases) {
        CrossWorld w;
        w.server.Serve("cross/cross.xml", c.xml);
        // The rows whose image name is acceptable use "fine" or "big", and both are served. An
        // empty cache then means the catalogue was refused, not that a picture could not be found.
        w.server.Serve(PicturePath("fine"), Png(8, 8));
        w.server.Serve(PicturePath("big"), Png(8, 8));
        w.Launch();
        EXPECT_EQ(w.stored(), "") << c.what;
        EXPECT_TRUE(w.cached().empty()) << c.what;
        EXPECT_EQ(w.strays(), Strings{}) << c.what;
        EXPECT_FALSE(w.popup_up()) << c.what;
    }
    // Joining an absolute path to a directory with std::filesystem drops the directory, so the
    // "/tmp/tessaroo-escape" row would write here if its name were used as it came. A file left by
    // an earlier run would fail this too.
    EXPECT_FALSE(fs::exists("/tmp/tessaroo-escape_cross.png"));
}

// A redirect may lead elsewhere on the promotion server, never to another one: here the same
// machine by another name, with a certificate good for it.
TEST(CrossApp, ARedirectToAnotherServerIsNotFollowed) {
    CrossWorld w;
    eng::LogCapture log;
    // The last colon in the base address is the one before the port, as the one after the scheme
    // comes earlier.
    const std::string port = w.server.base().substr(w.server.base().rfind(':') + 1);
    w.server.Raw("cross/cross.xml", "HTTP/1.0 302 Found\r\nLocation: https://localhost:" + port +
                                        "/elsewhere.xml\r\nContent-Length: 0\r\n\r\n");
    // A sound catalogue waits at the redirect's target, so following it would show up both as a
    // stored file and as a second request.
    w.server.Serve("elsewhere.xml", Catalogue("1", {{"true", "com.tessaroo.quill", "quill"}}));
    w.server.Serve(PicturePath("quill"), Png(8, 8));
    w.Launch();
    EXPECT_EQ(w.stored(), "");
    EXPECT_TRUE(w.cached().empty());
    EXPECT_TRUE(
        log.contains("no catalogue: refused (a redirect to another server is not followed: "
                     "https://localhost:" +
                     port + "/elsewhere.xml)"));
    EXPECT_EQ(w.server.Requests(), Strings{"cross/cross.xml"});
}

// Pictures of noise re-encode to some megabytes each: the total cap stops them before the count
// does, and the first in the catalogue's order are the ones kept.
TEST(CrossApp, ACataloguesPicturesStayWithinTheirTotalBytes) {
    CrossWorld w;
    eng::LogCapture log;
    const std::vector<App> apps = cross_test::Apps("noise", 6);
    // Each picture gets its own third argument, i + 1, so the six are not copies of one another.
    for (unsigned i = 0; i < apps.size(); ++i)
        w.server.Serve(PicturePath(apps[i].image), Jpeg(1024, 1024, i + 1));
    w.server.Serve("cross/cross.xml", Catalogue("1", apps));
    w.Launch();
    const Strings kept = w.cached();
    std::uintmax_t total = 0;
    for (const std::string& name : kept)
        total += fs::file_size(w.data() / name);
    EXPECT_LE(total, tess::CrossApp::kPicturesMaxTotalBytes);
    // At least two kept shows that the cap does not stop at the first picture, and fewer than six
    // shows that it was reached. The second check also keeps apps[i] in range in the loop below.
    ASSERT_GE(kept.size(), 2u);
    ASSERT_LT(kept.size(), apps.size());
    // As many files as were kept are looked up from the front of the catalogue. Finding each of
    // them means the kept set is exactly that leading run, with no later picture let in after one
    // was refused.
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_TRUE(fs::exists(w.data() / (apps[i].image + "_cross.png"))) << apps[i].image;
    EXPECT_TRUE(log.has_warning("is not written: the pictures kept would be"));
}

// A PNG whose header claims a picture far over the limit, its checksum made right so only the
// size gives it away.
std::string ForgedGiant() {
    // A real 1 by 1 PNG is the starting point. After its 8-byte signature come the header chunk's
    // length at 8, its type at 12, its data from 16 to 28 and its checksum at 29.
    std::string png = Png(1, 1);
    // PNG stores numbers with the high byte first, so the shifts run 24, 16, 8, 0: 60000 is
    // written as 00 00 EA 60.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            png[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (24 - 8 * i));
    };
    put32(16, 60000);  // width
    put32(20, 60000);  // height
    // This is the CRC-32 that PNG uses, worked out bit by bit: it starts from all ones, the mask
    // applies the polynomial only when the low bit is set, and the result is inverted when
    // written. It must run after both sizes are in place, as it covers them.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 12; i < 29; ++i) {  // "IHDR" and its 13 bytes
        crc ^= static_cast<std::uint8_t>(png[i]);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    put32(29, ~crc);
    return png;
}

TEST(CrossApp, APictureThatDoesNotDecodeOrIsTooBigIsNotWritten) {
    CrossWorld w;
    std::string heavy = Png(8, 8);
    heavy += std::string(2 * 1024 * 1024, '\0');  // trailing bytes: a valid picture, too long
    // Wide and tall are each one pixel past 1024 in a single direction, and fine is exactly 1024
    // in both, so the limit is tested from either side. Fine stands last, so it is kept only if
    // the six failures before it do not stop the rest.
    const struct {
        std::string name;
        std::string bytes;
    } pictures[] = {
        {"wide", Png(1025, 2)},           {"tall", Jpeg(2, 1025)},
        {"giant", ForgedGiant()},         {"heavy", heavy},
        {"junk", std::string(5000, 'j')}, {"cut", Png(64, 64).substr(0, 200)},
        {"fine", Jpeg(1024, 1024)},
    };
    std::vector<App> apps;
    for (const auto& p : pictures) {
        apps.push_back({"true", "com.tessaroo." + p.name, p.name});
        w.server.Serve(PicturePath(p.name), p.bytes);
    }
    const std::string xml = Catalogue("1", apps);
    w.server.Serve("cross/cross.xml", xml);
    w.Launch();
    EXPECT_EQ(w.stored(), xml) << "the catalogue itself is sound";
    EXPECT_EQ(w.cached(), Strings{"fine_cross.png"});
    EXPECT_EQ(Decoded(w.data() / "fine_cross.png").width, 1024) << "the largest allowed";
}

}  // namespace
