#include "app/viewer/decoder_binding.h"

#include "app/viewer/decoder_library.h"
#include "decoder/orvix_web.h"
#include "json/reader.h"

#include <dlfcn.h>

#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

namespace viewer {

namespace {

std::optional<QString> text(const json::Node& node) {
  const std::optional<std::string_view> t = node.as_text();
  if (!t) return std::nullopt;
  return QString::fromUtf8(t->data(), static_cast<qsizetype>(t->size()));
}

// A member as an owned value for the readers that take one (null when absent).
nlohmann::json value(const json::Node& node) {
  return node.present() ? json::to_value(node.element()) : nlohmann::json();
}

ViewerError badMetadata() { return ViewerError::other(ErrorCode::invalid_metadata); }

// Decodes and resets of the library on this thread, by any binding: the library keeps one
// picture per thread, so a binding whose count moved under it no longer knows its changes.
thread_local std::uint64_t libraryCalls = 0;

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

Result<std::unique_ptr<DecoderBinding>> DecoderBinding::make() {
  Result<void*> library = openLibrary();
  if (!library) return library.error();
  return std::make_unique<DecoderBinding>(library.value());
}

DecoderBinding::DecoderBinding(void* library)
    : library_(library),
      exports_(std::make_unique<Exports>()),
      metadataReader_(std::make_unique<json::Reader>()) {}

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
  // Until a picture goes out, the last one handed out is no base for this frame's changes
  // (and, from prepare on, no source for catchUp).
  const std::optional<std::uint64_t> lastPicture = std::exchange(pictureSeq_, std::nullopt);
  std::uint8_t* buffer = exports_->prepare(packet.length());
  if (buffer == nullptr) return ViewerError::format(ErrorCode::invalid_input);
  packet.copyInto(reinterpret_cast<char*>(buffer), packet.length());
  const bool shared = libraryCalls != libraryCalls_;  // another binding used the library
  if (shared) images_.changedEverything();
  const std::uint32_t status = exports_->decode();
  libraryCalls_ = ++libraryCalls;
  const std::string_view meta(reinterpret_cast<const char*>(exports_->metadata()),
                              exports_->metadataLength());
  if (status != 1) return ViewerError::decoderRefusal(meta);

  // The picture may have changed from here on: every path notes how.
  json::Element root;
  const json::Node object = metadataReader_->read(meta, root) ? json::Node(root) : json::Node();
  const std::optional<std::uint64_t> width = object["width"].as_unsigned();
  const std::optional<std::uint64_t> height = object["height"].as_unsigned();
  const std::optional<std::uint64_t> seq = object["seq"].as_unsigned();
  const std::optional<simdjson::dom::array> controls = object["controls"].as_array();
  const json::Node window = object["window"];
  const std::optional<std::string_view> kind = object["kind"].as_text();
  const bool complete = width && height && seq && controls && window.is_object() && kind;
  const std::optional<QString> title = complete ? text(window["title"]) : std::nullopt;
  if (!title) {
    images_.changedEverything();
    return badMetadata();
  }
  const QString kindText = QString::fromUtf8(kind->data(), static_cast<qsizetype>(kind->size()));
  const std::uint64_t w = *width;
  const std::uint64_t h = *height;
  const bool changesKnown =
      noteChanges(std::string_view(reinterpret_cast<const char*>(buffer), packet.length()),
                  kindText, w, h) &&
      !shared;

  inputLane_.reset();
  if (secure) {
    if (const std::optional<std::string_view> lane = object["inputLane"].as_text())
      inputLane_ = std::string(*lane);
  }
  const bool cursorAllowed = secure && object["desktop"].is_true() && object["control"].is_true();
  const bool audioOn = secure && object["audio"].is_true();
  soundModes_ = secure && object["soundModes"].is_true();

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
  frame.seq = *seq;
  frame.controls = controls->size();
  frame.bytes = packet.length();
  frame.title = *title;
  frame.kind = kindText;
  if (secure) frame.displayModes = DisplayModes::parse(value(object["displayModes"]));
  frame.copyOut = secure && object["copyOut"].is_true();
  if (frame.copyOut) frame.copied = text(object["copied"]);
  frame.clipboard = secure && object["clipboard"].is_true();
  if (secure) frame.clipText = text(object["clipText"]);
  frame.control = secure && object["control"].is_true();
  frame.desktop = object["desktop"].is_true();
  frame.instant = object["instant"].is_true();
  frame.ime = secure && object["ime"].is_true();
  frame.audio = audioOn;
  if (cursorAllowed) {
    frame.cursor = cursors_.update(value(object["cursor"]));
  } else {
    cursors_.clear();
  }
  frame.inputOk = object["inputOk"].as_bool();

  if (frame.kind != QLatin1String("same")) {
    if (!bind(exports_->pixels, "pixels", missing)) return missing;
    frame.image = images_.picture(exports_->pixels(), static_cast<std::size_t>(w * h * 4), w, h);
    if (changesKnown && lastPicture) {
      frame.changes = changes_;
      frame.changedSince = lastPicture;
    }
    pictureSeq_ = frame.seq;
    pictureWidth_ = w;
    pictureHeight_ = h;
  } else {
    pictureSeq_ = lastPicture;  // the picture stayed as it was
  }
  return frame;
}

// True when the changes were read into changes_.
bool DecoderBinding::noteChanges(std::string_view message, const QString& kind, std::uint64_t width,
                                 std::uint64_t height) {
  if (kind == QLatin1String("same")) return false;
  // Reading a long message costs more than copying the whole picture (4 bytes a pixel).
  const bool readable = kind == QLatin1String("patch") && width <= UINT32_MAX &&
                        height <= UINT32_MAX && message.size() <= width * height;
  if (readable && damage_.read(message, static_cast<std::uint32_t>(width),
                               static_cast<std::uint32_t>(height), changes_)) {
    images_.changed(changes_);
    return true;
  }
  images_.changedEverything();
  return false;
}

void DecoderBinding::reset() {
  stopAudio();
  soundModes_ = false;
  cursors_.clear();
  inputLane_.reset();
  ViewerError missing;
  if (bind(exports_->reset, "reset", missing)) exports_->reset();
  images_.changedEverything();
  pictureSeq_.reset();
  libraryCalls_ = ++libraryCalls;
}

void DecoderBinding::catchUp() {
  // The library's picture is the one handed out last only while no decode or reset ran
  // since, by this binding or another one on this thread.
  if (!pictureSeq_ || libraryCalls != libraryCalls_) return;
  ViewerError missing;
  if (!bind(exports_->pixels, "pixels", missing)) return;
  images_.catchUp(exports_->pixels(), static_cast<std::size_t>(pictureWidth_ * pictureHeight_ * 4),
                  pictureWidth_, pictureHeight_);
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
