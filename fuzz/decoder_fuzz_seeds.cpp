// Writes the fuzzer's seed corpus: short frame sequences from the frame encoder (full
// frames of both digests, patches of both kinds with and without a copy rectangle, same
// frames, control deltas and side data), one file each.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "json/writer.h"
#include "standin/frame_encoder.h"

namespace {

using standin::Built;
using standin::CopyRect;
using standin::FrameEncoder;
using standin::Picture;
using standin::Rect;

// The mode character becomes the file's first byte. The fuzzer tests only its lowest bit, so '\0'
// decodes without keep_pixels and '\1' with it. Messages are joined by a line feed with none after
// the last, as the fuzzer splits its input there.
void save(const std::string& dir, int n, char mode, const std::vector<Built>& frames) {
  std::string text(1, mode);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (i) text += '\n';
    text += json::write(frames[i].message);
  }
  std::ofstream(dir + "/seed-" + std::to_string(n), std::ios::binary) << text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: decoder_fuzz_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  int n = 0;
  for (auto digest : {standin::DigestKind::blake3, standin::DigestKind::sha256}) {
    FrameEncoder enc;
    // These two controls are the ground for the delta added to the same frame below, which brings
    // "c", names "a" and gives the order "c", "b".
    enc.set_controls(nlohmann::json::array({{{"id", "a"}, {"name", "OK"}}, {{"id", "b"}}}));
    std::vector<Built> frames;
    Built full = enc.full(Picture::screen(12, 8, 1), digest);
    full.message.update({{"desktop", true},
                         {"control", true},
                         {"instant", true},
                         {"clipboard", true},
                         {"inputOk", true},
                         {"clipText", "hi"},
                         {"cursor", {2, 2, 0, 0, "AAAA"}},
                         {"audio", "AAA="},
                         {"displayModes", {{"modes", nlohmann::json::array({{{"w", 8}}})}}}});
    frames.push_back(full);
    // Each frame is accepted before the next is built, so that the patch starts from the full
    // frame's picture and the same frame from the patch's.
    enc.accept(full);
    Picture next = enc.picture();
    const Rect r{1, 1, 3, 2};
    next.scribble(r, 2);
    // The digest also picks the patch kind: blake3 goes with LZ4 and a copy rectangle, sha256 with
    // PNG and none.
    Built patch = digest == standin::DigestKind::blake3
                      ? enc.patch_lz4(next, std::span(&r, 1), CopyRect{0, 0, 2, 1, 5, 4})
                      : enc.patch_png(next, std::span(&r, 1));
    frames.push_back(patch);
    enc.accept(patch);
    Built same = enc.same();
    enc.add_control_delta(same, nlohmann::json::array({{{"id", "c"}}}), {"a"},
                          std::vector<std::string>{"c", "b"});
    frames.push_back(same);
    // n runs on across both digests: seed-0 to seed-2 are blake3, seed-3 to seed-5 sha256. The
    // third of each is the full frame alone.
    save(dir, n++, '\0', frames);
    save(dir, n++, '\1', frames);
    save(dir, n++, '\0', {frames.front()});
  }
  return 0;
}
