// The share's sound: samples as frames carry them (read back by the decoder), the ring of
// captured samples, and the sound server's way from the viewer's player to a share's
// capture, through a private PulseAudio server with a silent test sink.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include "decoder/decoder.h"
#include "host/frame_writer.h"
#include "host/pulse_sound.h"
#include "host/sample_ring.h"
#include "host/sound_format.h"
#include "support/temp_folder.h"

namespace {

using namespace std::chrono_literals;

// The samples a decoder takes from a desktop frame carrying `member`.
std::optional<std::vector<std::uint8_t>> decoded(const std::string& member) {
  // A 4 by 4 picture, 48 bytes of RGB, is there only because a frame needs one; the tests look at
  // the sound alone.
  const std::vector<std::uint8_t> rgb(4 * 4 * 3, 9);
  host::FrameWriter writer;
  std::string message;
  // The member is pasted behind a comma into the frame's JSON, so it must be complete and bring no
  // comma of its own.
  const host::FrameSide side{1, "Desktop", 0, 0, "[]", R"("desktop":true,)" + member};
  EXPECT_TRUE(writer.write({rgb, 4, 4}, std::nullopt, side, message));
  decoder::Decoder decoder;
  decoder::Frame frame;
  EXPECT_EQ(decoder.decode_frame(message, false, frame), decoder::Error::none);
  return frame.pcm;
}

// Low byte first. The step through uint16_t keeps the sign out of the shift: -32768 becomes 0x8000
// and is stored as 00 80.
std::vector<std::uint8_t> bytesOf(const std::vector<std::int16_t>& samples) {
  std::vector<std::uint8_t> bytes;
  for (const std::int16_t s : samples) {
    bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
  }
  return bytes;
}

TEST(SoundFormat, TheDecoderReadsBackEverySample) {
  std::vector<std::int16_t> tone(2880);
  for (std::size_t i = 0; i < tone.size(); ++i) {
    // Neighbouring samples of this wave differ by at most about 12000 / 7, or 1714, which suits
    // deltas; neighbours in the noise can be almost the whole range apart.
    tone[i] = static_cast<std::int16_t>(12000 * std::sin(static_cast<double>(i) / 7.0));
  }
  // A fixed seed gives the same noise on every run.
  std::mt19937 random(5);
  std::vector<std::int16_t> noise(2880);
  for (auto& s : noise) s = static_cast<std::int16_t>(random());
  // The step from 32767 to -32768 is -65535, which does not fit in 16 bits, so this catches a
  // delta that is cut short or clamped.
  std::vector<std::int16_t> edges = {32767, -32768, 32767, 0, -1};

  EXPECT_TRUE(host::soundMember(tone).starts_with(R"("audioDelta":")"));
  EXPECT_TRUE(host::soundMember(noise).starts_with(R"("audio":")"));  // deltas would not help
  for (const auto* samples : {&tone, &noise, &edges}) {
    EXPECT_EQ(decoded(host::soundMember(*samples)), bytesOf(*samples));
  }
  // The result must hold an empty list; a missing one would compare unequal.
  EXPECT_EQ(decoded(host::soundMember({})), std::vector<std::uint8_t>{});  // "audio" true, none

  std::vector<std::int16_t> longer(3000, 100);
  // The 7 lies past sample 2880, so it would appear in the result if the end were kept instead of
  // the beginning.
  longer.back() = 7;
  const std::vector<std::int16_t> first(longer.begin(), longer.begin() + 2880);
  EXPECT_EQ(decoded(host::soundMember(longer)), bytesOf(first));  // at most one frame's worth
}

TEST(SampleRing, ReadersFollowAndSkipAheadWhenBehind) {
  host::SampleRing ring(8);
  // A reader is just a position. Starting at the end means it gets only what is written from now
  // on, and each read moves it forward.
  std::uint64_t reader = ring.end();
  ring.write(std::vector<std::int16_t>{1, 2, 3});
  EXPECT_EQ(ring.read(reader, 10), (std::vector<std::int16_t>{1, 2, 3}));
  EXPECT_EQ(ring.read(reader, 10), std::vector<std::int16_t>{});
  ring.write(std::vector<std::int16_t>{4, 5, 6, 7, 8});
  // Five samples are waiting and two are asked for, so 4, 5 and 6 are skipped to keep the reader
  // close to live sound.
  EXPECT_EQ(ring.read(reader, 2), (std::vector<std::int16_t>{7, 8}));  // the newest
  ring.write(std::vector<std::int16_t>(20, 9));                        // more than the ring holds
  // Of the 20 samples written, the last 8 are still there, however many are asked for.
  EXPECT_EQ(ring.read(reader, 100), std::vector<std::int16_t>(8, 9));
}

// A PulseAudio server of the test's own, with a null sink as the speakers.
class PrivateSoundServer {
 public:
  PrivateSoundServer() {
    const std::string socket = folder_.path() + "/native";
    pid_ = fork();
    if (pid_ == 0) {
      ::setenv("HOME", folder_.path().c_str(), 1);
      ::setenv("XDG_RUNTIME_DIR", folder_.path().c_str(), 1);
      const std::string protocol = "module-native-protocol-unix socket=" + socket;
      // -n leaves out the default start script, so the server has just the null sink and the
      // socket named here. The argument list needs a null pointer of the right type at its end.
      execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
             "--use-pid-file=no", "--log-target=stderr", "--log-level=0", "-F", "/dev/null",
             "--load=module-null-sink sink_name=speakers", ("--load=" + protocol).c_str(),
             static_cast<char*>(nullptr));
      // Reached only when exec fails. _exit skips the exit handlers and buffered output that the
      // child inherited from the test process.
      _exit(127);
    }
    address_ = "unix:" + socket;
    // Waits up to 5 seconds for the socket. If it never appears, the constructor still returns and
    // the test fails when it starts its capture.
    for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i) {
      std::this_thread::sleep_for(50ms);
    }
  }
  ~PrivateSoundServer() {
    // The guard matters: kill with -1 would signal every process this user may signal.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      // Waiting here means the server has ended before folder_ is destroyed, which happens after
      // this body.
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& address() const { return address_; }

 private:
  test_support::TempFolder folder_;
  pid_t pid_ = -1;
  std::string address_;
};

TEST(PulseSound, WhatAViewerPlaysReachesTheShareCapture) {
  PrivateSoundServer server;
  ::setenv("PULSE_SERVER", server.address().c_str(), 1);
  host::SampleRing ring(host::kSoundRate);
  auto capture = host::PulseCapture::start(ring);
  ASSERT_TRUE(capture);
  auto player = host::PulsePlayer::start();
  ASSERT_TRUE(player);

  std::vector<std::int16_t> tone(960);
  // A square wave of 20 samples a turn, 8000 up and 8000 down.
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = i % 20 < 10 ? 8000 : -8000;
  const std::vector<std::uint8_t> bytes = bytesOf(tone);
  std::uint64_t reader = ring.end();
  // Plays the block again every 20 ms for up to 10 seconds and stops at the first loud sample.
  bool heard = false;
  // A fresh null sink may take a second or so before it starts consuming.
  for (int i = 0; i < 500 && !heard; ++i) {
    player->play(bytes);
    std::this_thread::sleep_for(20ms);
    // Half the played height is the threshold, so silence does not count while a somewhat quieter
    // copy still does.
    for (const std::int16_t s : ring.read(reader, host::kSoundRate)) heard |= std::abs(s) > 4000;
  }
  EXPECT_TRUE(heard) << ring.end() << " samples captured";
  // Both end while the ring and the server they use still exist.
  capture.reset();
  player.reset();
  ::unsetenv("PULSE_SERVER");
}

TEST(PulseSound, WithoutASoundServerNothingStarts) {
  // The folder is fresh, so the socket path named below cannot exist.
  test_support::TempFolder folder;
  ::setenv("PULSE_SERVER", ("unix:" + folder.path() + "/none").c_str(), 1);
  host::SampleRing ring(16);
  EXPECT_FALSE(host::PulseCapture::start(ring));
  EXPECT_FALSE(host::PulsePlayer::start());
  ::unsetenv("PULSE_SERVER");
}

}  // namespace
