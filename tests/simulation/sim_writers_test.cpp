// The writers of simulated registers, variables and signal-table rows, and
// the code of the simulation I/O blocks.
#include <gtest/gtest.h>

#include "core/coder.h"
#include "simulation/sim_map.h"
#include "simulation/sim_tables.h"
#include "simulation/simulation.h"
#include "core/app_builder.h"
#include "simulation/sim_fixture.h"

namespace {

using e2e::contains;

// Access 1 gives only a read case, 2 only a write case, 3 both, and 7 neither. Every register
// still gets its pointer, allocation, reset, free, snapshot lines and name row.
TEST(SimRegisters, AccessChoosesTheSwitchCases) {
  sim_fixture fx;
  dcl_sim_register(0x80010000, SIM_READ_WRITE);
  dcl_sim_register(0xE0000010, SIM_READ);
  dcl_sim_register(0x11000002, SIM_WRITE);
  dcl_sim_register(0x11000004, 7);  // no case at all
  // Access 3: the write case, then the read case; access 1 only a read case,
  // access 2 only a write case.
  EXPECT_EQ(fx.sim("f_simT"),
            "      case 0x80010000:\n         *(Uint16 *)wx80010000 = Val;\n         break;\n"
            "      case 0x11000002:\n         *(Uint16 *)wx11000002 = Val;\n         break;\n");
  EXPECT_EQ(fx.sim("f_simR"),
            "      case 0x80010000:\n         ti1 = *(Uint16 *)wx80010000;\n         break;\n"
            "      case 0xE0000010:\n         ti1 = *(Uint16 *)wxE0000010;\n         break;\n");
  // Every register stands in every other list, in one order.
  const char* names[] = {"wx80010000", "wxE0000010", "wx11000002", "wx11000004"};
  // For each file, the expected text is its format applied to each register name in declaration
  // order, so any reordering or dropped register fails.
  for (const auto& [file, fmt] : std::vector<std::pair<std::string, std::string>>{
           {"tmp_sim.h", "extern \"C\" uint16 *%s;\n"},
           {"f_simH1", "uint16 *%s;\n"},
           {"f_simH2", "extern uint16 *%s;\n"},
           {"tmp_sim.cpp", "      %s = new uint16;\n"},
           {"f_sim1", "      *%s = 0;\n"},
           {"f_sim2", "   delete %s;\n"},
           {"f_simC2", "   *(uint16*)%s=*(uint16*)ss_buffer;\n   ss_buffer = ss_buffer+2;\n"},
           {"f_simC3", "   *(uint16*)ss_buffer=*(uint16*)%s;\n   ss_buffer = ss_buffer+2;\n"}}) {
    std::string want;
    for (const char* n : names) {
      char buf[200];
      std::snprintf(buf, sizeof buf, fmt.c_str(), n);
      want += buf;
    }
    EXPECT_EQ(fx.sim(file), want) << file;
  }
  EXPECT_EQ(fx.sim("f_simC4"),
            "   { &wx80010000, \"wx80010000\" },\n   { &wxE0000010, \"wxE0000010\" },\n"
            "   { &wx11000002, \"wx11000002\" },\n   { &wx11000004, \"wx11000004\" },\n");
  // One 16-bit word per plain register, so four registers count 4.
  EXPECT_EQ(sim_word_count, 4);
}

// The three-word array counts 3 words and each real or int variable counts 2, so the total is 7.
// The array's reset clears 3 × 2 = 6 bytes.
TEST(SimRegisters, ArraysAndVariablesCountTheirWords) {
  sim_fixture fx;
  dcl_sim_register_array(0xE0800000, 3);
  std::string r, i;
  dcl_sim_real_var("SHEET1_N1", "SPEED", r);
  dcl_sim_int_var("SHEET1_N1", "COUNT", i);
  EXPECT_EQ(r, "SHEET1_N1_SPEED");
  EXPECT_EQ(i, "SHEET1_N1_COUNT");
  EXPECT_EQ(sim_word_count, 3 + 2 + 2);
  EXPECT_EQ(fx.sim("tmp_sim.cpp"),
            "      wxE0800000=new uint16[3];\n      SHEET1_N1_SPEED = new float;\n      SHEET1_N1_COUNT = new int;\n");
  EXPECT_EQ(fx.sim("f_sim1"), "      memset(wxE0800000, 0, 6);\n      *SHEET1_N1_SPEED = 0;\n      *SHEET1_N1_COUNT = 0;\n");
  EXPECT_EQ(fx.sim("f_sim2"), "   delete [] wxE0800000;\n   delete SHEET1_N1_SPEED;\n   delete SHEET1_N1_COUNT;\n");
  // The snapshot code moves ss_buffer by 2 bytes per array element and by 4 per float or int
  // variable. f_simC3 writes the same order that f_simC2 reads back.
  EXPECT_EQ(fx.sim("f_simC2"),
            "   for (i=0; i<3; i++)\n      {\n      wxE0800000[i]=*(uint16*)ss_buffer;\n      ss_buffer = ss_buffer+2;\n"
            "      }\n   *SHEET1_N1_SPEED=*(float*)ss_buffer;\n   ss_buffer = ss_buffer+4;\n"
            "   *(int*)SHEET1_N1_COUNT=*(int*)ss_buffer;\n   ss_buffer = ss_buffer+4;\n");
  EXPECT_EQ(fx.sim("f_simC3"),
            "   for (i=0; i<3; i++)\n      {\n      *(uint16*)ss_buffer=wxE0800000[i];\n      ss_buffer = ss_buffer+2;\n"
            "      }\n   *(float*)ss_buffer=*SHEET1_N1_SPEED;\n   ss_buffer = ss_buffer+4;\n"
            "   *(int*)ss_buffer=*(int*)SHEET1_N1_COUNT;\n   ss_buffer = ss_buffer+4;\n");
  EXPECT_TRUE(contains(fx.sim("f_simH1"), "float *SHEET1_N1_SPEED;\nint *SHEET1_N1_COUNT;\n"));
  EXPECT_TRUE(contains(fx.sim("tmp_sim.h"), "extern \"C\" float *SHEET1_N1_SPEED;\nextern \"C\" int *SHEET1_N1_COUNT;\n"));
  // Variables get no switch case and no memory-name row.
  EXPECT_EQ(fx.sim("f_simR") + fx.sim("f_simT"), "");
  EXPECT_EQ(fx.sim("f_simC4"), "   { &wxE0800000, \"wxE0800000\" },\n");
}

// Access 1 rows go to tmp_itab.txt and access 2 rows to tmp_otab.txt. A nonzero sub adds _sub to
// the register name and a pin adds _pin to the type. boolean picks B over A. In these input cases
// a pin gives x and no pin gives o.
TEST(SimRegisters, TableRowsAndCopyLines) {
  sim_fixture fx;
  fx.read(app::block("BSIM_IN", "SHEET1.BIN", {{"RATEGRP", "\"160\""}}));
  ust_block* b = fx.block("SHEET1.BIN");
  struct row_case {
    int access, sub, seq;
    std::string def, text, pin;
    // A nonzero seq labels the row "seq - name "; zero labels it "name text" instead.
    bool boolean;
    std::string row;
  } cases[] = {
      {1, 0, 3, "", "", "", true,
       "\"\",\"BSIM_IN\",\"\",\"wx80010000\",\"\",\"SHEET1.BIN\",\"oB\",\"AI_DEFAULT\",\"3 - SHEET1.BIN \",\"\",\"\",\"\"\n"},
      {1, 2, 0, "1.5", "Load", "CAN_LOAD", false,
       "\"\",\"BSIM_IN_CAN_LOAD\",\"1.5\",\"wx80010000_2\",\"\",\"SHEET1.BIN\",\"xA\",\"AI_DEFAULT\",\"SHEET1.BIN Load\","
       "\"\",\"\",\"\"\n"},
      {2, 1, 0, "", "Out", "", false,
       "\"\",\"BSIM_IN\",\"\",\"wx80010000_1\",\"\",\"SHEET1.BIN\",\"A\",\"AO_DEFAULT\",\"SHEET1.BIN Out\",\"\",\"\",\"\"\n"},
      {2, 0, 12, "TRUE", "", "", true,
       "\"\",\"BSIM_IN\",\"TRUE\",\"wx80010000\",\"\",\"SHEET1.BIN\",\"B\",\"AO_DEFAULT\",\"12 - SHEET1.BIN \",\"\",\"\",\"\"\n"},
  };
  std::string itab, otab;
  for (const auto& c : cases) {
    // Adds the row and collects the expected text of the matching table, keeping the call order.
    add_sim_table_entry(c.access == 1 ? "in1" : "out1", c.access, 0x80010000, c.sub, b, c.def, c.text, c.seq, c.pin,
                        c.boolean);
    (c.access == 1 ? itab : otab) += c.row;
  }
  // Access 3 is neither input nor output here, so neither table nor copy file changes.
  add_sim_table_entry("in1", 3, 0x80010000, 0, b, "", "", 1, "", true);  // writes nothing
  EXPECT_EQ(fx.sim("tmp_itab.txt"), itab);
  EXPECT_EQ(fx.sim("tmp_otab.txt"), otab);
  // Each input row adds one line copying a float from pb, and each output row one line writing a
  // float to pb. pb advances by sizeof(float) each time.
  EXPECT_EQ(fx.sim("tmp_copy.cpp"), "   *in1=*(float *)pb; //SHEET1.BIN\n   pb = pb + sizeof(float);\n"
                                   "   *in1=*(float *)pb; //SHEET1.BIN\n   pb = pb + sizeof(float);\n");
  EXPECT_EQ(fx.sim("f_simC1"), "   *(float *)pb = out1; //SHEET1.BIN\n   pb=pb+sizeof(float);\n"
                               "   *(float *)pb = out1; //SHEET1.BIN\n   pb=pb+sizeof(float);\n");
}

// Runs the same four blocks with and without SIMULATE. Only the simulated run assigns addresses:
// inputs at 0x80010000 and 0x80010004, outputs at 0x80030000 and 0x80030004.
TEST(SimBlocks, AddressesAndCodeInAndOutOfSimulation) {
  const std::string blocks = app::block("ASIM_IN", "SHEET1.A1", {{"RATEGRP", "\"160\""}}) +
                             app::block("ASIM_OUT", "SHEET1.A2", {{"RATEGRP", "\"160\""}, {"IN", "2.0"}}) +
                             app::block("BSIM_IN", "SHEET1.B1", {{"RATEGRP", "\"160\""}}) +
                             app::block("BSIM_OUT", "SHEET1.B2", {{"RATEGRP", "\"160\""}, {"IN", "TRUE"}});
  for (bool sim : {true, false}) {
    SCOPED_TRACE(sim ? "SIMULATE" : "control");
    sim_fixture fx;
    simulate_mode = sim;
    fx.read(blocks);
    if (sim) assign_sim_block_addresses(block_tree);
    for (auto [name, out] : {std::pair{"SHEET1.A1", "mr_r[1]"}, {"SHEET1.A2", "mr_r[2]"}, {"SHEET1.B1", "mr_b[1]"},
                             {"SHEET1.B2", "mr_b[2]"}}) {
      ust_block* b = fx.block(name);
      // Sets the block's last field to the variable name the generated code assigns, such as
      // mr_r[1].
      b->flds.back().value = out;
    }
    gen_asim_in(fx.block("SHEET1.A1"));
    gen_bsim_in(fx.block("SHEET1.B1"));
    gen_asim_out(fx.block("SHEET1.A2"));
    gen_bsim_out(fx.block("SHEET1.B2"));
    if (sim) {
      EXPECT_EQ(fx.code(),
                "   mr_r[1] = VURE_vmeRdReal(0x80010000);\n   mr_b[1] = VURE_vmeRdUint16(0x80010004);\n"
                "   VURE_vmeWrReal(0x80030000,RC_2_0);\n   mr_r[2] = RC_2_0;\n"
                "   VURE_vmeWrUint16(0x80030004,TRUE);\n   mr_b[2] = TRUE;\n");
      // The two boolean blocks are each numbered 1, one as an input and one as an output.
      EXPECT_EQ(fx.block("SHEET1.B1")->blockNum, 1);
      EXPECT_EQ(fx.block("SHEET1.B2")->blockNum, 1);
    } else {
      // Out of simulation the inputs become the constants 0.0 and FALSE, and the outputs write
      // nothing.
      EXPECT_EQ(fx.code(), "mr_r[1] = 0.0;\nmr_b[1] = FALSE;\n");
    }
  }
}

// An analog value takes two words: its float bits go out as the high word (>>16) and the low word
// (& 0xffff), and the output joins them back the same way.
TEST(SimBlocks, RegistersRowsAndConversions) {
  sim_fixture fx;
  fx.read(app::block("ASIM_IN", "SHEET1.A1", {{"RATEGRP", "\"160\""}}) +
          app::block("ASIM_OUT", "SHEET1.A2", {{"RATEGRP", "\"160\""}}) +
          app::block("BSIM_IN", "SHEET1.B1", {{"RATEGRP", "\"160\""}}) +
          app::block("BSIM_OUT", "SHEET1.B2", {{"RATEGRP", "\"160\""}}));
  assign_sim_block_addresses(block_tree);
  sim_map_blocks(block_tree);
  // Each table numbers its rows from 1, giving "1 - SHEET1.A1" and then "2 - SHEET1.B1".
  EXPECT_EQ(fx.sim("tmp_itab.txt"),
            "\"\",\"ASIM_IN\",\"\",\"wx80010000\",\"\",\"SHEET1.A1\",\"oA\",\"AI_DEFAULT\",\"1 - SHEET1.A1 \",\"\",\"\",\"\"\n"
            "\"\",\"BSIM_IN\",\"\",\"wx80010004\",\"\",\"SHEET1.B1\",\"oB\",\"AI_DEFAULT\",\"2 - SHEET1.B1 \",\"\",\"\",\"\"\n");
  EXPECT_EQ(fx.sim("tmp_otab.txt"),
            "\"\",\"ASIM_OUT\",\"\",\"wx80030000\",\"\",\"SHEET1.A2\",\"A\",\"AO_DEFAULT\",\"1 - SHEET1.A2 \",\"\",\"\",\"\"\n"
            "\"\",\"BSIM_OUT\",\"\",\"wx80030004\",\"\",\"SHEET1.B2\",\"B\",\"AO_DEFAULT\",\"2 - SHEET1.B2 \",\"\",\"\",\"\"\n");
  // An input's conversion follows its copy line; an output's precedes it.
  EXPECT_EQ(fx.sim("tmp_copy.cpp"),
            "   *in1=*(float *)pb; //SHEET1.A1\n   pb = pb + sizeof(float);\n   iTemp1 = *(int*)in1;\n"
            "   *(uint16 *)wx80010000 = (uint16)(iTemp1>>16);\n   *(uint16 *)wx80010002 = (uint16)(iTemp1 & 0xffff);\n"
            "   *in1=*(float *)pb; //SHEET1.B1\n   pb = pb + sizeof(float);\n   *(uint16 *)wx80010004 = *in1;\n");
  EXPECT_EQ(fx.sim("f_simC1"),
            "   iTemp1 = ((*(uint16 *)wx80030000)<<16)|((*(uint16 *)wx80030002)&0xffff);\n"
            "   out1 = *(float*)&iTemp1;\n   *(float *)pb = out1; //SHEET1.A2\n   pb=pb+sizeof(float);\n"
            "   out1 = *(uint16 *)wx80030004;\n   *(float *)pb = out1; //SHEET1.B2\n   pb=pb+sizeof(float);\n");
  // The low word of an analog block has no row of its own but is a register.
  EXPECT_TRUE(contains(fx.sim("f_simR"), "case 0x80010002:"));
  EXPECT_TRUE(contains(fx.sim("f_simT"), "case 0x80030002:"));
  // Two words for each analog block and one for each boolean block: 2 + 2 + 1 + 1 = 6.
  EXPECT_EQ(sim_word_count, 6);
}

}  // namespace
