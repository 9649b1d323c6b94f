// One file sent and received between two file services on 127.0.0.1: invitation, pinned
// TLS, the stream, the receiver's SHA-256 check and the hard-linked, synced result; without
// the limit and, for comparison, with the 8 MiB/s one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "../tests/support/temp_folder.h"
#include "host/file_service.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

Json call(host::FileService& service, const Json& request) {
  return Json::parse(service.answer(request.dump()));
}

// Polls until the service reports the wanted phase or "error"; nothing else ends the wait. A phase
// that comes and goes between two polls is missed, so ask for one that lasts until the next
// request.
bool waitFor(host::FileService& service, const std::string& phase) {
  for (;;) {
    const std::string now = call(service, {{"op", "poll"}}).value("phase", "");
    if (now == phase) return true;
    if (now == "error") return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

void transfer(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const bool priority = state.range(1) != 0;
  // Declared before the services, so it is destroyed after them.
  test_support::TempFolder folder;
  const fs::path source = fs::path(folder.path()) / "payload.bin";
  {
    std::string bytes(size, '\0');
    std::mt19937_64 random(7);
    // Fills whole 8-byte words from a fixed seed; a tail shorter than 8 bytes would stay zero.
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
      const std::uint64_t r = random();
      std::memcpy(&bytes[i], &r, 8);
    }
    // The temporary stream closes at the end of this statement, so the payload is written out
    // before the sender opens it.
    std::ofstream(source, std::ios::binary) << bytes;
  }
  host::FileServiceOptions options;
  options.dialer = host::tlsFileDialer();
  host::FileService sender(options);
  host::FileService receiver(options);
  int round = 0;
  for (auto _ : state) {
    // A fresh inbox for each round (in0, in1, ...) keeps the received file from meeting one of the
    // same name.
    const fs::path inbox = fs::path(folder.path()) / ("in" + std::to_string(round++));
    fs::create_directory(inbox);
    const Json waiting = call(
        sender,
        {{"op", "send"}, {"path", source.string()}, {"ip", "127.0.0.1"}, {"priority", priority}});
    // The invitation from the sender's reply is what links the two services, so "send" has to come
    // first.
    call(receiver, {{"op", "receive"}, {"invite", waiting.value("invite", "")}});
    if (!waitFor(receiver, "offer")) state.SkipWithError("no offer");
    call(receiver, {{"op", "save"}, {"dir", inbox.string()}});
    // Waits for both ends, since the same two services are used again in the next round.
    if (!waitFor(receiver, "done") || !waitFor(sender, "done")) state.SkipWithError("failed");
    state.PauseTiming();
    fs::remove_all(inbox);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

// Real time is needed because this thread mostly sleeps between polls, and its CPU time would
// leave out the transfer.
BENCHMARK(transfer)
    ->ArgNames({"bytes", "priority"})
    ->Args({256 << 20, 0})
    ->Args({16 << 20, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
