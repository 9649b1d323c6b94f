// The orvix-cli program itself: its command line, the one-shot commands, and a session's
// exit status, run as a child process with pipes against synthetic hosts over TLS.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "cli_process.h"
#include "file_bytes.h"
#include "host_fixture.h"
#include "png/png_reader.h"
#include "support/temp_folder.h"

namespace cli_test {
namespace {

using nlohmann::json;

const std::string kHelp =
    "orvix-cli SOCKET|--invite-stdin [observe [new.png] | list_windows | session]\n"
    "orvix-cli --invites-stdin session (invitation array first, then explicit target per"
    " command)\n"
    "Session reads one JSON object per line. Use list_windows, select_window with xid"
    " (capture only), or focus_window (raise selected). Use wait_for with name, optional"
    " role, stable_ms and timeout_ms for one enabled control. Use wait_change for pixel"
    " changes since the last observation. Use locate with base and template to find a unique"
    " image crop. Use release to forget the current frame. Use observe before invoke or"
    " set_text with frame, id and optional value. Use act_and_wait with action, frame, id and"
    " expect (name, optional role, stable_ms, timeout_ms) for single dispatch and outcome"
    " verification. Type quit to exit.\n";

struct CliProgram : ::testing::Test {
  std::unique_ptr<standin::AiHost> host = start_host();
  std::string invitation = host->invitation() + "\n";

  CliRun run(const std::vector<std::string>& args, const std::string& input,
             CliOptions options = {}) {
    options.secrets.push_back(host->token());
    CliRun r = run_cli(args, input, options);
    EXPECT_FALSE(r.leaked) << "the session token reached the program's output";
    return r;
  }
};

TEST_F(CliProgram, CommandLineTable) {
  ASSERT_EQ(kHelp.size(), 790u);
  const std::string dead_line =
      "orvix+ai://127.0.0.1:1#" + std::string(64, 'a') + "." + std::string(64, 'b') + "\n";
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string out;
    std::string err;
    bool reads_input;
    int connections;
  } cases[] = {
      {"no arguments", {}, invitation, 0, kHelp, "", false, 0},
      {"--help", {"--help"}, invitation, 0, kHelp, "", false, 0},
      {"--help and more", {"--help", "observe"}, invitation, 0, kHelp, "", false, 0},
      {"--invites-stdin alone",
       {"--invites-stdin"},
       "[]\n",
       1,
       "",
       "Error: expected --invites-stdin session (other)\n",
       false,
       0},
      {"--invites-stdin session extra",
       {"--invites-stdin", "session", "extra"},
       "[]\n",
       1,
       "",
       "Error: expected --invites-stdin session (other)\n",
       false,
       0},
      {"--invites-stdin observe",
       {"--invites-stdin", "observe"},
       "[]\n",
       1,
       "",
       "Error: expected --invites-stdin session (other)\n",
       false,
       0},
      {"a bad invitation list",
       {"--invites-stdin", "session"},
       "[]\n",
       1,
       "",
       "Error: invalid invitation list (other)\n",
       true,
       0},
      {"a socket as the source",
       {"/tmp/orvix.sock"},
       invitation,
       1,
       "",
       "Error: use --invite-stdin on Windows (other)\n",
       false,
       0},
      {"a bad invitation",
       {"--invite-stdin"},
       "orvix+ai://nowhere\n",
       1,
       "",
       "Error: invalid AI invitation (other)\n",
       true,
       0},
      {"an unknown command word",
       {"--invite-stdin", "observe_all"},
       invitation,
       1,
       "",
       "Error: expected observe, list_windows or session (other)\n",
       true,
       1},
      {"list_windows",
       {"--invite-stdin", "list_windows", "ignored"},
       invitation,
       0,
       "{\"error\":\"outside_scope\",\"ok\":false}\n",
       "",
       true,
       1},
      {"an empty session",
       {"--invite-stdin", "session"},
       invitation + "quit\n",
       0,
       "",
       "",
       true,
       1},
  };
  int connections = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CliRun r = run(c.args, c.input);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.unread.size() == c.input.size(), !c.reads_input);
    connections += c.connections;
    EXPECT_EQ(host->accepted(), connections);
  }
  // A host that is not there: the connection's own failure, status 1.
  const CliRun refused = run({"--invite-stdin"}, dead_line);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err.rfind("Error: ", 0), 0u) << refused.err;
  EXPECT_EQ(refused.out, "");
}

TEST_F(CliProgram, ObserveWritesThePictureThenPrintsTheMetadata) {
  test_support::TempFolder dir;
  const std::string file = dir.path() + "/screen.png";
  write_file(file, "an older file");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--invite-stdin", "observe", file},
        std::vector<std::string>{"--invite-stdin", "observe", file, "ignored"}}) {
    const CliRun r = run(args, invitation);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1);
    const json metadata = parse(r.out);
    EXPECT_TRUE(metadata.value("ok", false));
    EXPECT_FALSE(metadata.contains("png_base64"));
    EXPECT_EQ(metadata["window"]["rect"], json::array({0, 0, 320, 240}));

    const std::string png_bytes = read_file(file);
    png::Reader reader;
    ASSERT_TRUE(
        reader.open({reinterpret_cast<const std::uint8_t*>(png_bytes.data()), png_bytes.size()}));
    EXPECT_EQ(reader.header().width, 320u);
    EXPECT_EQ(reader.header().height, 240u);
    EXPECT_EQ(reader.header().color_type, 6);
    EXPECT_EQ(dir.files(), std::vector<std::string>{"screen.png"});  // no temporary left
  }
  // Without a file name only the metadata line is printed.
  const CliRun plain = run({"--invite-stdin"}, invitation);
  EXPECT_EQ(plain.status, 0);
  EXPECT_TRUE(parse(plain.out).value("ok", false));
}

TEST_F(CliProgram, ObserveIntoStandardOutput) {
  // The picture goes out through standard output itself, before the metadata line.
  for (const char* path : {"/dev/fd/1", "/proc/self/fd/1"}) {
    SCOPED_TRACE(path);
    const CliRun r = run({"--invite-stdin", "observe", path}, invitation);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::size_t iend = r.out.rfind("IEND");
    ASSERT_NE(iend, std::string::npos) << r.out;
    const std::size_t end = iend + 8;  // the chunk's type and its checksum
    EXPECT_TRUE(parse(r.out.substr(end)).value("ok", false));
    png::Reader reader;
    ASSERT_TRUE(reader.open({reinterpret_cast<const std::uint8_t*>(r.out.data()), end}));
    EXPECT_EQ(reader.header().width, 320u);
  }
}

TEST_F(CliProgram, AFailedWriteLeavesTheExistingFileAlone) {
  const struct {
    const char* name;
    const char* file;  // inside the test directory
    bool read_only_dir;
    long file_size_limit;  // -1: none
  } cases[] = {
      {"directory that does not exist", "missing/screen.png", false, -1},
      {"file system refuses the size", "screen.png", false, 100},
      {"directory not writable", "screen.png", true, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.read_only_dir && ::geteuid() == 0) continue;  // root writes anyway
    test_support::TempFolder dir;
    write_file(dir.path() + "/screen.png", "an older file");
    if (c.read_only_dir) ::chmod(dir.path().c_str(), 0500);
    CliOptions options;
    options.file_size_limit = c.file_size_limit;
    const CliRun r =
        run({"--invite-stdin", "observe", dir.path() + "/" + c.file}, invitation, options);
    ::chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("Error: ", 0), 0u) << r.err;
    EXPECT_EQ(read_file(dir.path() + "/screen.png"), "an older file");
    EXPECT_EQ(dir.files(), std::vector<std::string>{"screen.png"});
  }
}

TEST_F(CliProgram, SessionEndsWithStatusOneAtAFailedObservation) {
  // The first observation succeeds; the second meets "window_unavailable" three times.
  const std::string script = invitation +
                             "{\"op\":\"observe\"}\r\n"
                             "not json\n"
                             "{\"op\":\"observe\"}\n"
                             "{\"op\":\"release\"}\n";
  host->push(standin::AiFault::delayed(std::chrono::milliseconds(0)));  // the first: as normal
  for (int i = 0; i < 3; ++i) host->push(standin::AiFault::error("window_unavailable"));
  const CliRun r = run({"--invite-stdin", "session"}, script);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: window_unavailable (other)\n");
  std::vector<std::string> lines;
  std::istringstream out(r.out);
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 2u) << r.out;
  EXPECT_TRUE(parse(lines[0]).value("ok", false));
  EXPECT_EQ(lines[1], "{\"error\":\"invalid_command\",\"ok\":false}");
}

TEST_F(CliProgram, StandardOutputClosedOrBroken) {
  const std::string script = invitation +
                             "{\"op\":\"observe\",\"controls_only\":true}\n"
                             "{\"op\":\"observe\",\"controls_only\":true}\n";
  {
    // The replies go nowhere, and above all not into the host's TLS connection, which
    // would then break and fail the second request.
    CliOptions options;
    options.output = Output::closed;
    const CliRun r = run({"--invite-stdin", "session"}, script, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(host->requests().size(), 2u);
  }
  {
    CliOptions options;
    options.output = Output::broken;
    const CliRun r = run({"--invite-stdin", "session"}, script, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("Error: write to standard output failed", 0), 0u) << r.err;
    EXPECT_EQ(host->requests().size(), 3u) << "the session ends at the first reply";
  }
}

TEST_F(CliProgram, MultiTargetSession) {
  std::unique_ptr<standin::AiHost> other = start_host();
  const json list = json::array({json{{"invite", host->invitation()}, {"target", "one"}},
                                 json{{"invite", other->invitation()}, {"target", "two"}}});
  const std::string script = list.dump() + "\n" +
                             "{\"op\":\"observe\",\"target\":\"two\"}\n"
                             "{\"op\":\"observe\"}\n"
                             "quit\n";
  CliOptions options;
  options.secrets.push_back(other->token());
  const CliRun r = run({"--invites-stdin", "session"}, script, options);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::size_t lf = r.out.find('\n');
  ASSERT_NE(lf, std::string::npos);
  const json first = parse(r.out.substr(0, lf));
  EXPECT_TRUE(first.value("ok", false));
  EXPECT_EQ(first.value("target", ""), "two");
  EXPECT_EQ(r.out.substr(lf + 1), "{\"error\":\"missing_target\",\"ok\":false}\n");
  EXPECT_EQ(host->accepted(), 0);
  EXPECT_EQ(other->accepted(), 1);
}

}  // namespace
}  // namespace cli_test
