#include "phonesim/gdb/listener.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>

#include "phonesim/gdb/debugger.h"
#include "phonesim/gdb/tests/fake_target.h"
#include "phonesim/gdb/tests/wire.h"

namespace phonesim::gdb {
namespace {

using testing::as_debugger_reads;
using testing::sent;

// A waiting bound for the test's own reads, so that a fault shows as a failure, never as a hung test.
constexpr int kWaitMs = 5000;

int connect_to(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads until a whole packet came; its payload.
std::string read_packet(int fd) {
  std::string got;
  while (got.size() < 3 || got[got.size() - 3] != '#') {
    pollfd waiting{fd, POLLIN, 0};
    char c;
    if (::poll(&waiting, 1, kWaitMs) != 1 || ::recv(fd, &c, 1, 0) != 1) return "(nothing)";
    if (got.empty() && c != '$') continue;  // acks
    got += c;
  }
  return as_debugger_reads(got);
}

TEST(Listener, PortsAreNumbersTheSystemTakes) {
  EXPECT_EQ(parse_port("1234"), 1234);
  EXPECT_EQ(parse_port("65535"), 65535);
  for (const char* bad : {"", "0", "65536", "12a", "-1", " 1"}) EXPECT_FALSE(parse_port(bad)) << bad;
}

// A debugger connected to the port while the processor waits for it.
class Connected : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(listener.open()) << listener.why();
    attached = std::async(std::launch::async, [this] { return debugger.attach(); });
    gdb = connect_to(listener.port());
    ASSERT_GE(gdb, 0);
  }
  void TearDown() override {
    if (gdb >= 0) ::close(gdb);
  }
  void say(const std::string& bytes) { ::send(gdb, bytes.data(), bytes.size(), 0); }
  Resume attach_result() {
    EXPECT_EQ(attached.wait_for(std::chrono::milliseconds(kWaitMs)), std::future_status::ready);
    return attached.get();
  }

  Listener listener{0};
  testing::FakeTarget target;
  Debugger debugger{listener, target};
  std::future<Resume> attached;
  int gdb = -1;
};

TEST_F(Connected, OneDebuggerOnLoopbackAttachesStopsAndDetaches) {
  say(sent("?"));
  EXPECT_EQ(read_packet(gdb), "S05");
  // Attached: a second debugger is refused.
  EXPECT_LT(connect_to(listener.port()), 0);
  say(sent("c"));
  EXPECT_EQ(attach_result(), Resume::go);

  // While the processor runs, Ctrl-C asks for a stop.
  say("\x03");
  bool interrupted = false;
  for (int waited = 0; !interrupted && waited < kWaitMs; waited += 10) {
    interrupted = debugger.interrupted();
    if (!interrupted) ::usleep(10'000);
  }
  EXPECT_TRUE(interrupted);

  auto stopped = std::async(std::launch::async, [&] { return debugger.stopped({kSigInt, false}); });
  EXPECT_EQ(read_packet(gdb), "T02thread:1;");
  say(sent("D"));
  EXPECT_EQ(read_packet(gdb), "OK");
  ASSERT_EQ(stopped.wait_for(std::chrono::milliseconds(kWaitMs)), std::future_status::ready);
  EXPECT_EQ(stopped.get(), Resume::detach);
  EXPECT_FALSE(debugger.attached());
}

// Polls the debugger as the running processor does, until it wants a stop.
bool wants_stop(Debugger& debugger) {
  for (int waited = 0; waited < kWaitMs; waited += 10) {
    if (debugger.interrupted()) return true;
    ::usleep(10'000);
  }
  return false;
}

TEST_F(Connected, ADetachWhileRunningDetachesAndThePortTakesTheNextDebugger) {
  say(sent("c"));
  EXPECT_EQ(attach_result(), Resume::go);
  say(sent("D"));
  EXPECT_TRUE(wants_stop(debugger));
  EXPECT_EQ(read_packet(gdb), "OK");
  EXPECT_FALSE(debugger.attached());
  EXPECT_EQ(debugger.stopped({kSigInt, false}), Resume::detach);
  ::close(gdb);

  // The next debugger finds the processor stopped for it, as at the first attach, and is told nothing unasked.
  gdb = connect_to(listener.port());
  ASSERT_GE(gdb, 0);
  EXPECT_TRUE(wants_stop(debugger));
  EXPECT_TRUE(debugger.attached());
  EXPECT_LT(connect_to(listener.port()), 0);
  auto stopped = std::async(std::launch::async, [&] { return debugger.stopped({kSigInt, false}); });
  say(sent("?"));
  EXPECT_EQ(read_packet(gdb), "T05thread:1;library:;");
  say(sent("vKill"));
  EXPECT_EQ(read_packet(gdb), "OK");
  ASSERT_EQ(stopped.wait_for(std::chrono::milliseconds(kWaitMs)), std::future_status::ready);
  EXPECT_EQ(stopped.get(), Resume::kill);
}

TEST_F(Connected, ADebuggerThatGoesAwayDetaches) {
  ::close(gdb);
  gdb = -1;
  EXPECT_EQ(attach_result(), Resume::detach);
  EXPECT_FALSE(debugger.interrupted());
}

}  // namespace
}  // namespace phonesim::gdb
