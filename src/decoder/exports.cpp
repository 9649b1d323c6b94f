// The decoder library's C entry points. Each calling thread has its own State, created on
// its first call and released when the thread ends; returned addresses belong to the
// library and stay valid on that thread until the next prepare, decode or reset.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <simdjson.h>

#include "decoder/decoder.h"
#include "decoder/input_buffer.h"
#include "decoder/metadata.h"
#include "decoder/orvix_web.h"

namespace {

struct State {
  decoder::InputBuffer input;
  decoder::Decoder decoder;
  std::string metadata;
  std::vector<std::uint8_t> pcm;
};

State& state() {
  thread_local State s;
  return s;
}

// Empty buffers still answer with an address that is not null (and must not be read).
const std::uint8_t kEmpty[1] = {0};

template <typename T>
const std::uint8_t* address(const T& buffer) {
  return buffer.empty() ? kEmpty : reinterpret_cast<const std::uint8_t*>(buffer.data());
}

}  // namespace

extern "C" {

ORVIX_WEB_API std::uint8_t* prepare(std::size_t len) noexcept {
  State& s = state();
  if (len == 0 || len > decoder::kMaxMessageBytes) return nullptr;
  return s.input.resize(len);
}

ORVIX_WEB_API std::uint32_t decode() noexcept {
  State& s = state();
  s.pcm.clear();
  const char* text = reinterpret_cast<const char*>(s.input.data());
  const std::size_t len = s.input.size();
  decoder::Frame frame;
  const decoder::Error e =
      s.decoder.decode_frame(std::string_view(text, len), false, frame, len > 0);
  if (e != decoder::Error::none) {
    // The JSON reader validates UTF-8 as it reads, so only a text it refused can be
    // invalid UTF-8: the second look is paid by refused replies alone.
    const bool bad_utf8 =
        e == decoder::Error::invalid_json && len > 0 && !simdjson::validate_utf8(text, len);
    s.metadata = bad_utf8 ? "invalid_utf8" : decoder::code(e);
    return 0;
  }
  decoder::write_metadata(frame, s.decoder.take_input_lane(), s.metadata);
  if (frame.pcm) s.pcm = std::move(*frame.pcm);
  return 1;
}

ORVIX_WEB_API const std::uint8_t* metadata() noexcept { return address(state().metadata); }

ORVIX_WEB_API std::size_t metadata_len() noexcept { return state().metadata.size(); }

ORVIX_WEB_API const std::uint8_t* pixels() noexcept { return address(state().decoder.pixels()); }

ORVIX_WEB_API const std::uint8_t* pcm() noexcept { return address(state().pcm); }

ORVIX_WEB_API std::size_t pcm_len() noexcept { return state().pcm.size(); }

ORVIX_WEB_API void reset() noexcept {
  State& s = state();
  s.input.clear();  // the buffers keep their memory for the next connection's frames
  s.decoder.reset();
  std::string().swap(s.metadata);
  std::vector<std::uint8_t>().swap(s.pcm);
}

}  // extern "C"
