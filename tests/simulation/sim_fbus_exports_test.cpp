// The field-bus blocks in the simulation, the exported getters and the
// free-time function.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/app_builder.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/reader.h"
#include "serial/modbus.h"
#include "simulation/sim_fixture.h"
#include "simulation/sim_map.h"
#include "simulation/sim_tables.h"
#include "simulation/simulation.h"

namespace {

using e2e::contains;

// Builds an FBUS_BI block with no parameters and `channels` empty repeat instances, one per binary
// channel.
std::string bi(const std::string& name, int channels) {
  return app::block("FBUS_BI", name, {}, std::vector<app::values>(static_cast<size_t>(channels)));
}

// A master listing the blocks named, in order.
void list_blocks(ust_block* master, const std::vector<std::string>& names) {
  // Only fields whose template has kind 1 and the name "RPT" are rewritten. Each one's first
  // sub-field is used as the prototype, so the group must already hold at least one entry or at()
  // throws. The group then gets one copy of it per name, in the given order.
  for (ust_fld& g : master->flds) {
    if (!g.tpl || g.tpl->kind != 1 || g.tpl->name != "RPT") continue;
    ust_fld proto = g.sub.at(0);
    g.sub.clear();
    for (const auto& n : names) {
      proto.value = n;
      g.sub.push_back(proto);
    }
  }
}

// Gives `n` identical repeat instances. Every channel of a block built from it carries the same
// parameter values.
std::vector<app::values> aio_in(int n, const app::values& v) { return std::vector<app::values>(static_cast<size_t>(n), v); }

class FieldBus : public testing::Test {
 protected:
  // Reads one master and the blocks it lists: an FBUS_AIO, five FBUS_BI (four with 1 channel, one
  // with 18) and a SIGNED FBUS_AI.
  void read_app() {
    // FBUS_AIO: 3 inputs, 2 outputs (the builder gives both groups three
    // instances; the outputs are cut to two below).
    fx.read(app::block("FBUS_M", "SHEET1.M", {{"RATEGRP", "\"160\""}}) + app::block("FBUS_AIO", "SHEET1.AIO", {}, aio_in(3, {{"AI_G_", "2.5"}, {"AI_BH_", "100"}, {"AO_G_", "0.5"}, {"AO_RH_", "4095"}})) +
            bi("SHEET1.B1", 1) + bi("SHEET1.B2", 1) + bi("SHEET1.B3", 1) + bi("SHEET1.B4", 1) +
            bi("SHEET1.B18", 18) + app::block("FBUS_AI", "SHEET1.AI", {{"AI_TYPE", "\"SIGNED\""}}, aio_in(1, {{"AI_O_", "-1.5"}})));
    ust_block* aio = fx.block("SHEET1.AIO");
    for (ust_fld& g : aio->flds)
      if (g.tpl && g.tpl->name == "RPTo") g.sub.resize(16);
    // Every LNK_ERR_ sub-field of the master is pointed at mr_b[7]. The copy code checked in the
    // test writes that element.
    for (ust_fld& g : fx.block("SHEET1.M")->flds)
      for (ust_fld& f : g.sub)
        if (f.tpl && f.tpl->name == "LNK_ERR_") f.value = "mr_b[7]";
    // The empty entry and the unknown "SHEET1.NONE" are listed on purpose. The addresses checked
    // in the test show that neither takes a slot: B1 gets 0x200, and B2 gets 0x300 despite the
    // empty entry before it.
    list_blocks(fx.block("SHEET1.M"),
                {"SHEET1.AIO", "SHEET1.B1", "", "SHEET1.B2", "SHEET1.NONE", "SHEET1.B3", "SHEET1.B4", "SHEET1.B18",
                 "SHEET1.AI"});
  }
  sim_fixture fx;
};

TEST_F(FieldBus, RangesRegistersAndRows) {
  read_app();
  sim_map_fbus_master(fx.block("SHEET1.M"));
  // The master 0x80050000, the FBUS_AIO 0x80050100; its outputs lie in the
  // range of number 5, which the fourth FBUS_BI after it passes over.
  EXPECT_EQ(sim_addr(fx.block("SHEET1.AIO")), 0x80050100u);
  EXPECT_EQ(sim_addr(fx.block("SHEET1.B1")), 0x80050200u);
  EXPECT_EQ(sim_addr(fx.block("SHEET1.B2")), 0x80050300u);
  EXPECT_EQ(sim_addr(fx.block("SHEET1.B3")), 0x80050400u);
  // B3 sits at 0x400 and B4 jumps to 0x600, because 0x500 is the range taken by the AIO's outputs.
  EXPECT_EQ(sim_addr(fx.block("SHEET1.B4")), 0x80050600u);
  EXPECT_EQ(sim_addr(fx.block("SHEET1.B18")), 0x80050700u);
  // The input table is read back as text, and whole rows are matched, quotes and separators
  // included.
  const std::string itab = fx.sim("tmp_itab.txt");
  EXPECT_TRUE(contains(itab, "\"\",\"FBUS_M_LNK_ERR_1\",\"0\",\"wx80050000\",\"\",\"SHEET1.M\",\"xB\",\"AI_DEFAULT\","
                             "\"SHEET1.M LNK_ERR_1 (1=true)\",\"\",\"\",\"\"\n"))
      << itab;
  // 18 channels: two registers; channel 16 is bit 0 of the second.
  EXPECT_TRUE(contains(itab, "\"wx80050701\",\"\",\"SHEET1.B18\",\"oB\",\"AI_DEFAULT\",\"17 - SHEET1.B18 \""));
  EXPECT_TRUE(contains(itab, "\"wx80050701_1\",\"\",\"SHEET1.B18\",\"oB\",\"AI_DEFAULT\",\"18 - SHEET1.B18 \""));
  const std::string copy = fx.sim("tmp_copy.cpp");
  // For each binary channel the copy code reads a float from pb and advances pb by one float. It
  // then ORs the value into the register, shifted by the channel's bit. The register is cleared
  // before its first channel.
  EXPECT_TRUE(contains(copy, "   *(uint16 *)wx80050701=0; //SHEET1.B18\n   *in1=*(float *)pb; //SHEET1.B18\n"
                             "   pb = pb + sizeof(float);\n   *(uint16 *)wx80050701+=((int)(*in1))<<0; //SHEET1.B18\n"));
  EXPECT_TRUE(contains(copy, "   if (*in1 == 0)\n      mr_b[7] = FALSE;  /* LNK_ERR */\n   else\n"
                             "      mr_b[7] = TRUE;  /* LNK_ERR */\n"));
  // A SIGNED FBUS_AI passes type 1; an FBUS_AIO's outputs lie 0x400 above its base.
  EXPECT_TRUE(contains(copy, "   FbusAi(in1, 1, -1.5, 0, 0, 0, 0, 1,(uint16 *)wx80050800); //SHEET1.AI\n")) << copy;
  // The AIO's inputs carry gain 2.5 and bias 100. Its third input is register 0x102, the third
  // after its base 0x100.
  EXPECT_TRUE(contains(copy, "   FbusAi(in1, 2.5, 0, 100, 0, 0, 0, 0,(uint16 *)wx80050102); //SHEET1.AIO\n"));
  // The AIO's outputs carry gain 0.5 and a range high of 4095. Register 0x501 is its second
  // output.
  EXPECT_TRUE(contains(fx.sim("f_simC1"), "   FbusAo(&out1, 0.5, 0, 0, 0, 4095, 0,(uint16 *)wx80050501); //SHEET1.AIO\n"))
      << fx.sim("f_simC1");
  // No third output register exists, so the outputs number two.
  EXPECT_FALSE(contains(fx.sim("f_simC1"), "wx80050502"));
  // The link-error row has no register of its own.
  EXPECT_FALSE(contains(fx.sim("tmp_sim.h"), "wx80050000;"));
  // Each register is declared to the simulation as an extern "C" pointer to uint16.
  EXPECT_TRUE(contains(fx.sim("tmp_sim.h"), "extern \"C\" uint16 *wx80050701;\n"));

  // The free-time exchange packs inputs before each block's function and
  // unpacks outputs after it.
  gen_sim_exports();
  const std::string sim1 = fx.sim("f_sim1");
  const std::string aio = block_cname(fx.block("SHEET1.AIO")), b1 = block_cname(fx.block("SHEET1.B1")),
                    b18 = block_cname(fx.block("SHEET1.B18"));
  EXPECT_TRUE(contains(sim1, "extern \"C\" PROCESS " + aio + "_i(void *lpvoid);\nextern \"C\" PROCESS " + aio +
                                 "_o(void *lpvoid);\nextern \"C\" PROCESS " + b1 + "(void *lpvoid);\n"))
      << sim1;
  // Each buffer is two bytes per register: three inputs give malloc(6) and two outputs give
  // malloc(4). Inputs are packed by value (*wx...) before the block's _i function runs. Outputs
  // are unpacked through the register pointers after its _o function runs. A single-channel
  // FBUS_BI is passed its register directly, with no buffer.
  EXPECT_TRUE(contains(sim1, "   Buf=(char *)malloc(6);\n   PackFieldBusData(3, Buf ,*wx80050100,*wx80050101,"
                             "*wx80050102);\n   " + aio + "_i(Buf);\n   free(Buf);\n   Buf=(char *)malloc(4);\n   " +
                                 aio + "_o(Buf);\n   UnPackFieldBusData(2, Buf ,wx80050500,wx80050501);\n"
                                       "   free(Buf);\n   " + b1 + "(wx80050200);\n"));
  // The 18-channel block has two registers, so its buffer is 4 bytes.
  EXPECT_TRUE(contains(sim1, "   Buf=(char *)malloc(4);\n   PackFieldBusData(2, Buf ,*wx80050700,*wx80050701);\n   " +
                                 b18 + "(Buf);\n   free(Buf);\n"));
}

// The field-bus packing functions as written, compiled and run on this host.
TEST(SimExports, PackAndUnpackFieldBusDataOnTheHost) {
  // No application is read here; the packing functions are written regardless.
  sim_fixture fx;
  gen_sim_exports();
  const std::string sim1 = fx.sim("f_sim1");
  // Cuts the generated text from the PackFieldBusData definition up to the PROCESS typedef. That
  // slice is expected to hold both packing functions and nothing that needs the simulation
  // headers.
  const size_t b = sim1.find("void PackFieldBusData("), e = sim1.find("typedef unsigned int        PROCESS;");
  ASSERT_NE(b, std::string::npos);
  ASSERT_NE(e, std::string::npos);
  e2e::workdir w;
  // The slice is compiled with only stdarg, stdio and a uint16 typedef. This proves it depends on
  // nothing else.
  e2e::write_file(w / "pack.cpp", "#include <stdarg.h>\n#include <stdio.h>\ntypedef unsigned short uint16;\n" +
                                      sim1.substr(b, e - b) +
                                      "int main() {\n  unsigned short buf[3];\n  uint16 a, b, c;\n"
                                      "  PackFieldBusData(3, (char *)buf, 0x1234, 0xFFFF, 7);\n"
                                      "  printf(\"%04X %04X %04X\\n\", buf[0], buf[1], buf[2]);\n"
                                      "  UnPackFieldBusData(3, (char *)buf, &a, &b, &c);\n"
                                      "  printf(\"%04X %04X %04X\\n\", a, b, c);\n  return 0;\n}\n");
  const std::string dir = e2e::quote(w.path().string());
  // A zero status needs both the compile and the run to succeed. Compiler messages are shown when
  // it fails.
  ASSERT_EQ(std::system(("cd " + dir + " && c++ -w pack.cpp -o pack > cc.out 2>&1 && ./pack > run.out").c_str()), 0)
      << w.read("cc.out");
  // Values printed as four hex digits must survive packing and unpacking unchanged. 0xFFFF shows
  // no sign extension and 7 prints as 0007.
  EXPECT_EQ(w.read("run.out"), "1234 FFFF 0007\n1234 FFFF 0007\n");
}

TEST(SimExports, GettersModbusLimitsAndAppName) {
  {
    sim_fixture fx;
    gen_sim_exports();
    const std::string sim1 = fx.sim("f_sim1");
    // With an empty fixture the last rate group reported is 5.
    EXPECT_TRUE(contains(sim1, "extern \"C\" __declspec( dllexport ) int GetLastRateGroup()\n   {\n   return 5;\n   }\n"));
    // Without user blocks no user-block getter is written.
    EXPECT_FALSE(contains(sim1, "zun_get_user_block"));
    EXPECT_TRUE(contains(sim1, "extern \"C\" __declspec( dllexport ) int zun_get_locSecurity(int num, INTEGER* "
                               "SecurityNum, INTEGER* SecurityPwd);\n"));
    // Without Modbus blocks the copy loops run over no entry.
    EXPECT_TRUE(contains(sim1, "   *ll = &LLSetup[0];\n   for (i=0; i<0; i++)\n"));
    EXPECT_TRUE(contains(fx.file("tmp_ram.c"), "__declspec(dllexport) float* GetMR_R();\nfloat* GetMR_R()\n   {\n"
                                               "   return &mr_r[0];\n   }\n"));
    // tmp_ee.c must contain exactly these two getters and nothing else.
    gen_app_name_exports();
    EXPECT_EQ(fx.file("tmp_ee.c"),
              "__declspec(dllexport) const char * GetAppName();\nconst char * GetAppName()\n   {\n   return uvAppName;\n"
              "   }\n__declspec(dllexport) char * GetCfgID();\nchar * GetCfgID()\n   {\n   return ee_ConfigID;\n   }\n");
  }
  {
    sim_fixture fx;
    // Naming one user block adds the name getter but still no mappings getter.
    userblock_names = {"SHEET1.USER"};
    gen_sim_exports();
    const std::string sim1 = fx.sim("f_sim1");
    EXPECT_TRUE(contains(sim1, "int zun_get_user_block_name(int which_one, char* name, int* total_user_blocks)\n"));
    EXPECT_FALSE(contains(sim1, "zun_get_user_block_mappings"));
  }
  // Each case sets the Modbus slave and master counts. A null message means generation must
  // finish. Otherwise it must exit with code 2 and print the message.
  struct limit_case {
    int slaves, masters;
    const char* message;
  } cases[] = {{200, 200, nullptr},
               {201, 0, "ERROR: Must have less than 200 Modbus Slave Blocks to use MirTos"},
               {0, 201, "ERROR: Must have less than 200 Modbus Master Repeats to use MirTos"}};
  for (const auto& c : cases) {
    sim_fixture fx;
    modbus_slave_setup_count = c.slaves;
    modbus_master_setup_count = c.masters;
    // Stdout is captured so the error text can be matched.
    testing::internal::CaptureStdout();
    // The code stays -1 unless generation throws coder_exit_exception.
    int code = -1;
    try {
      gen_sim_exports();
    } catch (const coder_exit_exception& e) {
      code = e.code;
    }
    const std::string out = testing::internal::GetCapturedStdout();
    if (c.message) {
      EXPECT_EQ(code, 2);
      EXPECT_TRUE(contains(out, c.message)) << out;
    } else {
      EXPECT_EQ(code, -1) << out;
      // At the limit of 200 the copy loop runs over all 200 entries.
      EXPECT_TRUE(contains(fx.sim("f_sim1"), "   for (i=0; i<200; i++)\n"));
    }
  }
}

}  // namespace
