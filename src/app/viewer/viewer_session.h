// ViewerSession: the connection as the viewer screen's state drives it. It is the small
// face of OrvixClient that the poll loop needs (one frame request at a time, the input
// lane, the cap, copy following, sound, close), in a callback style so that tests drive
// the state with a fake and a virtual clock instead of a network.
//
// Contract for every implementation: one next() at a time; a callback runs once, on the UI
// event loop, possibly before next()/sendInput() returns; after close() or the session's
// destruction a callback may never run, and close() may run the failure callback of a
// request still in flight before it returns. A failed next() has already reset the
// session, so the caller only retries.
//
// OrvixClientSession is the implementation over a real OrvixClient, which it owns.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QObject>

#include "app/viewer/client.h"

namespace viewer {

class ViewerSession {
 public:
  using FrameDone = std::function<void(Result<OrvixFrame>)>;
  using SendDone = std::function<void(Status)>;

  virtual ~ViewerSession() = default;

  // One frame request carrying `entries` (often none).
  virtual void next(std::vector<InputEntry> entries, FrameDone done) = 0;
  // The input lane can take input for the frame on screen.
  virtual bool independentInput() const = 0;
  // One lane send of 1 to 8 entries made for frame `seq`.
  virtual void sendInput(std::uint64_t seq, std::vector<InputEntry> entries, SendDone done) = 0;
  // Used from the next request on: the transmission cap (0 automatic) and copy following.
  virtual void setQuality(int cap) = 0;
  virtual void setFollowCopies(bool on) = 0;
  // False when the sound cannot be switched on (no frame bound the decoder yet, no player).
  virtual bool startAudio() = 0;
  virtual void stopAudio() = 0;
  virtual void close() = 0;
};

// Makes the session on the first poll.
using ViewerSessionFactory = std::function<std::unique_ptr<ViewerSession>()>;

class OrvixClientSession final : public QObject, public ViewerSession {
 public:
  explicit OrvixClientSession(TransportSettings settings = {});
  ~OrvixClientSession() override;

  void next(std::vector<InputEntry> entries, FrameDone done) override;
  bool independentInput() const override;
  void sendInput(std::uint64_t seq, std::vector<InputEntry> entries, SendDone done) override;
  void setQuality(int cap) override;
  void setFollowCopies(bool on) override;
  bool startAudio() override;
  void stopAudio() override;
  void close() override;

  OrvixClient& client() { return *client_; }

 private:
  std::unique_ptr<OrvixClient> client_;
};

// A factory of OrvixClientSession, each over a new transport (which copies the current
// endpoint when it is made).
ViewerSessionFactory orvixSessions(TransportSettings settings = {});

}  // namespace viewer
