// Writes frame cases for the WebAssembly decoder's test, with the verdicts of the native
// decoder library: a sequence of steps, each a reply line to decode or a reset, in the
// order one connection would meet them, and after each decode the result, the metadata
// text, and SHA-256 digests of the picture and the samples as liborvix_web.so gives them.
// The test feeds the same lines to orvix_web.wasm and must get the same answers.
//
// Output (stdout), per step: 'R' for a reset; or 'D', u32 length, the line, then u8 result,
// u32 metadata length, the metadata, u32 picture bytes, 32 picture digest bytes, u32
// sample bytes, 32 sample digest bytes. Numbers are little-endian.
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "base64/base64.h"
#include "decoder/orvix_web.h"
#include "digest/digest.h"
#include "json/writer.h"
#include "png/png_writer.h"
#include "standin/frame_encoder.h"

namespace {

using standin::Built;
using standin::DigestKind;
using standin::FrameEncoder;
using standin::Picture;
using standin::Rect;

std::string out;
std::size_t picture_bytes = 0;  // of the picture the decoder holds

void put32(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

void put_bytes(const void* data, std::size_t n) { out.append(static_cast<const char*>(data), n); }

void reset_step() {
  reset();
  picture_bytes = 0;
  out += 'R';
}

// Decodes one line natively and records it with the verdict; returns the result.
std::uint32_t step(const std::string& line) {
  out += 'D';
  put32(static_cast<std::uint32_t>(line.size()));
  put_bytes(line.data(), line.size());
  std::uint8_t* buffer = prepare(line.size());
  const std::uint32_t result =
      buffer == nullptr ? 2 : (std::memcpy(buffer, line.data(), line.size()), decode());
  out += static_cast<char>(result);
  const std::size_t meta = buffer == nullptr ? 0 : metadata_len();
  put32(static_cast<std::uint32_t>(meta));
  put_bytes(metadata(), meta);
  // The picture's size comes from the metadata of the last accepted frame.
  if (result == 1) {
    const std::string text(reinterpret_cast<const char*>(metadata()), meta);
    const auto number = [&](const char* key) {
      const std::size_t at = text.find(key);
      return std::stoull(text.substr(at + std::strlen(key)));
    };
    picture_bytes = number("\"width\":") * number("\"height\":") * 4;
  }
  put32(static_cast<std::uint32_t>(picture_bytes));
  const digest::Digest p = digest::sha256(std::span(pixels(), picture_bytes));
  put_bytes(p.data(), p.size());
  const std::size_t samples = pcm_len();
  put32(static_cast<std::uint32_t>(samples));
  const digest::Digest s = digest::sha256(std::span(pcm(), samples));
  put_bytes(s.data(), s.size());
  return result;
}

std::uint32_t send(FrameEncoder& enc, Built built) {
  const std::uint32_t r = step(json::write(built.message));
  if (r == 1) enc.accept(std::move(built));
  return r;
}

// A full frame whose one block is an interlaced PNG of the picture.
Built interlaced_full(const FrameEncoder& enc, const Picture& picture) {
  Built built = enc.full(picture);
  std::vector<std::uint8_t> file;
  png::encode(picture.rgb, picture.width, picture.height, png::Channels::rgb, file, {6, true});
  built.message["video"]["blocks"][0][2] = base64::encode(file);
  return built;
}

}  // namespace

int main() {
  const std::vector<Rect> small = {{2, 3, 9, 5}, {30, 0, 10, 40}};
  for (const DigestKind kind : {DigestKind::blake3, DigestKind::sha256}) {
    FrameEncoder enc;
    enc.set_controls(nlohmann::json::parse(
        R"([{"role":"button","id":"ok","name":"OK","rect":[1,2,3.5,4e2]},{"id":"b","name":"Ü \"x\""}])"));
    Built full = enc.full(Picture::screen(64, 40, 1), kind);
    full.message["desktop"] = true;
    full.message["control"] = true;
    full.message["instant"] = true;
    full.message["inputLane"] = std::string(64, 'b');
    send(enc, std::move(full));

    Picture next = enc.picture();
    next.scribble({2, 3, 9, 5}, 7);
    next.scribble({30, 0, 10, 40}, 8);
    send(enc, enc.patch_png(next, small));
    next.scribble({0, 20, 64, 20}, 9);
    send(enc, enc.patch_lz4(next, std::vector<Rect>{{0, 20, 64, 20}}));
    send(enc, enc.patch_lz4(next, {}, standin::CopyRect{0, 0, 10, 10, 20, 12}));

    const std::int16_t samples[] = {1, -1, 300, -32768, 32767};
    Built sound = enc.same();
    sound.message["audio"] = FrameEncoder::audio_text(std::span(samples));
    send(enc, std::move(sound));
    Built silent = enc.same();
    silent.message["audio"] = "";
    send(enc, std::move(silent));

    Built delta = enc.same();
    enc.add_control_delta(delta, nlohmann::json::parse(R"([{"name":"Go","id":"c","role":"link"}])"),
                          {"b"}, std::vector<std::string>{"c", "ok"});
    send(enc, std::move(delta));

    // Refusals, each leaving the picture as it was.
    Built spoiled = enc.same();
    FrameEncoder::corrupt_digest(spoiled.message);
    send(enc, std::move(spoiled));
    Built stale = enc.same();
    stale.message["video"]["base"] = 0;
    send(enc, std::move(stale));
    step("{\"ok\":true,\"t\":\"\xc3\"}");
    step("\xff not JSON either");
    step("{\"ok\":false,\"t\":\"\xed\xa0\x80\"}");
    step("{");
    step("[]");
    step(R"({"ok":false,"error":"busy"})");
    Built cut = enc.patch_png(next, small);
    std::string block = cut.message["video"]["blocks"][0][2];
    cut.message["video"]["blocks"][0][2] = block.substr(0, block.size() - 12);
    send(enc, std::move(cut));

    send(enc, interlaced_full(enc, Picture::screen(37, 21, 4)));
    reset_step();
    send(enc, enc.same());  // refused: the decoder starts over
    send(enc, enc.full(Picture::noise(300, 180, 5), kind));
    Picture wide = enc.picture();
    std::vector<Rect> many;
    for (std::uint32_t i = 0; i < 12; ++i) many.push_back({i * 24, (i * 13) % 150, 20, 30});
    for (const Rect& r : many) wide.scribble(r, 100 + r.x);
    send(enc, enc.patch_lz4(wide, many));
    send(enc, enc.patch_png(wide, many));
    reset_step();
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
