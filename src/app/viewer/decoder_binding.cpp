#include "app/viewer/decoder_binding.h"

#include "app/viewer/decoder_library.h"
#include "decoder/orvix_web.h"

#include <dlfcn.h>

#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace viewer {

namespace {

bool flag(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

std::optional<QString> text(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get_ref<const std::string&>());
}

nlohmann::json value(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? nlohmann::json() : *it;
}

ViewerError badMetadata() { return ViewerError::other(ErrorCode::invalid_metadata); }

// Pixel buffers of released images, kept for the next image of the same size: a fresh
// 4K buffer would come from the system as untouched pages, and faulting them in costs
// more than the copy itself. Images may be released on any thread.
class PixelPool {
 public:
  static PixelPool& instance() {
    static PixelPool* pool = new PixelPool;  // outlives every image, never destroyed
    return *pool;
  }

  std::uint8_t* take(std::size_t size) {
    std::lock_guard lock(mutex_);
    if (size != size_) {
      spare_.clear();
      size_ = size;
    }
    if (spare_.empty()) return new std::uint8_t[size];
    std::uint8_t* buffer = spare_.back().release();
    spare_.pop_back();
    return buffer;
  }

  static void give(void* info) {
    auto* buffer = static_cast<Buffer*>(info);
    PixelPool& pool = instance();
    std::unique_ptr<std::uint8_t[]> bytes(buffer->bytes);
    {
      std::lock_guard lock(pool.mutex_);
      if (buffer->size == pool.size_ && pool.spare_.size() < kSpares) {
        pool.spare_.push_back(std::move(bytes));
      }
    }
    delete buffer;
  }

  struct Buffer {
    std::uint8_t* bytes;
    std::size_t size;
  };

 private:
  static constexpr std::size_t kSpares = 2;  // the image on screen and the reference
  std::mutex mutex_;
  std::size_t size_ = 0;
  std::vector<std::unique_ptr<std::uint8_t[]>> spare_;
};

}  // namespace

struct DecoderBinding::Exports {
  orvix_web_prepare_fn prepare = nullptr;
  orvix_web_decode_fn decode = nullptr;
  orvix_web_bytes_fn metadata = nullptr;
  orvix_web_length_fn metadataLength = nullptr;
  orvix_web_bytes_fn pixels = nullptr;
  orvix_web_bytes_fn pcm = nullptr;
  orvix_web_length_fn pcmLength = nullptr;
  orvix_web_reset_fn reset = nullptr;
};

Result<QImage> imageFromRgba(const std::uint8_t* pixels, std::size_t length, std::uint64_t width,
                             std::uint64_t height) {
  if (pixels == nullptr || width == 0 || height == 0 || width > INT_MAX / 4 || height > INT_MAX ||
      width * height * 4 != length) {
    return ViewerError::format(ErrorCode::invalid_pixel_buffer);
  }
  std::uint8_t* bytes = PixelPool::instance().take(length);
  std::memcpy(bytes, pixels, length);
  auto* owner = new PixelPool::Buffer{bytes, length};
  QImage image(bytes, static_cast<int>(width), static_cast<int>(height),
               static_cast<qsizetype>(width * 4), QImage::Format_RGBA8888, &PixelPool::give, owner);
  if (image.isNull()) {
    PixelPool::give(owner);
    return ViewerError::format(ErrorCode::invalid_pixel_buffer);
  }
  return image;
}

Result<std::unique_ptr<DecoderBinding>> DecoderBinding::make() {
  Result<void*> library = openLibrary();
  if (!library) return library.error();
  return std::make_unique<DecoderBinding>(library.value());
}

DecoderBinding::DecoderBinding(void* library)
    : library_(library), exports_(std::make_unique<Exports>()) {}

DecoderBinding::~DecoderBinding() { stopAudio(); }

template <class Fn>
bool DecoderBinding::bind(Fn& slot, const char* name, ViewerError& error) {
  if (slot != nullptr) return true;
  slot = reinterpret_cast<Fn>(dlsym(library_, name));
  if (slot != nullptr) return true;
  error = ViewerError::other(ErrorCode::missing_export, name);
  return false;
}

Result<DecodedFrame> DecoderBinding::apply(const Packet& packet, bool secure) {
  ViewerError missing;
  if (!bind(exports_->prepare, "prepare", missing) || !bind(exports_->decode, "decode", missing) ||
      !bind(exports_->metadata, "metadata", missing) ||
      !bind(exports_->metadataLength, "metadata_len", missing)) {
    return missing;
  }
  std::uint8_t* buffer = exports_->prepare(packet.length());
  if (buffer == nullptr) return ViewerError::format(ErrorCode::invalid_input);
  packet.copyInto(reinterpret_cast<char*>(buffer), packet.length());
  const std::uint32_t status = exports_->decode();
  const std::string_view meta(reinterpret_cast<const char*>(exports_->metadata()),
                              exports_->metadataLength());
  if (status != 1) return ViewerError::decoderRefusal(meta);

  const nlohmann::json object = nlohmann::json::parse(meta, nullptr, false);
  if (!object.is_object()) return badMetadata();
  const auto width = object.find("width");
  const auto height = object.find("height");
  const auto seq = object.find("seq");
  const auto controls = object.find("controls");
  const auto window = object.find("window");
  const auto kind = object.find("kind");
  if (width == object.end() || !width->is_number_unsigned() || height == object.end() ||
      !height->is_number_unsigned() || seq == object.end() || !seq->is_number_unsigned() ||
      controls == object.end() || !controls->is_array() || window == object.end() ||
      !window->is_object() || kind == object.end() || !kind->is_string()) {
    return badMetadata();
  }
  const std::optional<QString> title = text(*window, "title");
  if (!title) return badMetadata();

  inputLane_.reset();
  if (secure) {
    const auto lane = object.find("inputLane");
    if (lane != object.end() && lane->is_string()) inputLane_ = lane->get<std::string>();
  }
  const bool cursorAllowed = secure && flag(object, "desktop") && flag(object, "control");
  const bool audioOn = secure && flag(object, "audio");
  soundModes_ = secure && flag(object, "soundModes");

  // Samples first, while their address is valid.
  if (!audioOn) {
    stopAudio();
  } else if (audio_ != nullptr) {
    if (!bind(exports_->pcm, "pcm", missing) || !bind(exports_->pcmLength, "pcm_len", missing))
      return missing;
    const std::size_t length = exports_->pcmLength();
    if (length > 0) {
      audio_(exports_->pcm(), static_cast<std::int32_t>(static_cast<std::uint32_t>(length)));
    }
  }

  DecodedFrame frame;
  frame.seq = seq->get<std::uint64_t>();
  frame.controls = controls->size();
  frame.bytes = packet.length();
  frame.title = *title;
  frame.kind = QString::fromStdString(kind->get<std::string>());
  if (secure) frame.displayModes = DisplayModes::parse(value(object, "displayModes"));
  frame.copyOut = secure && flag(object, "copyOut");
  if (frame.copyOut) frame.copied = text(object, "copied");
  frame.clipboard = secure && flag(object, "clipboard");
  if (secure) frame.clipText = text(object, "clipText");
  frame.control = secure && flag(object, "control");
  frame.desktop = flag(object, "desktop");
  frame.instant = flag(object, "instant");
  frame.ime = secure && flag(object, "ime");
  frame.audio = audioOn;
  if (cursorAllowed) {
    frame.cursor = cursors_.update(value(object, "cursor"));
  } else {
    cursors_.clear();
  }
  const auto inputOk = object.find("inputOk");
  if (inputOk != object.end() && inputOk->is_boolean()) frame.inputOk = inputOk->get<bool>();

  if (frame.kind != QLatin1String("same")) {
    if (!bind(exports_->pixels, "pixels", missing)) return missing;
    const std::uint64_t w = width->get<std::uint64_t>();
    const std::uint64_t h = height->get<std::uint64_t>();
    frame.image = imageFromRgba(exports_->pixels(), static_cast<std::size_t>(w * h * 4), w, h);
  }
  return frame;
}

void DecoderBinding::reset() {
  stopAudio();
  soundModes_ = false;
  cursors_.clear();
  inputLane_.reset();
  ViewerError missing;
  if (bind(exports_->reset, "reset", missing)) exports_->reset();
}

bool DecoderBinding::startAudio() {
  const std::string dir = executableDir();
  const std::string path = (dir.empty() ? std::string(".") : dir) + "/liborvix_windows.so";
  void* host = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (host == nullptr) return false;
  auto play = reinterpret_cast<SoundSink>(dlsym(host, "orvix_audio_play"));
  if (play == nullptr) return false;
  return startAudio(play);
}

bool DecoderBinding::startAudio(SoundSink sink) {
  if (sink == nullptr) return false;
  audio_ = sink;
  return true;
}

void DecoderBinding::stopAudio() {
  if (audio_ == nullptr) return;
  const SoundSink sink = audio_;
  audio_ = nullptr;
  sink(nullptr, 0);
}

}  // namespace viewer
