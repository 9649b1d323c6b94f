/*
 * Builds the host with its tokens, starts four listeners on it, and holds the state that the
 * connection threads share with the test driving them. TLS and plain loopback connections both end
 * in serve_lines(), while HTTP and relay connections have handlers of their own. Tests change the
 * picture, side data and fault queues through the public setters, and later replies pick the
 * changes up. One mutex_ guards that changing state: public accessors lock it themselves, whereas
 * record(), violation() and next_fault() rely on the caller's lock. Teardown raises stopping_
 * first, then ends the listeners, the relay before the TLS server it uses.
 */
#include "standin/share_host.h"

#include <algorithm>
#include <cctype>
#include <random>

#include "json/writer.h"
#include "standin/share_host_parts.h"

namespace standin {

using Json = nlohmann::json;

namespace share {

std::string error_reply(std::string_view code) {
  Json reply = Json::object();
  reply["error"] = code;
  reply["ok"] = false;
  return json::write(reply);
}

// A failed write skips the flush, and true means that both succeeded.
bool send(net::Channel& channel, std::string_view bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  return channel.write_all({data, bytes.size()}).ok() && channel.flush().ok();
}

// The shortest padding adds the 9 bytes of kKey; a reply that does not end in "}" or has no room
// for them comes back unchanged. Example: {"ok":true} has 11 bytes, so a size of 30 takes 30 - 11
// - 9 = 10 letters.
std::string pad_to(std::string reply, std::size_t size) {
  constexpr std::string_view kKey = ",\"pad\":\"\"";
  if (reply.size() < 2 || reply.back() != '}' || reply.size() + kKey.size() > size) return reply;
  const bool empty_object = reply == "{}";
  // An empty object needs no comma before the key, so one more letter makes up the length: "{}"
  // padded to 20 takes 20 - 2 - 9 + 1 = 10 letters.
  std::string pad(size - reply.size() - kKey.size() + (empty_object ? 1 : 0), 'x');
  reply.pop_back();
  reply += empty_object ? "\"pad\":\"" : ",\"pad\":\"";
  reply += pad;
  reply += "\"}";
  return reply;
}

bool same_hex(std::string_view a, std::string_view b) {
  // The lengths must be compared first, because std::equal reads as many characters from `b` as
  // `a` has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for negative values, hence the cast to unsigned char.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Gives two characters per byte, high half first: 0xA7 becomes "a7", and 32 bytes make a
// 64-character token.
std::string random_hex(std::size_t bytes) {
  constexpr char kHex[] = "0123456789abcdef";
  std::random_device source;
  std::string text;
  text.reserve(bytes * 2);
  for (std::size_t i = 0; i < bytes; ++i) {
    const auto b = static_cast<unsigned>(source() & 0xFFu);
    text += kHex[b >> 4];
    text += kHex[b & 0xFu];
  }
  return text;
}

}  // namespace share

namespace {

std::string random_digits(std::size_t n, bool nonzero_first) {
  std::random_device source;
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned low = (i == 0 && nonzero_first) ? 1 : 0;
    // With low = 1 the remainder runs from 0 to 8 and the digit from 1 to 9; with low = 0 the
    // digit runs from 0 to 9.
    text += static_cast<char>('0' + low + source() % (10 - low));
  }
  return text;
}

}  // namespace

// options_ is declared first and so initialised first; the other members must read it and not the
// parameter, which has been moved from by then.
ShareHost::ShareHost(ShareHostOptions options)
    : options_(std::move(options)),
      token_(share::random_hex(32)),
      device_id_(options_.device_id.empty() ? random_digits(9, true) : options_.device_id),
      password_(options_.password.empty() ? random_digits(6, false) : options_.password),
      lane_token_(share::random_hex(32)),
      side_data_(options_.side_data.is_object() ? options_.side_data : Json::object()),
      picture_(Picture::screen(options_.width, options_.height, options_.seed)),
      title_(options_.title),
      xid_(options_.xid),
      http_session_(std::make_unique<FrameSession>()) {}

std::unique_ptr<ShareHost> ShareHost::start(ShareHostOptions options) {
  std::unique_ptr<ShareHost> host(new ShareHost(std::move(options)));
  // Handlers keep this raw pointer. It stays valid when the unique_ptr is returned, since the
  // object itself does not move.
  ShareHost* self = host.get();
  TlsServerOptions tls;
  tls.protocols = host->options_.protocols;
  host->tls_ = TlsServer::start(std::move(tls), [self](TlsServerConnection& c) {
    Link link{c, [&c] { c.close(); }};
    self->serve_lines(link, Origin::tls);
  });
  host->loopback_ = ::host::TcpListener::start([self](::host::TcpConnection& c) {
    Link link{c, [&c] { c.close(); }};
    self->serve_lines(link, Origin::loopback);
  });
  host->http_ =
      ::host::TcpListener::start([self](::host::TcpConnection& c) { self->serve_http(c); });
  host->relay_ =
      ::host::TcpListener::start([self](::host::TcpConnection& c) { self->serve_relay(c); });
  // If any listener failed, returning destroys `host`, whose destructor shuts down those that did
  // start.
  if (!host->tls_ || !host->loopback_ || !host->http_ || !host->relay_) return nullptr;
  return host;
}

ShareHost::~ShareHost() {
  {
    // Setting the flag under the lock keeps a thread in wait() from missing the wake-up between
    // its check and its sleep. The lock must be gone before the resets, as handlers may need it to
    // finish.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  relay_.reset();  // its connections run TLS on tls_
  http_.reset();
  loopback_.reset();
  tls_.reset();
}

std::string ShareHost::loopback_endpoint() const {
  return "orvix://127.0.0.1:" + std::to_string(loopback_port()) + "#" + token_;
}
std::string ShareHost::tls_endpoint(std::string_view pin) const {
  // The parameter hides the method of the same name, so the certificate's own pin needs this->.
  return "orvix+tls://127.0.0.1:" + std::to_string(tls_port()) + "#" +
         (pin.empty() ? this->pin() : std::string(pin)) + "." + token_;
}
std::string ShareHost::relay_endpoint(std::string_view pin) const {
  return "orvix+relay://" + device_id_ + "#" + (pin.empty() ? this->pin() : std::string(pin)) +
         "." + token_;
}
std::string ShareHost::http_endpoint(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(http_port()) + std::string(path) + "#" + token_;
}
std::string ShareHost::lan_target() const { return "127.0.0.1:" + std::to_string(tls_port()); }

std::uint16_t ShareHost::loopback_port() const { return loopback_->port(); }
std::uint16_t ShareHost::tls_port() const { return tls_->port(); }
std::uint16_t ShareHost::http_port() const { return http_->port(); }
std::uint16_t ShareHost::relay_port() const { return relay_->port(); }
std::string ShareHost::pin() const { return tls_->pin(); }

std::string ShareHost::lane_token() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lane_token_;
}

// Locks mutex_ through lane_token(), so calling it with the mutex held would deadlock.
Json ShareHost::lane_grant() const {
  Json grant = Json::object();
  grant["control"] = true;
  grant["desktop"] = true;
  grant["inputLane"] = lane_token();
  grant["instant"] = true;
  return grant;
}

std::string ShareHost::rotate_lane_token() {
  std::lock_guard<std::mutex> lock(mutex_);
  lane_token_ = share::random_hex(32);
  lane_grants_.clear();
  // Side data that carried the old token now carries the new one.
  const auto it = side_data_.find("inputLane");
  // A missing key or a value that is not a string is left as it is.
  if (it != side_data_.end() && it->is_string()) *it = lane_token_;
  return lane_token_;
}

void ShareHost::set_side_data(Json side_data) {
  std::lock_guard<std::mutex> lock(mutex_);
  side_data_ = side_data.is_object() ? std::move(side_data) : Json::object();
}

Json ShareHost::side_data() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return side_data_;
}

Picture ShareHost::picture() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return picture_;
}

void ShareHost::set_picture(Picture picture) {
  std::lock_guard<std::mutex> lock(mutex_);
  picture_ = std::move(picture);
}

void ShareHost::scribble(Rect r, std::uint32_t seed) {
  std::lock_guard<std::mutex> lock(mutex_);
  picture_.scribble(r, seed);
}

void ShareHost::set_window(std::string title, std::uint64_t xid) {
  std::lock_guard<std::mutex> lock(mutex_);
  title_ = std::move(title);
  xid_ = xid;
}

Json ShareHost::controls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return controls_;
}

void ShareHost::set_controls(Json controls) {
  std::lock_guard<std::mutex> lock(mutex_);
  controls_ = controls.is_array() ? std::move(controls) : Json::array();
}

void ShareHost::push_frame(ShareFault fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  frame_faults_.push_back(std::move(fault));
}
void ShareHost::push_lane(ShareFault fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  lane_faults_.push_back(std::move(fault));
}
void ShareHost::push_login(ShareFault fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  login_faults_.push_back(std::move(fault));
}
void ShareHost::push_relay(RelayFault fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  relay_faults_.push_back(std::move(fault));
}

std::vector<std::string> ShareHost::requests(ShareChannel channel) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = requests_.find(channel);
  return it == requests_.end() ? std::vector<std::string>() : it->second;
}

std::vector<std::string> ShareHost::violations() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return violations_;
}

int ShareHost::connections(ShareChannel channel) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // One TLS connection can carry frames, lane input or logins, so those channels are counted in
  // connections_; the other three each have a listener whose accepted count serves.
  switch (channel) {
    case ShareChannel::loopback:
      return loopback_->accepted();
    case ShareChannel::http:
      return http_->accepted();
    case ShareChannel::relay_dial:
      return relay_->accepted();
    case ShareChannel::tls:
    case ShareChannel::relay:
    case ShareChannel::lane:
    case ShareChannel::login:
      break;
  }
  const auto it = connections_.find(channel);
  return it == connections_.end() ? 0 : it->second;
}

int ShareHost::probes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return probes_;
}

void ShareHost::record(ShareChannel channel, std::string bytes) {
  requests_[channel].push_back(std::move(bytes));
}

void ShareHost::violation(std::string what) { violations_.push_back(std::move(what)); }

ShareFault ShareHost::next_fault(std::deque<ShareFault>& queue) {
  // An empty queue yields a default fault: kind none and no delay, which means the normal reply.
  if (queue.empty()) return {};
  ShareFault fault = std::move(queue.front());
  queue.pop_front();
  return fault;
}

// The mutex is released while sleeping, so other threads may change the host's state; callers must
// not rely on values read before the call. A zero delay skips the sleep but still reports a stop.
bool ShareHost::wait(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds delay) {
  if (delay.count() > 0) wake_.wait_for(lock, delay, [this] { return stopping_; });
  return !stopping_;
}

// Call without mutex_ held: it blocks in read() and takes the lock itself to note a violation.
void ShareHost::drain(net::Channel& channel) {
  std::uint8_t buf[4096];
  bool noted = false;
  for (;;) {
    const net::Result<std::size_t> got = channel.read(buf);
    if (!got || got.value() == 0) return;
    // However many bytes arrive, one violation is noted per call.
    if (!noted) {
      noted = true;
      std::lock_guard<std::mutex> lock(mutex_);
      violation("bytes sent while a reply was outstanding");
    }
  }
}

}  // namespace standin
