// OrvixClientSession: the callback face of OrvixClient.
#include "app/viewer/viewer_session.h"

#include <utility>

namespace viewer {

OrvixClientSession::OrvixClientSession(TransportSettings settings)
    : client_(std::make_unique<OrvixClient>(std::move(settings))) {}

OrvixClientSession::~OrvixClientSession() { client_->close(); }

// The callbacks run only while this session exists (QCoro::connect checks the context).
void OrvixClientSession::next(std::vector<InputEntry> entries, FrameDone done) {
  QCoro::connect(client_->next(std::move(entries)), this,
                 [done = std::move(done)](Result<OrvixFrame> frame) { done(std::move(frame)); });
}

bool OrvixClientSession::independentInput() const { return client_->independentInput(); }

void OrvixClientSession::sendInput(std::uint64_t seq, std::vector<InputEntry> entries,
                                   SendDone done) {
  QCoro::connect(client_->sendInput(seq, std::move(entries)), this,
                 [done = std::move(done)](Status status) { done(std::move(status)); });
}

void OrvixClientSession::setQuality(int cap) { client_->setQuality(cap); }
void OrvixClientSession::setFollowCopies(bool on) { client_->setFollowCopies(on); }
bool OrvixClientSession::startAudio() { return client_->startAudio(); }
void OrvixClientSession::stopAudio() { client_->stopAudio(); }
void OrvixClientSession::close() { client_->close(); }

ViewerSessionFactory orvixSessions(TransportSettings settings) {
  return [settings = std::move(settings)]() -> std::unique_ptr<ViewerSession> {
    return std::make_unique<OrvixClientSession>(settings);
  };
}

}  // namespace viewer
