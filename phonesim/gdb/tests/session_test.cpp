#include "phonesim/gdb/session.h"

#include <gtest/gtest.h>

#include "phonesim/gdb/tests/fake_target.h"
#include "phonesim/gdb/tests/wire.h"

namespace phonesim::gdb {
namespace {

using testing::as_debugger_reads;
using testing::FakeTarget;
using testing::sent;

// One packet to the session; the reply's payload (framing and ack taken off), or "(none)" when it sent none.
struct Asker {
  FakeTarget target;
  Session session{target};
  std::optional<Resume> resume;

  std::string ask(const std::string& payload) {
    std::string out;
    resume = session.receive(sent(payload), out);
    if (out.starts_with("+")) out.erase(0, 1);
    return out.empty() ? "(none)" : as_debugger_reads(out);
  }
};

TEST(Session, AnswersWhatTheDebuggerAsks) {
  Asker a;
  for (int i = 0; i < kRegisterCount; ++i) a.target.registers[i] = static_cast<std::uint32_t>(i);
  a.target.registers[kCpsr] = 0x600000F3;  // Thumb state
  a.target.memory[0] = 0xDE;
  a.target.memory[1] = 0xAD;
  struct Case {
    std::string packet;
    std::string reply;
  };
  const Case cases[] = {
      {"p10", "f3000060"},
      {"p11", "E01"},
      {"pzz", "E01"},
      {"P0f=00100000", "OK"},
      {"p0f", "00100000"},
      {"P0f=001000", "E01"},
      {"m1000,2", "dead"},
      // Reads that run off the phone's map stop at its edge; ones that start outside it are errors.
      {"m103e,10", "0000"},
      {"m2000,4", "E01"},
      {"m1000,0", "E01"},
      {"m1000", "E01"},
      {"M1002,2:beef", "OK"},
      {"m1002,2", "beef"},
      {"M1002,2:bee", "E01"},
      // A write that would cross the map's edge changes nothing.
      {"M103f,2:ffff", "E01"},
      {"m103f,1", "00"},
      {"X1004,2:}\x03}\x04", "OK"},  // binary bytes '#' and '$', escaped
      {"m1004,2", "2324"},
      {"X1004,0:", "OK"},
      {"Z0,1008,4", "OK"},
      {"Z0,100a,2", "OK"},
      {"Z0,1008,5", "E01"},
      // Where no instruction of the kind asked for can start: an ARM one off a word, a Thumb one at an odd address.
      {"Z0,100a,4", "E01"},
      {"Z0,1009,4", "E01"},
      {"Z0,100b,2", "E01"},
      {"Z0,100d,3", "E01"},
      {"Z0,9000,4", "E01"},
      {"z0,1008,4", "OK"},
      {"z0,1008,4", "E01"},
      {"Z1,1008,4", ""},  // hardware breakpoints: not offered
      {"Hg0", "OK"},
      {"qC", "QC1"},
      {"qfThreadInfo", "m1"},
      {"qsThreadInfo", "l"},
      {"qAttached", "1"},
      {"vCont?", "vCont;c;C;s;S"},
      {"vMustReplyEmpty", ""},
      {"qNothingLikeThis", ""},
      {"!", ""},
      {"qXfer:features:read:other.xml:0,10", "E00"},
      {"qXfer:features:read:target.xml:zz", "E01"},
      {"qXfer:nothing:read::0,10", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(a.ask(c.packet), c.reply) << c.packet;
  EXPECT_EQ(a.target.registers[15], 0x1000u);  // little-endian, as the target keeps it
  EXPECT_EQ(a.target.breakpoints, (std::set<std::pair<std::uint32_t, int>>{{0x100a, kThumbBreakpoint}}));
  EXPECT_EQ(a.ask("g").substr(0, 16), "0000000001000000");
  EXPECT_EQ(a.ask("g").size(), kRegisterCount * 8u);
  EXPECT_EQ(a.ask("G" + std::string(kRegisterCount * 8 - 8, '0') + "10000000"), "OK");
  EXPECT_EQ(a.target.registers[kCpsr], 0x10u);
  EXPECT_EQ(a.ask("G00"), "E01");
  EXPECT_NE(a.ask("qSupported:multiprocess+;xmlRegisters=arm").find("qXfer:libraries:read+"), std::string::npos);
}

TEST(Session, RunRequestsWaitForTheStop) {
  struct Case {
    std::string packet;
    std::optional<Resume> resume;
    std::string reply;
    std::uint32_t pc;
  };
  const Case cases[] = {
      {"c", Resume::go, "(none)", 0},
      {"s", Resume::step, "(none)", 0},
      {"c1010", Resume::go, "(none)", 0x1010},
      {"S05;1020", Resume::step, "(none)", 0x1020},
      {"C0b", Resume::go, "(none)", 0},
      {"vCont;s:1;c", Resume::step, "(none)", 0},
      {"vCont;C05:1", Resume::go, "(none)", 0},
      {"vCont;t", std::nullopt, "E01", 0},
      {"czz", std::nullopt, "E01", 0},
      {"D", Resume::detach, "OK", 0},
      {"D;1", Resume::detach, "OK", 0},
      {"k", Resume::kill, "(none)", 0},
  };
  for (const Case& c : cases) {
    Asker a;
    EXPECT_EQ(a.ask(c.packet), c.reply) << c.packet;
    EXPECT_EQ(a.resume, c.resume) << c.packet;
    EXPECT_EQ(a.target.registers[15], c.pc) << c.packet;
  }
}

TEST(Session, StopRepliesTellTheSignalAndLibraryChanges) {
  Asker a;
  EXPECT_EQ(a.ask("?"), "S05");
  EXPECT_EQ(a.session.stopped({kSigSegv, false}), frame("T0bthread:1;"));
  EXPECT_EQ(a.ask("?"), "T0bthread:1;");
  EXPECT_EQ(a.session.stopped({kSigTrap, true}), frame("T05thread:1;library:;"));
  EXPECT_EQ(a.session.exited(3), frame("W03"));
}

TEST(Session, PlacedImagesAreReadAsLibrariesInPieces) {
  Asker a;
  a.target.placed = {{"build/arm-elf/Kestrin.elf", {0x20000}}, {"a&b<c>.elf", {0x30000, 0x34000}}};
  std::string whole;
  for (std::uint32_t offset = 0;;) {
    char request[64];
    std::snprintf(request, sizeof request, "qXfer:libraries:read::%x,20", static_cast<unsigned>(offset));
    const std::string piece = a.ask(request);
    ASSERT_FALSE(piece.empty());
    whole += piece.substr(1);
    offset += static_cast<std::uint32_t>(piece.size() - 1);
    if (piece[0] == 'l') break;
    ASSERT_EQ(piece[0], 'm');
  }
  EXPECT_EQ(whole,
            "<library-list><library name=\"build/arm-elf/Kestrin.elf\"><segment address=\"0x20000\"/></library>"
            "<library name=\"a&amp;b&lt;c&gt;.elf\"><segment address=\"0x30000\"/><segment address=\"0x34000\"/>"
            "</library></library-list>");
  const std::string description = a.ask("qXfer:features:read:target.xml:0,fff");
  EXPECT_EQ(description[0], 'l');
  EXPECT_NE(description.find("<feature name=\"org.gnu.gdb.arm.core\">"), std::string::npos);
  EXPECT_NE(description.find("<reg name=\"cpsr\" bitsize=\"32\"/></feature>"), std::string::npos);
}

TEST(Session, AcksUntilTheDebuggerTurnsThemOff) {
  FakeTarget target;
  Session session(target);
  std::string out;
  session.receive(sent("qC"), out);
  EXPECT_EQ(out, "+" + frame("QC1"));
  out.clear();
  session.receive("$qC#00", out);
  EXPECT_EQ(out, "-");
  out.clear();
  session.receive("-", out);
  EXPECT_EQ(out, frame("QC1"));
  out.clear();
  session.receive(sent("QStartNoAckMode") + sent("qC"), out);
  EXPECT_EQ(out, "+" + frame("OK") + frame("QC1"));
  out.clear();
  // An overlong packet is answered, not acted on, and what follows it is read as usual.
  session.receive(sent(std::string(kMaxPacket + 10, 'm')) + sent("qC"), out);
  EXPECT_EQ(out, frame("E01") + frame("QC1"));
  out.clear();
  // A run request leaves what follows it for the running target, which acts on the interrupt alone.
  EXPECT_EQ(session.receive(sent("c") + "\x03" + sent("qC"), out), Resume::go);
  EXPECT_EQ(out, "");
  EXPECT_FALSE(session.take_interrupt());
  EXPECT_EQ(session.receive_running("", out), std::nullopt);
  EXPECT_EQ(out, "");
  EXPECT_TRUE(session.take_interrupt());
  EXPECT_FALSE(session.take_interrupt());
}

TEST(Session, NaksResendTheLastPacketAFewTimesOnly) {
  FakeTarget target;
  Session session(target);
  std::string out;
  session.receive(sent("qC"), out);
  out.clear();
  session.receive(std::string(4096, '-'), out);
  std::string three;
  for (int i = 0; i < 3; ++i) three += frame("QC1");
  EXPECT_EQ(out, three);
  // A new packet may be asked for again as often.
  out.clear();
  session.receive(sent("qC") + "---", out);
  EXPECT_EQ(out, "+" + three + frame("QC1"));
  // Without acks there is nothing to resend.
  out.clear();
  session.receive(sent("QStartNoAckMode") + "-", out);
  EXPECT_EQ(out, "+" + frame("OK"));
}

TEST(Session, WhileTheTargetRunsOnlyAnInterruptOrADetachIsActedOn) {
  FakeTarget target;
  Session session(target);
  std::string out;
  ASSERT_EQ(session.receive(sent("c"), out), Resume::go);
  out.clear();
  // Streamed requests are acknowledged and dropped; an old stop is never the answer to `?`.
  std::string streamed;
  for (int i = 0; i < 1000; ++i) streamed += sent("vCont;c") + sent("?") + sent("M1000,1:ff");
  EXPECT_EQ(session.receive_running(streamed, out), std::nullopt);
  EXPECT_EQ(out, std::string(3000, '+'));
  EXPECT_EQ(target.memory[0], 0);
  EXPECT_FALSE(session.take_interrupt());
  out.clear();
  EXPECT_EQ(session.receive_running(sent("D"), out), Resume::detach);
  EXPECT_EQ(out, "+" + frame("OK"));
  // An interrupt that reaches a stopped target is late: the next run is not cut short by it.
  out.clear();
  session.stopped({kSigTrap, false});
  EXPECT_EQ(session.receive("\x03" + sent("c"), out), Resume::go);
  EXPECT_EQ(session.receive_running("", out), std::nullopt);
  EXPECT_FALSE(session.take_interrupt());
}

TEST(Session, AKillIsAnsweredAsItsPacketAsks) {
  Asker a;
  EXPECT_EQ(a.ask("vKill;1"), "OK");
  EXPECT_EQ(a.resume, Resume::kill);
  EXPECT_EQ(a.ask("k"), "(none)");
  EXPECT_EQ(a.resume, Resume::kill);
}

}  // namespace
}  // namespace phonesim::gdb
