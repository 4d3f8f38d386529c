// Settings (and the few inputs) whose number or text the coder reads when it
// writes the program cannot be tuned: a tunable mark there is refused before
// anything is built, naming block and field, while the constant codes. The
// applications are those of the corpus, one value line changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/templates.h"
#include "core/value_checks.h"
#include "corpus.h"
#include "edit_support.h"
#include "e2e.h"

namespace {

using namespace run_corpus;
using e2e::contains;

struct fixed_case {
  const char* fixture;  // folder under tests/fixtures
  const char* field;    // TYPE.FIELD, its first line in the application
  const char* value;    // the constant V
};

// A corpus application runs under AUTORUN; one that cannot says how it is
// run in its run file.
e2e::result run(const fixture& fx, const std::string& text) {
  e2e::workdir w;
  w.skip_compile_check();  // the corpus tests build the constants' programs
  place(w, fx, text);
  return run_placed(w, fx, run_setup_of(fx));
}

TEST(FixedSettings, ATunableMarkIsRefusedAndTheConstantCodes) {
  load_template_table();
  const fixed_case cases[] = {
      // The receive FIFO's depth sizes its arrays.
      {"edits/copen_ntw_can_read_co_kvq", "COPEN_NTW.RCV_BF_SZ", "15"},
      {"edits/copen_ntw_can_read_co_kvq", "J1939_NTW.RCV_BF_SZ", "20"},
      {"edits/copen_ntw_can_read_co_kvq", "CUSTOM_NTW.RCV_BF_SZ", "12"},
      // The data order chooses the code of the network's messages.
      {"edits/copen_ntw_can_read_co_kvq", "CUSTOM_NTW.CUSTOM_ID", "3"},
      // The SPNs are packed into the message when it is written.
      {"edits/j1939_ntw_write_i_j1939_dma", "DM24_MSG.SPN_ID_", "214"},
      // The unit is a column of the fieldbus master's record table (which
      // the master writes in a simulation build only).
      {"settings/fbus_m_io", "FBUS_AI.UNIT_ID", "3"},
      {"settings/fbus_m_io", "FBUS_INITB.UNIT_ID", "247"},
      // The scan period is a number of the start-up.
      {"edits/zeph_eth_cfg_tcp_p_sio_port", "MODBUS_M.SCAN_RATE", "1.0"},
      // An RTD channel's units choose its conversion and the node's set-up.
      {"edits/copen_ntw_jv_rtd_8c_jv_aio_10c", "JV_RTD.UNITS", "\"ohms\""},
      {"edits/copen_ntw_jv_rtd_8c_jv_aio_10c", "JV_RTD.CURVE", "\"A\""},
      {"edits/copen_ntw_jv_rtd_8c_jv_aio_10c", "JV_RTD.OHM_VAL", "\"1000\""},
  };
  for (const fixed_case& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " " + c.field);
    const fixture fx{fs::path(FIXTURE_DIR) / c.fixture, "app"};
    const std::string text = e2e::read_file(fx.file());
    std::string where;
    const e2e::result constant = run(fx, with_value(text, c.field, c.value, &where));
    EXPECT_EQ(constant.code, 0) << tail(constant.out, 3000);

    const e2e::result tuned = run(fx, with_value(text, c.field, std::string("*") + c.value, &where));
    EXPECT_EQ(tuned.code, 2) << tail(tuned.out, 3000);
    const std::string message = "\n\nERROR:  " + where + ": " + why_fixed_when_built + "\n\n";
    EXPECT_TRUE(contains(tuned.out, message)) << message << tail(tuned.out, 3000);
    EXPECT_FALSE(contains(tuned.out, "Building the generated application")) << "refused before the build";
  }
}

}  // namespace
