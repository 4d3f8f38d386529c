// The QUILLANE service-link block and the link initialisation.
#include <gtest/gtest.h>

#include "core/platform.h"
#include "gen_fixture.h"
#include "service/service.h"
#include "service/service_link.h"

namespace {

using gen_test::has;

// A QUILLANE block with two serial port instances and eight TCP channels;
// every output and internal record gets a slot.
ust_block* quillane(gen_fixture& g, gen_test::values v) {
  v["RATEGRP"] = "\"10\"";
  g.read(gen_test::template_block("QUILLANE", "Q", v, {{"RPTserial", 2}, {"RPTtcp", 8}}));
  ust_block* b = g.block("Q");
  gen_test::give_slots(b, 600, [](const ust_fld& f) { return gen_test::owns_storage(f); });
  return b;
}

}  // namespace

TEST(ServiceLink, SerialPortsTcpChannelsAndTheLinkInitialisation) {
  struct {
    bool zeph, sim;
    bool serial, tcp, init, serial_init;
  } cases[] = {
      {false, false, true, false, false, false},  // generic target: the flag only
      {true, false, true, true, true, true},
      {false, true, false, true, true, false},  // simulation: no serial code at all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zeph ? "ZEPH" : "generic") + (c.sim ? " SIMULATE" : ""));
    gen_fixture g;
    pf_zeph = c.zeph;
    simulate_mode = c.sim;
    // The first port is left empty; the second is connected.
    ust_block* b = quillane(g, {{"SER_ADDR_2", "3"}});
    gen_test::feeds fd;
    fd.link(gen_test::rec(b, "SER_PORT_2"), "mr_i[7]").name = "I_NAME";
    gen_service_link_block(b);
    EXPECT_TRUE(gen_service_link_init());
    EXPECT_TRUE(service_link_used);
    const std::string code = g.code(), init = g.file("tmp_init.c");
    EXPECT_TRUE(has(code, "    strncpy(&" + gen_test::rec(b, "CONTROL_ID").value + "[0], ram_ControlID, 40);\n"));
    EXPECT_TRUE(has(init, "  strncpy(&" + gen_test::rec(b, "PROTOCOL_ID").value + "[0], QUILLANE_VERSION, STRINGLENGTH);\n"));
    // The identifier's temporary holds the longest name (259), a blank, the
    // longest date (27) and the end; APP_ID keeps its last byte for the end.
    EXPECT_TRUE(has(init, "  {\n    char tempStr[288];\n    strcpy(tempStr, uvAppName);\n"
                          "    strcpy(&tempStr[strlen(tempStr)], \" \");\n"
                          "    strcpy(&tempStr[strlen(tempStr)], _CdrDate);\n    strncpy(&" +
                              gen_test::rec(b, "APP_ID").value + "[0], tempStr, STRINGLENGTH-1);\n  }\n"))
        << init;
    EXPECT_EQ(has(code, "    if (!QUSerialPorts[1].inUse)\n"), c.serial) << code;
    EXPECT_FALSE(has(code, "QUSerialPorts[0]"));
    EXPECT_EQ(has(code, "    if (!QUTcpPorts[7].inUse)\n"), c.tcp);
    EXPECT_EQ(has(code, "_byteswap_ulong(QUTcpPorts[0].socketAddr);\n"), c.tcp && c.sim);
    EXPECT_EQ(has(init, "#ifdef QUILLANE_LOCK_WRITE_HANDLE\n   ChangeTokenHandle = QUILLANE_LOCK_WRITE_HANDLE;\n#else\n"
                        "   ChangeTokenHandle = 0x81100002;\n#endif\n"),
              c.init);
    EXPECT_EQ(has(init, "   QuillaneInitSerialPort(&mr_i[7], &"), c.serial_init) << init;
    EXPECT_EQ(has(init, "   InitializeQuillane(1, 1, "), c.zeph && !c.sim) << init;
    EXPECT_EQ(g.compile_check("char ram_ControlID[41], ram_ConfigID[41], sys_control_name[41], uvAppName[41], "
                              "_CdrDate[41], buff[16];"),
              "");
    pf_zeph = 0;
    simulate_mode = false;
  }
}

TEST(ServiceLink, NothingToInitialiseOnAGenericTargetWithoutPorts) {
  gen_fixture g;
  EXPECT_FALSE(gen_service_link_init());
  EXPECT_FALSE(service_link_used);
}

TEST(ServiceLink, ASerialPortFedByAnEthernetPortEndsTheRun) {
  for (const char* src : {"UDP_P", "TCP_P", "UDP"}) {
    gen_fixture g;
    ust_block* b = quillane(g, {});
    gen_test::feeds fd;
    fd.link(gen_test::rec(b, "SER_PORT_1"), "mr_i[3]").name = src;
    int code = 0;
    const std::string out = gen_test::console_of([&] { code = gen_fixture::exit_code_of([&] { gen_service_link_block(b); }); });
    EXPECT_EQ(code, 2);
    EXPECT_TRUE(has(out, "\n\n\n\nError:  Error in -Q- SER_PORT connection must be Serial.\n\n\n\n\n")) << out;
  }
}
