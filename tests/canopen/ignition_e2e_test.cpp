// Whole runs with ignition controllers: on the ZEPH main card with and
// without SIMULATE, and refused on a generic target.
#include "canopen/ignition_fixture.h"
#include "core/app_builder.h"

using namespace ign_test;

namespace {

// There are three controllers on one network. I1, node 7, has coils C1 and C2. I2, node 8, is
// turned off by a constant. I3, node 9, has its own SD_OUT_MAP and coil C3.
std::string ignition_app(const std::string& zeph) {
  return zeph + gen_test::template_block("ZEPH_MAIN", "_MASTER.MAIN", {{"CAN_01", "CAN.PA"}}) +
         port("CAN.PA", "CAN.CO") + network("CAN.CO", {"CAN.I1", "CAN.I2", "CAN.I3"}) +
         controller("CAN.I1", "7", {}, {"CAN.C1", "CAN.C2"}) + controller("CAN.I2", "8", {{"ENABLE", "FALSE"}}) +
         controller("CAN.I3", "9", {{"SD_OUT_MAP", "2"}}, {"CAN.C3"}) +
         coil("CAN.C1", {{"APPLY", "FALSE"}}) + coil("CAN.C2", {{"COIL_NUM", "2"}}) + coil("CAN.C3", {{"COIL_NUM", "3"}}) +
         ::app::add_1;
}

// The disabled I2 gets no thread line, so exactly two are written. I1's down table is sized by its
// two coils.
TEST(IgnitionE2e, ZephRunCompilesWithItsThreadLines) {
  e2e::workdir w;
  w.write("app.CDR", ::app::file(ignition_app(::app::zeph)));
  e2e::result r = w.run({"app", "AUTORUN"});
  ASSERT_EQ(r.code, 0) << r.out;
  const std::string vlsp = w.read("tmp_vlsp.c");
  // The two enabled controllers, in the order of the block walk (I3 before I1).
  EXPECT_TRUE(has(vlsp, "      Process_CO_IC4730Sdo(COIC4730_CAN_I3_9,Coil_Dn_CAN_I3_9,Coil_Up_CAN_I3_9);\n"
                        "      Process_CO_IC4730Sdo(COIC4730_CAN_I1_7,Coil_Dn_CAN_I1_7,Coil_Up_CAN_I1_7);\n"))
      << vlsp;
  EXPECT_EQ(count_of(vlsp, "Process_CO_IC4730Sdo("), 2);
  EXPECT_TRUE(has(w.read("tmp_hdr.h"), "extern const CO_IC4730_Coil_Dn Coil_Dn_CAN_I1_7[2];\n"));
}

// A SIMULATE build compiles, and none of the controllers' thread lines are written.
TEST(IgnitionE2e, SimulationRunCompilesWithoutThreadLines) {
  e2e::workdir w;
  w.write("app.CDR", ::app::file(ignition_app(::app::zeph)));
  e2e::result r = w.run({"app", "AUTORUN", "SIMULATE"});
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(w.compile_generated(), "");
  EXPECT_FALSE(has(w.read("tmp_vlsp.c"), "Process_CO_IC4730Sdo"));
}

// Without the ZEPH main card, the controller is refused even when its enable is FALSE, so a
// disabled controller does not get past the platform check.
TEST(IgnitionE2e, RefusedOnAGenericTarget) {
  for (const char* enable : {"TRUE", "FALSE"}) {
    e2e::workdir w;
    w.write("app.CDR", ::app::file(port("CAN.PA", "CAN.CO") + network("CAN.CO", {"CAN.I1"}) +
                                 controller("CAN.I1", "7", {{"ENABLE", enable}}) + ::app::add_1));
    e2e::result r = w.run({"app", "AUTORUN"});
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_TRUE(has(r.out, "\n\nERROR:CO_IC4730 is only supported for the 565 and 5553 platforms.\n\n")) << r.out;
  }
}

}  // namespace
