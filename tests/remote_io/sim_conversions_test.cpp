// The simulator's conversions of the remote I/O channels against the
// channels' own simulation code: a value the simulator gives goes through
// the conversion into the simulated registers and comes out of the channel
// code as it went in; an output goes the other way.
#include <cstdlib>
#include <filesystem>

#include "canopen/devices_fixture.h"
#include "can/can_network_blocks.h"
#include "remote_io/remote_io.h"

using gen_test::has;

namespace {

struct conversion_app : gen_fixture {
  // Reads a node and its channel C, gives their outputs and internals
  // slots, and writes the channel's simulation code.
  conversion_app(const std::string& node_type, const std::string& pin, const std::string& channel_type,
                 const gen_test::values& channel) {
    simulate_mode = true;
    sim_status_reg_count = 0;
    read(co_test::block(node_type, "N", {{"NODE_ID", "5"}, {pin, "C"}}) + co_test::block(channel_type, "C", channel));
    gen_test::give_slots(block("N"), 1000, gen_test::owns_storage);
    gen_test::give_slots(block("C"), 100, gen_test::owns_storage);
    ust_block* c = block("C");
    EXPECT_TRUE(remote_channel_block_codegen(c->type(), c));
    simulate_mode = false;
  }
  ~conversion_app() { simulate_mode = false; }

  std::string slot(const std::string& b, const std::string& f) { return gen_test::rec(block(b), f).value; }
  // The C text of the register n counts before the channel's last one, in
  // the input space (0xE...) or, for write, the output space (0xE8...).
  std::string reg(int back, bool write = false) {
    const unsigned long last = static_cast<unsigned int>(channel_sim_addr(block("C")));
    const unsigned long a = last - 16UL * static_cast<unsigned long>(back) + (write ? 0x08000000UL : 0);
    char t[48];
    std::snprintf(t, sizeof t, "reg(0x%lXu)", a);
    return t;
  }

  // Runs body with the conversions of the simulation runtime, registers by
  // address, the node active, and cycle() running the channel code.
  std::string run(const std::string& body) {
    const std::string root = std::filesystem::path(FIXTURE_DIR).parent_path().parent_path().string();
    std::string c = "#include \"" + root + "/runtime/sim/sim_op.c\"\n#include <stdio.h>\n";
    for (const auto& n : rc_table()) c += "#define " + n.name + " " + rc_fixed_text(n.value) + "\n";
    c += "REAL mr_r[2000]; INTEGER mr_i[2000]; VLBOOLEAN mr_b[2000]; int io_lock;\n"
         "int IsIOLockSet(void) { return io_lock; }\n"
         "static uint16 regs[2][4096];\n"
         "static uint16* reg(VMEADDRESS a) { return &regs[(a >> 27) & 1][(a & 0xFFFFF) >> 4]; }\n"
         "Uint16 VURE_vmeRdUint16(VMEADDRESS a) { return *reg(a); }\n"
         "void VURE_vmeWrUint16(VMEADDRESS a, Uint16 v) { *reg(a) = v; }\n"
         "static void cycle(void) {\n REAL tr1, tr2, tr3; unsigned short tus1; short ts1;\n" +
         code() + "\n}\nint main(void) {\n float in, in2, fault, cj, out;\n" + slot("N", "ACTIVE") +
         " = TRUE;\n" + body + "\nreturn 0;\n}\n";
    const std::string dir = std::filesystem::path(f_hdr.path()).parent_path().string();
    e2e::write_file(dir + "/conv.c", c);
    const std::string cmd = "cc -std=gnu99 -w -DSIMULATION -I " + e2e::quote(SIM_INCLUDE) + " -I " +
                            e2e::quote(RUNTIME_INCLUDE) + " -o " + e2e::quote(dir + "/conv") + " " +
                            e2e::quote(dir + "/conv.c") + " -lm > " + e2e::quote(dir + "/conv.out") + " 2>&1 && " +
                            e2e::quote(dir + "/conv") + " > " + e2e::quote(dir + "/conv.run");
    if (std::system(cmd.c_str()) != 0) {
      ADD_FAILURE() << e2e::read_file(dir + "/conv.out") << "\n--- conv.c ---\n" << c;
      return "";
    }
    return e2e::read_file(dir + "/conv.run");
  }
  std::string print(const std::string& field, const char* format = "%g") {
    return std::string("printf(\"") + format + "\\n\", (double)" + slot("C", field) + ");\n";
  }
};

// Units codes of the copy lines: 0 degrees C, 1 degrees F, 2 ohms or
// millivolts (the model's third unit of a thermocouple is volts).
TEST(RemoteSimConversions, TemperatureChannels) {
  {
    conversion_app a("JV_RTD_8C", "CH_1", "JV_RTD", {{"LO_SP", "0.0"}, {"HI_SP", "900.0"}});
    // Value register one count back, fault register last.
    const std::string rtd = "JV_RTD(&in, &fault, 1.0, 0.0, 0, %d, 1, 2, " + a.reg(1) + ", " + a.reg(0) + ");\n";
    auto call = [&](int model_units) {
      std::string t = rtd;
      t.replace(t.find("%d"), 2, std::to_string(model_units));
      return t;
    };
    const std::string out = a.run("in = 21.5; fault = 0;\n" + call(0) + "cycle();\n" + a.print("JV_RTD") +
                                  a.print("FAULT", "%.0f") + "in = 70.7;\n" + call(1) + "cycle();\n" +
                                  a.print("JV_RTD", "%.1f") + "fault = 1;\n" + call(0) + "cycle();\n" +
                                  a.print("FAULT", "%.0f"));
    // 21.5 C; 70.7 F is 21.5 C to the count's sixteenth of a degree; the
    // fault in bit 15.
    EXPECT_EQ(out, "21.5\n0\n21.5\n1\n");
  }
  {
    conversion_app a("JV_RTD_8C", "CH_1", "JV_RTD",
                     {{"UNITS", "\"F\""}, {"GAIN", "2.0"}, {"OFFSET", "1.0"}, {"LO_SP", "0.0"}, {"HI_SP", "900.0"}});
    const std::string out = a.run("in = 21.5; fault = 0;\nJV_RTD(&in, &fault, 2.0, 1.0, 1, 0, 1, 2, " + a.reg(1) +
                                  ", " + a.reg(0) + ");\ncycle();\n" + a.print("JV_RTD", "%.1f"));
    EXPECT_NEAR(std::atof(out.c_str()), 70.7, 0.23) << out;
  }
  {
    conversion_app a("JV_RTD_8C", "CH_1", "JV_RTD", {{"UNITS", "\"ohms\""}, {"LO_SP", "0.0"}, {"HI_SP", "900.0"}});
    const std::string out = a.run("in = 138.5; fault = 0;\nJV_RTD(&in, &fault, 1.0, 0.0, 2, 2, 1, 2, " + a.reg(1) +
                                  ", " + a.reg(0) + ");\ncycle();\n" + a.print("JV_RTD"));
    EXPECT_EQ(out, "138.5\n");
  }
  {
    // Raw two counts back, cold junction one, fault last; type K is 0.
    conversion_app a("JV_TC_8C", "CH_1", "JV_TC", {{"TC_TYPE", "\"K\""}, {"LO_SP", "0.0"}, {"HI_SP", "900.0"}});
    const std::string tc = "JV_TC(&in, &cj, &fault, 1.0, 0.0, 0, 0, 0, " + a.reg(2) + ", " + a.reg(0) + ", " +
                           a.reg(1) + ");\n";
    EXPECT_EQ(a.run("in = 500.25; cj = 24.5; fault = 0;\n" + tc + "cycle();\n" + a.print("JV_TC") + a.print("JV_CJ")),
              "500.25\n24.5\n");
  }
  {
    conversion_app a("JV_TC_8C", "CH_1", "JV_TC",
                     {{"TC_TYPE", "\"J\""}, {"UNITS", "\"mV\""}, {"LO_SP", "0.0"}, {"HI_SP", "90.0"}});
    // Type J (1) at 2 to the 17 counts per volt; the model gives volts.
    const std::string tc = "JV_TC(&in, &cj, &fault, 1.0, 0.0, 2, 1, 2, " + a.reg(2) + ", " + a.reg(0) + ", " +
                           a.reg(1) + ");\n";
    EXPECT_EQ(a.run("in = 0.015625; cj = 0; fault = 0;\n" + tc + "cycle();\n" + a.print("JV_TC")), "15.625\n");
  }
}

TEST(RemoteSimConversions, AnalogInputAndOutput) {
  {
    conversion_app a("JV_AIO_10C", "AI_1", "JV_AI",
                     {{"VAL_MIN", "0.0"}, {"VAL_MAX", "100.0"}, {"LO_SP", "0.0"}, {"HI_SP", "100.0"}});
    // Current (1): 37.5 % of 4..20 mA is 10 mA.
    const std::string ai = "JV_AI(&in, &fault, 1.0, 0.0, 1, 0.0, 100.0, " + a.reg(1) + ", " + a.reg(0) + ");\n";
    EXPECT_EQ(a.run("in = 37.5; fault = 0;\n" + ai + "cycle();\n" + a.print("JV_AI") + a.print("FAULT", "%.0f") +
                    "fault = 1;\n" + ai + "cycle();\n" + a.print("FAULT", "%.0f")),
              "37.5\n0\n1\n");
  }
  {
    conversion_app a("JV_AIO_10C", "AI_1", "JV_AI",
                     {{"CONF", "\"VOLTAGE\""}, {"VAL_MIN", "0.0"}, {"VAL_MAX", "50.0"}, {"LO_SP", "0.0"}, {"HI_SP", "50.0"}});
    const std::string ai = "JV_AI(&in, &fault, 1.0, 0.0, 2, 0.0, 50.0, " + a.reg(1) + ", " + a.reg(0) + ");\n";
    EXPECT_EQ(a.run("in = 12.5; fault = 0;\n" + ai + "cycle();\n" + a.print("JV_AI")), "12.5\n");
  }
  {
    conversion_app a("JV_AIO_10C", "AO_1", "JV_AO_420", {{"IN", "62.5"}, {"VAL_4", "0.0"}, {"VAL_20", "100.0"}});
    // The output two counts back in the output space, the read-back one
    // count back, the fault last.
    const std::string ao = "JV_AO_420(&out, 1.0, 0.0, 0.0, 100.0, 0, fault, " + a.reg(2, true) + ", " + a.reg(1) +
                           ", " + a.reg(0) + ");\n";
    EXPECT_EQ(a.run("fault = 0;\ncycle();\n" + ao + "printf(\"%g\\n\", out);\ncycle();\n" + a.print("RDBK_MA")),
              "62.5\n14\n");
  }
}

TEST(RemoteSimConversions, BinaryInputAndOutput) {
  {
    conversion_app a("JV_BI_16C", "CH_11", "JV_BIN", {});
    const std::string bi = "JV_BI(&in, 10, " + a.reg(0) + ");\n";
    EXPECT_EQ(a.run("in = 1;\n" + bi + "cycle();\n" + a.print("JV_BIN", "%.0f") + "in = 0;\n" + bi + "cycle();\n" +
                    a.print("JV_BIN", "%.0f")),
              "1\n0\n");
  }
  {
    conversion_app a("JV_BO_16C", "CH_1", "JV_BOUT", {{"IN", "TRUE"}});
    // The output one count back in the output space, the read-back last.
    const std::string bo = "JV_BO(&out, " + a.reg(1, true) + ", " + a.reg(0) + ", %d);\n";
    auto call = [&](int error) {
      std::string t = bo;
      t.replace(t.find("%d"), 2, std::to_string(error));
      return t;
    };
    EXPECT_EQ(a.run("cycle();\n" + call(0) + "printf(\"%g\\n\", out);\ncycle();\n" + a.print("RDBK", "%.0f") +
                    call(1) + "cycle();\n" + a.print("RDBK", "%.0f")),
              "1\n1\n0\n");
  }
}

}  // namespace
