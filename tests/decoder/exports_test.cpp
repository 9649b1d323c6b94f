// The decoder library as the viewer sees it: loaded with dlopen, called through its eight
// plain C entry points.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>
#include <thread>

#include "decoder/orvix_web.h"
#include "decoder_fixture.h"

namespace {

using standin::Picture;
using standin::Rect;

struct Library {
  void* handle = nullptr;
  orvix_web_prepare_fn prepare = nullptr;
  orvix_web_decode_fn decode = nullptr;
  orvix_web_bytes_fn metadata = nullptr;
  orvix_web_length_fn metadata_len = nullptr;
  orvix_web_bytes_fn pixels = nullptr;
  orvix_web_bytes_fn pcm = nullptr;
  orvix_web_length_fn pcm_len = nullptr;
  orvix_web_reset_fn reset = nullptr;

  Library() {
    handle = dlopen(ORVIX_WEB_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return;
    bind(prepare, "prepare");
    bind(decode, "decode");
    bind(metadata, "metadata");
    bind(metadata_len, "metadata_len");
    bind(pixels, "pixels");
    bind(pcm, "pcm");
    bind(pcm_len, "pcm_len");
    bind(reset, "reset");
  }
  template <typename F>
  void bind(F& f, const char* name) {
    f = reinterpret_cast<F>(dlsym(handle, name));
  }

  // Copies a reply in and decodes it; returns the metadata text.
  std::string send(const std::string& reply, std::uint32_t* result = nullptr) {
    std::uint8_t* buf = prepare(reply.size());
    if (!buf) return "<null>";
    std::memcpy(buf, reply.data(), reply.size());
    const std::uint32_t r = decode();
    if (result) *result = r;
    return std::string(reinterpret_cast<const char*>(metadata()), metadata_len());
  }
};

Library& lib() {
  static Library l;
  return l;
}

class Exports : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(lib().handle, nullptr) << dlerror();
    ASSERT_NE(lib().reset, nullptr);
    lib().reset();
  }
};

TEST_F(Exports, OnlyTheEightEntriesAreExported) {
  EXPECT_EQ(dlsym(lib().handle, "_ZN7decoder4codeENS_5ErrorE"), nullptr);
  EXPECT_NE(lib().pcm_len, nullptr);
}

TEST_F(Exports, PrepareLimits) {
  EXPECT_EQ(lib().prepare(0), nullptr);
  EXPECT_EQ(lib().prepare(41943041), nullptr);
  EXPECT_NE(lib().prepare(41943040), nullptr);
  std::uint8_t* small = lib().prepare(4);
  std::memcpy(small, "abcd", 4);
  std::uint8_t* grown = lib().prepare(6);  // within capacity: same buffer, bytes kept
  EXPECT_EQ(grown, small);
  EXPECT_EQ(0, std::memcmp(grown, "abcd\0\0", 6));
  lib().reset();
  EXPECT_EQ(lib().metadata_len(), 0u);
  EXPECT_EQ(lib().pcm_len(), 0u);
  EXPECT_NE(lib().metadata(), nullptr);
  EXPECT_NE(lib().pixels(), nullptr);
}

TEST_F(Exports, FramesMetadataAndRefusals) {
  standin::FrameEncoder enc;
  enc.set_controls(nlohmann::json::parse(R"([{"role":"button","id":"ok","name":"OK"}])"));
  standin::Built full = enc.full(Picture::screen(24, 16, 1));
  full.message["desktop"] = true;
  full.message["control"] = true;
  full.message["instant"] = true;
  full.message["inputLane"] = std::string(64, 'b');
  std::uint32_t result = 0;
  const std::string meta = lib().send(fixture::line(full.message), &result);
  ASSERT_EQ(result, 1u) << meta;
  enc.accept(full);
  EXPECT_EQ(
      meta,
      R"({"audio":false,"clipText":null,"clipboard":false,"control":true,)"
      R"("controls":[{"id":"ok","name":"OK","role":"button"}],"copied":null,)"
      R"("copyOut":false,"cursor":null,"desktop":true,"displayModes":null,"height":16,)"
      R"("ime":false,"inputLane":")" +
          std::string(64, 'b') +
          R"(","inputOk":null,"instant":true,"kind":"full","seq":1,"soundModes":false,)"
          R"("width":24,"window":{"rect":[0,0,24,16],"title":"Synthetic window","xid":4242}})");
  const std::vector<std::uint8_t> rgba = enc.picture().rgba();
  EXPECT_EQ(0, std::memcmp(lib().pixels(), rgba.data(), rgba.size()));

  // A frame without a token shows null; silence gives "audio" true with no samples.
  standin::Built same = enc.same();
  same.message["desktop"] = true;
  same.message["audio"] = "";
  EXPECT_NE(lib().send(fixture::line(same.message), &result).find(R"("audio":true)"),
            std::string::npos);
  EXPECT_EQ(result, 1u);
  EXPECT_EQ(lib().pcm_len(), 0u);
  enc.accept(same);

  const std::int16_t samples[] = {1, -1, 300};
  standin::Built sound = enc.same();
  sound.message["desktop"] = true;
  sound.message["audio"] = standin::FrameEncoder::audio_text(std::span(samples));
  const std::string m2 = lib().send(fixture::line(sound.message), &result);
  EXPECT_NE(m2.find(R"("inputLane":null)"), std::string::npos);
  ASSERT_EQ(lib().pcm_len(), 6u);
  EXPECT_EQ(0, std::memcmp(lib().pcm(), samples, 6));
  enc.accept(sound);

  // Refusals: the bare code, no samples, the picture still there.
  EXPECT_EQ(lib().send("{\"ok\":true,\"t\":\"\xc3\"}", &result), "invalid_utf8");
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(lib().send("\xff not JSON either"), "invalid_utf8");  // before the JSON check
  EXPECT_EQ(lib().send("{\"ok\":false,\"t\":\"\xed\xa0\x80\"}"), "invalid_utf8");  // a surrogate
  standin::Built stale = enc.same();
  stale.message["video"]["base"] = 0;
  EXPECT_EQ(lib().send(fixture::line(stale.message)), "resync_required");
  EXPECT_EQ(lib().metadata_len(), 15u);
  EXPECT_EQ(lib().pcm_len(), 0u);
  EXPECT_EQ(0, std::memcmp(lib().pixels(), rgba.data(), rgba.size()));

  lib().reset();
  EXPECT_EQ(lib().send(fixture::line(enc.same().message)), "resync_required");
}

TEST_F(Exports, ThreadsKeepTheirOwnPictures) {
  auto run = [](std::uint32_t seed, std::uint32_t w, std::uint32_t h, std::string* failure) {
    standin::FrameEncoder enc;
    if (lib().send(fixture::line(enc.full(Picture::screen(w, h, seed)).message)).find("\"kind\"") ==
        std::string::npos) {
      *failure = "full refused";
      return;
    }
    enc.accept(enc.full(Picture::screen(w, h, seed)));
    for (std::uint32_t i = 0; i < 30; ++i) {
      Picture next = enc.picture();
      const Rect r{i % (w - 4), i % (h - 4), 4, 4};
      next.scribble(r, seed * 100 + i);
      standin::Built b = enc.patch_lz4(next, std::span(&r, 1));
      const std::string meta = lib().send(fixture::line(b.message));
      if (meta.front() != '{') {
        *failure = meta;
        return;
      }
      enc.accept(b);
      const auto rgba = enc.picture().rgba();
      if (std::memcmp(lib().pixels(), rgba.data(), rgba.size()) != 0) {
        *failure = "pixels differ";
        return;
      }
    }
  };
  std::string fa, fb;
  std::thread a(run, 1, 64, 48, &fa);
  std::thread b(run, 2, 40, 30, &fb);
  a.join();
  b.join();
  EXPECT_EQ(fa, "");
  EXPECT_EQ(fb, "");
}

}  // namespace
