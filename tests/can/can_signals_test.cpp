// The signal packers: the placement of each signal kind in the Intel,
// Motorola and TARQO orders and in a plain byte array, the cursor, the
// simulated registers and the layout errors.
#include "can/can_fixture.h"
#include "can/can_signals.h"
#include "core/coder.h"

using namespace can_test;

namespace {

// Signal blocks S1, S2, ... read from their templates; packs them in order
// with the temporary T into message bytes D[k] (prefix "D", no letter
// text) and keeps the cursor.
struct packing : app {
  // The cursor the packers advance and share: p counts whole bytes used and q the bits already
  // taken in byte p. For example, 4 bits then 12 bits end at p 2, q 0.
  int p = 0, q = 0;
  // Links block fields to run-time names such as mr_b[1] or mr_i[1]. The packers then test or copy
  // those names instead of the field's constant.
  gen_test::feeds feeds;

  void signals(const std::vector<std::pair<std::string, values>>& list) {
    std::string s;
    // Each entry is named S plus its 1-based position, so sig(i) with i starting at 1 finds the
    // i-th entry of the list.
    for (size_t i = 0; i < list.size(); ++i) s += can_test::block(list[i].first, "S" + std::to_string(i + 1), list[i].second);
    read(s);
  }
  ust_block* sig(int i) { return block("S" + std::to_string(i)); }
  // Packs every signal in one order: 'I' Intel, 'M' Motorola, 'T' TARQO,
  // 'B' the byte array.
  void pack_all(char order, int count) {
    // Packs S1 to S<count> only, so a test can read more signals than it packs and pack the rest
    // by hand with its own cursor.
    for (int i = 1; i <= count; ++i) {
      ust_block* s = sig(i);
      // The message packers get the prefix "D" and the letter 'x' and write Dx[...]. The byte
      // packer gets "Dx" whole. All of them name the temporary T and move the same p and q.
      if (order == 'T')
        pack_can_signals_tarqo(s, s->type(), "T", "D", "", "", "", 'x', &p, &q);
      else if (order == 'B')
        pack_can_signal_bytes(s, s->type(), "T", "Dx", 'A', &p, &q);
      else
        pack_can_signals(s, s->type(), "T", "D", "", "", "", 'x', &p, &q, order == 'M');
    }
  }
};

TEST(CanSignalPacking, IntelFourThenTwelveBitsShareByteZero) {
  packing a;
  a.signals({{"WRITE_I", {{"BITS", "4"}, {"IIN", "3"}}}, {"WRITE_I", {{"BITS", "12"}, {"IIN", "100"}}}});
  a.pack_all('I', 2);
  // The 12-bit value starts at bit 4 of byte 0: its low 4 bits reach the top of Dx[0] by shifting
  // left 4, and the other 8 reach Dx[1] by shifting right 4. Then 4 + 12 = 16 bits leave the
  // cursor at byte 2, bit 0.
  EXPECT_TRUE(has(a.code(), "//    Integer Write 12 bits\n   T = 100;\n//    non byte boundary\n"
                            "      Dx[0] |= ((T << 4) & 0x0FF);\n"
                            "      Dx[1] |= ((T >> 4) & 0x0FF);\n"))
      << a.code();
  EXPECT_EQ(a.p, 2);
  EXPECT_EQ(a.q, 0);
}

TEST(CanSignalPacking, MotorolaPutsTheTopBitsInTheFreeHighBits) {
  packing a;
  a.signals({{"WRITE_I", {{"BITS", "4"}, {"IIN", "3"}}}, {"WRITE_I", {{"BITS", "12"}, {"IIN", "100"}}}});
  a.pack_all('M', 2);
  // The first signal assigns Dx[0] with '=', and the later one ORs into it.
  EXPECT_TRUE(has(a.code(), "   Dx[0] = (T  & (unsigned int)0xf);\n"));
  // Motorola order: bits 8 to 11 of the 12-bit value go to the upper nibble of Dx[0] through (T >>
  // 4) & 0xf0, and its low 8 bits fill Dx[1].
  EXPECT_TRUE(has(a.code(), "   Dx[0] |= ((T >> 4) & (unsigned int)0xf0);\n   Dx[1] = (T & (unsigned int)0xff);\n"))
      << a.code();
  EXPECT_EQ(a.p, 2);
  EXPECT_EQ(a.q, 0);
}

// An empty IIN sends 0 in every order, as a diagnostic message's WRITE_I
// does: the value line is never left without its value.
TEST(CanSignalPacking, EmptyIntegerInputSendsZero) {
  for (char order : {'I', 'M', 'T', 'B'}) {
    packing a;
    // 12 + 4 bits fill exactly two bytes, so every order packs both signals without a layout
    // error.
    a.signals({{"WRITE_I", {{"BITS", "12"}}}, {"WRITE_I", {{"BITS", "4"}, {"IIN", "7"}}}});
    a.pack_all(order, 2);
    EXPECT_TRUE(has(a.code(), "//    Integer Write 12 bits\n   T = 0;\n")) << order << "\n" << a.code();
    EXPECT_FALSE(has(a.code(), "= ;")) << order << "\n" << a.code();
  }
}

TEST(CanSignalPacking, FourBooleansFillOneByte) {
  for (char order : {'I', 'T'}) {
    packing a;
    a.signals({{"WRITE_B", {}}, {"WRITE_B", {}}, {"WRITE_B", {}}, {"WRITE_B", {}}});
    a.pack_all(order, 4);
    const std::string c = a.code();
    if (order == 'I') {
      // With nothing linked, each WRITE_B is a 2-bit state of 0x01. Intel ORs them in at rising
      // shifts: the first at 0, the fourth at 6.
      EXPECT_EQ(count_of(c, "//    Boolean Write 2 bits \n   T = 0x01;\n"), 4);
      EXPECT_TRUE(has(c, "   Dx[0] |= (T << 0);\n"));
      EXPECT_TRUE(has(c, "   Dx[0] |= (T << 6);\n"));
    } else {
      // Each state goes in at the low end and is shifted up by the three
      // after it, so the first ends in bits 6 and 7.
      EXPECT_EQ(count_of(c, "//    Boolean Write 2 bits\n   T = 0x01;\n   Dx[0] = (Dx[0] << 2);\n   Dx[0] += T;\n"), 4);
    }
    // Four 2-bit states use 8 bits, so both orders end the cursor at byte 1, bit 0.
    EXPECT_EQ(a.p, 1);
    EXPECT_EQ(a.q, 0);
  }
}

TEST(CanSignalPacking, BooleanStateFollowsTheLinkedAndConstantInputs) {
  struct row {
    values v;
    std::vector<std::string> link;  // fields linked to mr_b[1], [2], ...
    std::string expect;
  };
  // States rank NOT_SUP 0x03, then ERROR 0x02, then BIN 0x01, else 0x00. Linked fields become
  // tests of their mr_b names in that order, constant fields fold into one value, and "true"
  // counts like "TRUE". A BIN set FALSE with nothing else gives 0.
  const row rows[] = {
      {{}, {"NOT_SUP", "ERROR"}, "   if(mr_b[1] == TRUE)\n      T = 0x03;\n   else if(mr_b[2] == TRUE)\n      T = 0x02;\n"
                                 "   else if (TRUE == TRUE)\n      T = 0x01;\n   else \n      T = 0x00;\n"},
      {{}, {"ERROR", "BIN"}, "   if(mr_b[1] == TRUE)\n      T = 0x02;\n   else if (mr_b[2] == TRUE)\n      T = 0x01;\n"},
      {{{"NOT_SUP", "true"}, {"ERROR", "TRUE"}}, {}, "   T = 0x03;\n   Dx"},
      {{{"ERROR", "TRUE"}}, {}, "   T = 0x02;\n   Dx"},
      {{}, {"BIN"}, "   if (mr_b[1] == TRUE)\n      T = 0x01;\n   else \n      T = 0x00;\n"},
      {{{"BIN", "FALSE"}}, {}, "   T = 0;\n"},
  };
  for (const row& r : rows) {
    packing a;
    a.signals({{"WRITE_B", r.v}});
    int k = 1;
    // k post-increments, so the first listed field is linked to mr_b[1], the second to mr_b[2],
    // and so on.
    for (const std::string& f : r.link) a.feeds.link(gen_test::rec(a.sig(1), f), "mr_b[" + std::to_string(k++) + "]");
    a.pack_all('I', 1);
    EXPECT_TRUE(has(a.code(), r.expect)) << a.code();
  }
}

TEST(CanSignalPacking, IntegerStatusFormDependsOnThePacker) {
  // A linked ERROR on 12 bits: the message packers take the status form
  // only with a linked NOT_SUP; the other packers never for 12 bits.
  for (char order : {'I', 'T', 'B'}) {
    for (bool with_not_sup : {false, true}) {
      packing a;
      a.signals({{"WRITE_I", {{"BITS", "12"}}}});
      a.feeds.link(gen_test::rec(a.sig(1), "IIN"), "mr_i[1]");
      a.feeds.link(gen_test::rec(a.sig(1), "ERROR"), "mr_b[2]");
      if (with_not_sup) a.feeds.link(gen_test::rec(a.sig(1), "NOT_SUP"), "mr_b[3]");
      a.pack_all(order, 1);
      // Only the 'I' message packer with NOT_SUP linked as well takes the status form. Every other
      // case copies mr_i[1] straight into T.
      const bool status = order == 'I' && with_not_sup;
      // Status constants are shifted right by 32 minus the width, 32 - 12 = 20, which brings their
      // top 12 bits down into the field. NOT_SUP is tested before ERROR.
      EXPECT_EQ(has(a.code(), "   if(mr_b[3] == TRUE)\n      T = (0xFF000000 >> 20);\n"
                              "   else if(mr_b[2] == TRUE) {\n      T = (0xFE000000 >> 20);\n      }\n"
                              "   else \n      T = mr_i[1];\n"),
                status)
          << order << with_not_sup << a.code();
      EXPECT_EQ(has(a.code(), "bits\n   T = mr_i[1];\n"), !status) << a.code();
      // In every case T is masked to its 12 bits, 0xfff.
      EXPECT_TRUE(has(a.code(), "   T =(unsigned int)T & (unsigned int)0xfff ;// mask off unused bits\n"));
    }
  }
  packing a;
  a.signals({{"WRITE_I", {{"BITS", "16"}, {"NOT_SUP", "TRUE"}}}, {"WRITE_I", {{"BITS", "32"}, {"ERROR", "TRUE"}}}});
  a.pack_all('B', 2);
  // With constant fields the byte packer writes the status value without a linked NOT_SUP: 16 bits
  // shift by 32 - 16 = 16, and 32 bits by 0. Neither width gets a mask line.
  EXPECT_TRUE(has(a.code(), "   T = (0xFF000000 >> 16);\n"));
  EXPECT_TRUE(has(a.code(), "   T = (0xFE000000 >> 0);\n"));
  EXPECT_FALSE(has(a.code(), "mask off"));
}

TEST(CanSignalPacking, TarqoTwentyFourBitsMostSignificantFirst) {
  packing a;
  a.signals({{"WRITE_I", {{"BITS", "24"}, {"IIN", "5"}}}});
  a.pack_all('T', 1);
  // 24 bits span three bytes with the highest 8 first in Dx[0]. The first two are added with '+=',
  // the last assigned, and the cursor ends at byte 3.
  EXPECT_TRUE(has(a.code(), "   Dx[0] += ((T >> 16) & 0x0FF);\n   Dx[1] += ((T >> 8) & 0x0FF);\n"
                            "   Dx[2] = (T  & (unsigned int)0xff);\n"))
      << a.code();
  EXPECT_EQ(a.p, 3);
}

TEST(CanSignalPacking, FloatAndByteLines) {
  packing a;
  a.signals({{"WRITE_A", {{"AIN", "1.5"}}}, {"WR_BYTE", {{"BIT_0", "FALSE"}}}});
  a.feeds.link(gen_test::rec(a.sig(2), "BIT_3"), "mr_b[4]");
  a.pack_all('M', 2);
  const std::string c = a.code();
  // The real is stored in tr1 and read back through an INTEGER pointer, so T holds its bit
  // pattern. Motorola then writes the four bytes highest first, Dx[0] to Dx[3].
  EXPECT_TRUE(has(c, "            tr1 = " + rclookup(1.5) + "; \n            tpti1 = (INTEGER*)&tr1;\n"
                     "            T = *tpti1; // TEMP_I\n//    Analog Write 32 bits - Big Endian\n"
                     "   Dx[0] = ((T & 0xFF000000) >> 24);\n   Dx[1] = ((T & 0x00FF0000) >> 16);\n"
                     "   Dx[2] = ((T & 0x0000FF00) >> 8);\n   Dx[3] = ((T & 0x000000FF) >> 0);\n"))
      << c;
  // WR_BYTE clears its byte, then ORs one mask per bit. BIT_0 set FALSE adds nothing, the linked
  // BIT_3 becomes a test of mr_b[4], and the other bits shown are ORed in unconditionally up to
  // 0x80.
  EXPECT_TRUE(has(c, "//    Boolean BYTE Write 8 bits \n   Dx[4] = 0x00;\n   Dx[4] |= 0x02;\n   Dx[4] |= 0x04;\n"
                     "   if (mr_b[4] == TRUE)\n      Dx[4] |= 0x08;\n   Dx[4] |= 0x10;\n"))
      << c;
  EXPECT_TRUE(has(c, "   Dx[4] |= 0x80;\n"));
  // 4 bytes of the real plus the 1 of WR_BYTE end the cursor at byte 5.
  EXPECT_EQ(a.p, 5);
}

TEST(CanSignalPacking, ByteArrayForms) {
  packing a;
  // Starting at byte 4 shows that the byte packer indexes Dx from the cursor, not from 0.
  a.p = 4;
  a.signals({{"WRITE_B", {}}, {"WRITE_I", {{"BITS", "14"}, {"IIN", "9"}}}, {"READ_B", {}}});
  a.pack_all('B', 3);
  const std::string c = a.code();
  // The two target bits are first cleared with (0x3 << 0) ^ 0xFF, so older contents of Dx[4]
  // cannot mix into the state.
  EXPECT_TRUE(has(c, "   Dx[4] &= ((0x3 << 0) ^ 0xFF);\t// Clear the 2 bits before writing them\n   Dx[4] |= (T << 0);\n"));
  // The 14-bit value starts at bit 2: shifted up 2, its low byte joins Dx[4], then shifted down 8
  // for Dx[5]. 2 + 14 bits from byte 4 end at byte 6, bit 0.
  EXPECT_TRUE(has(c, "   T = T << 2;\n   Dx[4] |= (T & 0x0FF);\n   T = T >> 8;\n   Dx[5] |= (T & 0x0FF);\n")) << c;
  // The READ_B is not a transmit signal: nothing, the cursor stays.
  EXPECT_EQ(a.p, 6);
  EXPECT_EQ(a.q, 0);
  EXPECT_FALSE(has(c, "READ"));
}

TEST(CanSignalPacking, SimulationWritesTheSignalRegisters) {
  packing a;
  simulate_mode = true;
  a.signals({{"WRITE_B", {}}, {"WRITE_I", {{"BITS", "14"}, {"IIN", "9"}}}, {"WRITE_A", {{"AIN", "2.0"}}}});
  a.pack_all('B', 2);
  const std::string c = a.code();
  // Each of the two packed signals took one simulated address; S3 was not packed by pack_all.
  EXPECT_EQ(can_sim_address_counter, 2);
  // The boolean's 2 bits are read back out of Dx[0] into tus1 and written as one 16-bit register.
  EXPECT_TRUE(has(c, "   tus1=0;\n   tus1=(Dx[0]>>0)&0x03;\n   VURE_vmeWrUint16(0xF0000000,tus1);\n")) << c;
  // A 32-bit T goes out as two 16-bit writes, the high half at the lower address.
  EXPECT_TRUE(has(c, "   VURE_vmeWrUint16(0xF0000010,T>>16);\n   VURE_vmeWrUint16(0xF0000012,T & 0xffff);\n"));
  // The message packers use the address their caller gave.
  take_sim_address(a.sig(3), 0xF8000000UL);
  // The cursor is reset before S3 is packed by hand. The last argument 0 selects the non-Motorola
  // order, as order == 'M' would in pack_all.
  a.p = 4;
  a.q = 0;
  pack_can_signals(a.sig(3), "WRITE_A", "T", "D", "", "", "", 'x', &a.p, &a.q, 0);
  EXPECT_TRUE(has(a.code(), "   VURE_vmeWrReal(0xF8000020," + rclookup(2.0) + ");\n"));
  pack_can_signals_tarqo(a.sig(3), "WRITE_A", "T", "D", "", "", "", 'y', &a.p, &a.q);
  // Packing the same signal again with the TARQO packer adds no second real write.
  EXPECT_EQ(count_of(a.code(), "VURE_vmeWrReal"), 1);
}

TEST(CanSignalPacking, LayoutErrors) {
  struct row {
    std::vector<std::pair<std::string, values>> signals;
    char order;
    std::string message;
  };
  // 7 bits then a 2-bit boolean would straddle bytes 0 and 1. A WR_BYTE or WRITE_A after 2 bits
  // does not start on a byte. 16 does not fit 4 bits, nor -1 an 8-bit field, and these packers
  // refuse READ_ kinds.
  const row rows[] = {
      {{{"WRITE_I", {{"BITS", "7"}, {"IIN", "1"}}}, {"WRITE_B", {}}}, 'I',
       "ERROR:WRITE_B crosses byte boundary in block S2.\n"},
      {{{"WRITE_B", {}}, {"WR_BYTE", {}}}, 'M', "ERROR:WR_BYTE is out of its byte boundry in block S2.\n"},
      {{{"WRITE_B", {}}, {"WRITE_A", {}}}, 'T', "ERROR:WRITE_A is out of its byte boundry in block S2.\n"},
      {{{"WRITE_I", {{"BITS", "4"}, {"IIN", "16"}}}}, 'B', "ERROR:IIN is out of its bit range in block S1.\n"},
      {{{"WRITE_I", {{"BITS", "8"}, {"IIN", "-1"}}}}, 'I', "ERROR:IIN is out of its bit range in block S1.\n"},
      {{{"READ_I", {}}}, 'I', "ERROR:  READ_I: undefined channel type.\n"},
      {{{"READ_A", {}}}, 'T', "ERROR:  READ_A: undefined channel type.\n"},
  };
  for (const row& r : rows) {
    packing a;
    a.signals(r.signals);
    // Each refusal ends the packing with exit code 2 and frames its message in seven newlines on
    // each side.
    auto [code, out] = expect_exit_of([&] { a.pack_all(r.order, static_cast<int>(r.signals.size())); });
    EXPECT_EQ(code, 2) << r.message;
    EXPECT_TRUE(has(out, "\n\n\n\n\n\n\n" + r.message + "\n\n\n\n\n\n\n")) << out;
  }
}

}  // namespace
