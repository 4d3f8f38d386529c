// The whole text each device type writes for one device on port A (task
// code, then both processes), held against a golden file so that no line
// or spacing changes unnoticed. CODER_UPDATE_GOLDEN=1 rewrites the files.
#include <cstdlib>

#include "canopen/devices_fixture.h"

using namespace co_test;

namespace {

void check_golden(const std::string& type) {
  app a;
  a.launch(port("S.PA", "S.N") + network("S.N", {"S.D"}) + device(type, "S.D", "5"), {"S.PA"},
           {{"S.D", 100}, {"S.N", 1500}});
  a.mark();
  if (type == "CO_WXJ")
    answering_yes([&] { a.gen("S.D"); });
  else
    a.gen("S.D");
  const std::string text = "// task\n" + a.code() + "// init\n" + a.since("tmp_init.c") + "// processes\n" +
                           a.since("tmp_vlsp.c");
  const std::string path = std::string(FIXTURE_DIR) + "/canopen_golden/" + type + ".txt";
  if (std::getenv("CODER_UPDATE_GOLDEN")) e2e::write_file(path, text);
  EXPECT_EQ(text, e2e::read_file(path)) << type;
}

TEST(DeviceGolden, EachTypeWritesItsText) {
  for (const char* t : {"CO_KVQ", "CO_ZMR", "CO_WXJ", "CO_MORVIX"}) check_golden(t);
}

}  // namespace
