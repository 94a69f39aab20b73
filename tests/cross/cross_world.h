#pragma once
// The whole game against a promotion server: the scene the game builds, the desktop's HTTPS
// client and picture codec, a data folder of its own, and a way to let the home screen's check
// and every download it starts run to their end.
// libjpeg's header needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "game/game_fixture.h"
#include "game/records/pref_keys.h"
#include "game/services/cross_app.h"
#include "host/curl/curl_web_client.h"
#include "host/files/folder_files.h"
#include "host/picture/lib_picture_codec.h"
#include "https_server.h"

namespace cross_test {

struct App {
    std::string value, id, image;
};

inline std::string Catalogue(const std::string& version, const std::vector<App>& apps) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<cross>\n  <version value=\"" +
                      version + "\"/>\n";
    for (const App& a : apps)
        xml += "  <appinfor value=\"" + a.value + "\"><id value=\"" + a.id + "\"/><image value=\"" +
               a.image + "\"/></appinfor>\n";
    return xml + "</cross>\n";
}

inline eng::Image Pixels(int w, int h) {
    eng::Image img{w, h, {}};
    img.rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    for (std::size_t i = 0; i < img.rgba.size(); ++i)
        img.rgba[i] = static_cast<std::uint8_t>(i * 37 % 251);
    return img;
}

inline std::string Png(int w, int h) {
    std::string error;
    const auto bytes = eng::LibPictureCodec().encode_png(Pixels(w, h), error);
    return {bytes.begin(), bytes.end()};
}

// Flat grey, or with a seed, noise: a JPEG of noise is small, and re-encoded as PNG it is large.
inline std::string Jpeg(int w, int h, unsigned noise_seed = 0) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3, 128);
    std::mt19937 noise(noise_seed);
    while (c.next_scanline < c.image_height) {
        if (noise_seed != 0)
            for (unsigned char& b : row)
                b = static_cast<unsigned char>(noise());
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string bytes(reinterpret_cast<char*>(out), size);
    std::free(out);
    return bytes;
}

// `n` apps to promote, "<prefix>0" to "<prefix><n-1>", each a picture of its own name.
inline std::vector<App> Apps(const std::string& prefix, int n) {
    std::vector<App> apps;
    for (int i = 0; i < n; ++i)
        apps.push_back(
            {"true", "com.tessaroo." + prefix + std::to_string(i), prefix + std::to_string(i)});
    return apps;
}

// Where the server keeps a picture, as the game asks for it.
inline std::string PicturePath(const std::string& name) {
    return "cross/" + name + "/" + name + "_cross.png";
}

struct WorldSetup {
    bool server = true;
    std::string cached_catalogue{};
    std::vector<std::string> installed{};     // application ids the device has
    std::vector<std::string> lookup_fails{};  // ids the device cannot answer for
    std::chrono::milliseconds total_timeout{30'000};
    std::string server_base{};  // another server than the world's own
    bool intro = false;         // the splash the window runs before the home screen
};

class CrossWorld {
  public:
    CrossWorld() { fs::create_directories(data()); }

    fs::path data() const { return dir_.path() / "data"; }
    fs::path outside() const { return dir_.path(); }  // holds the data folder and nothing else
    HttpsServer server;

    // Builds the game; its check runs when the home screen comes up.
    void Launch(const WorldSetup& setup = {}) {
        setup_ = setup;
        game.reset();
        web_ = nullptr;
        tess::test::GameSceneSetup scene;
        scene.scene.intro = setup.intro;
        const std::string base = setup.server_base.empty() ? server.base() : setup.server_base;
        scene.scene.cross_server = setup.server ? base : "";
        scene.before_build = [&](eng::Engine& engine) {
            tess::seams().files.install(std::make_unique<eng::FolderDataFiles>(data()));
            tess::seams().pictures.install(std::make_unique<eng::LibPictureCodec>());
            if (setup.server) {
                auto client = std::make_unique<eng::CurlWebClient>(
                    engine.main_thread(), eng::CurlSettings{.ca_file = server.ca_file()});
                web_ = client.get();
                tess::seams().web.install(std::move(client));
            }
            if (!setup.cached_catalogue.empty())
                tess::seams().prefs().set_string(tess::PrefKeys::CrossData, setup.cached_catalogue);
            auto& device = dynamic_cast<eng::RecordingDeviceActions&>(tess::seams().device());
            for (const std::string& id : setup.installed)
                device.apps[id] = eng::AppLookup::installed;
            for (const std::string& id : setup.lookup_fails)
                device.apps[id] = eng::AppLookup::failed;
        };
        game = std::make_unique<tess::test::GameScene>(scene);
        tess::CrossApp::instance->totalTimeout = setup.total_timeout;
        game->StepSeconds(0.2);  // the home screen, and with it the check
        Settle();
    }

    // Until no download runs and no routine of the check waits.
    void Settle() {
        auto busy = [] {
            return tess::CrossApp::instance && tess::CrossApp::instance->Downloading();
        };
        for (int round = 0; round < 1000; ++round) {
            const bool idle = !web_ || web_->wait_idle(std::chrono::seconds(60));
            game->Step();
            if (idle && !game->engine.main_thread().has_pending() && !busy()) return;
        }
    }

    // The next launch: the game built afresh over the same data folder, with the catalogue the
    // last one stored.
    void Relaunch() {
        WorldSetup next = setup_;
        next.cached_catalogue = stored();
        Launch(next);
    }

    std::string stored() { return game->prefs().get_string(tess::PrefKeys::CrossData); }
    bool popup_up() const {
        const tess::CrossApp* c = tess::CrossApp::instance;
        return c && c->Pop && c->Pop->active_self();
    }
    std::string offered() const {
        if (!popup_up()) return "(none)";
        return tess::CrossApp::instance->Pop->get<tess::CrossPop>()->URLCross;
    }
    // The files the game put in its data folder, by name.
    std::vector<std::string> cached() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(data()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Everything under the world's folder that is not in the data folder.
    std::vector<std::string> strays() const {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(outside()))
            if (e.path() != data() && e.path().parent_path() != data())
                out.push_back(e.path().string());
        return out;
    }
    void CachePicture(const std::string& name, const std::string& bytes) {
        WriteFile(data() / (name + "_cross.png"), bytes);
    }

    std::unique_ptr<tess::test::GameScene> game;

  private:
    eng::LogCapture quiet_;  // a capture the test makes after the world still hears the lines
    TempDir dir_;
    WorldSetup setup_;
    eng::CurlWebClient* web_ = nullptr;
};

}  // namespace cross_test
