/*
 * Checks the packet layer against the debugger-side helpers in wire.h. A framed reply must read
 * back as its exact payload and carry no stray framing byte. PacketReader must sort input the same
 * way whether it gets the bytes whole or one at a time. Hex conversion must work both ways and
 * reject odd-length or non-hex text.
 */
#include "phonesim/gdb/packets.h"

#include <gtest/gtest.h>

#include "phonesim/gdb/tests/wire.h"

namespace phonesim::gdb {
namespace {

using testing::as_debugger_reads;
using testing::sent;

TEST(Packets, RepliesReachTheDebuggerIntactWhateverTheyHold) {
  std::vector<std::string> payloads = {"", "OK", "a$b#c}d*e", std::string("\0\x7f\xff", 3)};
  // Every run length, those whose count would be a '#' or a '$' among them.
  for (std::size_t n = 1; n <= 200; ++n) payloads.push_back("x" + std::string(n, '0') + "y");
  for (const std::string& payload : payloads) {
    const std::string framed = frame(payload);
    EXPECT_EQ(as_debugger_reads(framed), payload) << framed;
    // The only '$' or '#' after the opening '$' must be the '#' three from the end, so neither an
    // escaped byte nor a run count may produce a framing character.
    EXPECT_EQ(framed.find_first_of("$#", 1), framed.size() - 3) << framed;
  }
  // A hundred zeros must be sent as runs: the framed reply stays well under the 104 bytes an
  // uncompressed one would take.
  EXPECT_LT(frame(std::string(100, '0')).size(), 12u);
}

TEST(Packets, ReaderSortsWhatComes) {
  using Kind = Incoming::Kind;
  struct Case {
    std::string bytes;
    Kind kind;
    std::string payload;
  };
  const Case cases[] = {
      {sent("OK"), Kind::packet, "OK"},
      {"noise" + sent("g"), Kind::packet, "g"},
      {sent("X1,1:}\x03"), Kind::packet, "X1,1:#"},  // an escaped '#'
      {"$abc" + sent("g"), Kind::packet, "g"},         // a packet broken off by the next
      {"$OK#00", Kind::bad_checksum, ""},
      {"$OK#zz", Kind::bad_checksum, ""},
      {"+", Kind::ack, ""},
      {"-", Kind::nak, ""},
      {"\x03", Kind::interrupt, ""},
      {sent(std::string(kMaxPacket + 1, 'a')), Kind::overlong, ""},
  };
  for (const Case& c : cases) {
    // Whole, and a byte at a time as a slow socket would give it.
    for (bool bytewise : {false, true}) {
      PacketReader reader;
      std::optional<Incoming> got;
      if (bytewise) {
        for (char b : c.bytes) {
          // Checked before each byte is fed, so nothing may come out of the reader until the final
          // byte has arrived.
          ASSERT_FALSE(got) << c.bytes.substr(0, 20);
          reader.feed(std::string_view(&b, 1));
          got = reader.next();
        }
      } else {
        reader.feed(c.bytes);
        got = reader.next();
      }
      ASSERT_TRUE(got) << c.bytes.substr(0, 20);
      EXPECT_EQ(got->kind, c.kind) << c.bytes.substr(0, 20);
      EXPECT_EQ(got->payload, c.payload);
      // Each case holds exactly one item, so the reader must have nothing left once that item is
      // taken.
      EXPECT_FALSE(reader.next());
    }
  }
}

TEST(Packets, HexBothWays) {
  const std::uint8_t bytes[] = {0x00, 0xAB, 0x7F};
  EXPECT_EQ(to_hex(bytes, 3), "00ab7f");
  EXPECT_EQ(from_hex("00aB7f"), std::string("\x00\xab\x7f", 3));
  EXPECT_FALSE(from_hex("0"));
  EXPECT_FALSE(from_hex("0g"));
}

}  // namespace
}  // namespace phonesim::gdb
