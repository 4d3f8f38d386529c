// Whole runs of CANopen device applications whose inputs the generated C
// could not use: an empty input without a default, a node number that is
// not an integer, a tune limit that is not a number. Each is refused before
// any build, naming the block and the field; what stays compiles.
#include "canopen/devices_fixture.h"
#include "core/app_builder.h"

using namespace co_test;

namespace {

// A ZEPH application with a CANopen network on port A listing pdo, with
// the client list nmt, and the blocks of body.
std::string network_app(const std::vector<std::string>& pdo, const std::string& body,
                        const std::vector<std::string>& nmt = {}) {
  return ::app::file(std::string(::app::zeph) +
                   gen_test::template_block("ZEPH_MAIN", "_MASTER.MAIN", {{"CAN_01", "CAN.PA"}}) +
                   port("CAN.PA", "CAN.CO") + network("CAN.CO", pdo, nmt) + body + ::app::add_1);
}

// The inputs of a type that have no template default.
std::vector<std::string> inputs_without_default(const std::string& type) {
  load_template_table();
  std::vector<std::string> v;
  for (const fld_template* f = find_template(template_table, type)->fields; f; f = f->next)
    if (f->kind == 0 && f->dir.find('<') != std::string::npos && f->dflt.empty()) v.push_back(f->name);
  return v;
}

std::string refusal(const std::string& ref, const std::string& text, const std::string& why) {
  return "\n\nERROR:  " + ref + ": '" + text + "' " + why + "\n\n";
}
const char* const empty_why = "is empty: the input needs a link or a value";

// The servo controller asks before it is coded; "y" answers, and the empty
// lines close the run.
e2e::result run_answering(e2e::workdir& w) { return w.run({"app"}, "y\n\n\n"); }

TEST(DeviceFieldRefusals, EmptyInputWithoutDefaultIsRefused) {
  for (const char* type : {"CO_KVQ", "CO_ZMR", "CO_WXJ", "CO_MORVIX"}) {
    const std::vector<std::string> fields = inputs_without_default(type);
    ASSERT_FALSE(fields.empty()) << type;
    for (const std::string& field : fields) {
      SCOPED_TRACE(std::string(type) + "." + field);
      values v = input_constants(type, {{"NODE_ID", "1"}});
      v[field] = "";
      e2e::workdir w;
      w.write("app.CDR", network_app({"CAN.D"}, block(type, "CAN.D", v)));
      const e2e::result r = run_answering(w);
      EXPECT_EQ(r.code, 2) << r.out;
      EXPECT_TRUE(has(r.out, refusal("CAN.D." + field, "", empty_why))) << r.out;
      EXPECT_FALSE(has(r.out, "Building the generated application")) << r.out;
    }
  }
}

// A device its enable turns off for good writes no code, so its open inputs
// are no fault; its node number is still written by the network set-up.
TEST(DeviceFieldRefusals, DisabledDeviceNeedsOnlyItsNodeNumber) {
  {
    e2e::workdir w;
    w.write("app.CDR", network_app({"CAN.K"}, block("CO_KVQ", "CAN.K", {{"NODE_ID", "3"}, {"CO_KVQ_EN", "FALSE"}})));
    const e2e::result r = w.run({"app", "AUTORUN"});
    EXPECT_EQ(r.code, 0) << r.out;
  }
  e2e::workdir w;
  w.write("app.CDR", network_app({"CAN.K"}, block("CO_KVQ", "CAN.K", {{"CO_KVQ_EN", "FALSE"}})));
  const e2e::result r = w.run({"app", "AUTORUN"});
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_TRUE(has(r.out, refusal("CAN.K.NODE_ID", "", empty_why))) << r.out;
}

// Node numbers are masked and added as integers: an empty one or a
// constant that is not an integer ends the run for every member type.
TEST(DeviceFieldRefusals, NodeNumberMustBeAnInteger) {
  struct member {
    std::string type;
    bool listed_as_pdo;  // else a client of the network's SDO list
  };
  const member members[] = {{"CO_KVQ", true}, {"CO_MORVIX", true}, {"CO_IC4730", true}, {"CO_SDO", false}};
  for (const member& m : members) {
    for (const char* id : {"", "2.5", "NODE_TWO"}) {
      SCOPED_TRACE(m.type + " NODE_ID '" + id + "'");
      const std::string device = block(m.type, "CAN.D", input_constants(m.type, {{"NODE_ID", id}}));
      e2e::workdir w;
      w.write("app.CDR", m.listed_as_pdo ? network_app({"CAN.D"}, device) : network_app({}, device, {"CAN.D"}));
      const e2e::result r = w.run({"app", "AUTORUN"});
      EXPECT_EQ(r.code, 2) << r.out;
      EXPECT_TRUE(has(r.out, refusal("CAN.D.NODE_ID", id, *id ? "is not an integer" : empty_why))) << r.out;
    }
  }
}

// The high limit of a tunable node number is read as a number to hold it
// to the limit: a name there cannot be judged.
TEST(DeviceFieldRefusals, TuneLimitOfANodeNumberMustBeANumber) {
  for (const char* type : {"CO_KVQ", "CO_IC4730"}) {
    SCOPED_TRACE(type);
    e2e::workdir w;
    w.write("app.CDR", network_app({"CAN.D"}, block(type, "CAN.D", input_constants(type, {{"NODE_ID", "*3"}})) +
                                                  block("I_TUNE", "CAN.D.NODE_ID", {{"LO_LIM", "1"}, {"HI_LIM", "TOP"}})));
    const e2e::result r = w.run({"app", "AUTORUN"});
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_TRUE(has(r.out, refusal("CAN.D.NODE_ID.HI_LIM", "TOP", "is not a number"))) << r.out;
  }
}

}  // namespace
