// A count the program is built with (an array's size, a loop's bound, the
// bytes of a transfer written after a minus sign) cannot be negative, nor so
// large that the C declaring one more overflows: such a constant is refused
// before anything is built, naming block and field. The value one past each
// end of the template's range codes as it did. The applications are those of
// the corpus, one value line changed.
#include <gtest/gtest.h>

#include <string>

#include "core/templates.h"
#include "core/value_checks.h"
#include "corpus.h"
#include "edit_support.h"
#include "e2e.h"
#include "gen_fixture.h"

namespace {

using namespace run_corpus;
using e2e::contains;

const char* const spi = "edits/spi_rd_spi_wr";
const char* const uds = "edits/j1939_ntw_uds_can_uds_svc_10";
const char* const dma = "edits/j1939_ntw_write_i_j1939_dma";  // its first WRITE_I is in a DM25 list
const char* const events = "edits/j1939_ntw_write_i_event_mgr";

fixture corpus_app(const char* folder) { return {fs::path(FIXTURE_DIR) / folder, "app"}; }

e2e::result run(e2e::workdir& w, const fixture& fx, const std::string& text) { return run_as_it_says(w, fx, text); }

TEST(CountSettings, ANegativeOrOverflowingCountIsRefused) {
  load_template_table();
  const struct {
    const char* fixture;
    const char* field;  // TYPE.FIELD, its first line in the application
    const char* value;
    std::string why;
  } cases[] = {
      {spi, "SPI_RD.BYTES", "-1", why_negative_count},
      {spi, "SPI_WR.BYTES", "-2147483648", why_negative_count},
      {uds, "UDS_CAN.RCV_BF_SZ", "-2147483648", why_negative_count},
      {uds, "UDS_CAN.RCV_BF_SZ", "2147483647", "is outside the range (7 4095)"},
      {uds, "UDS_CAN.RCV_BF_SZ", "134217727", "is outside the range (7 4095)"},  // 2^31 bytes of frames
      {uds, "UDS_CAN.TX_BF_SZ", "-1", why_negative_count},
      {uds, "UDS_CAN.TX_BF_SZ", "2147483646", "is outside the range (7 4095)"},
      {dma, "WRITE_I.BITS", "-2147483648", why_negative_count},
      {dma, "J1939_DMA.RX_BUF_SZ", "-1", why_negative_count},
      {dma, "J1939_DMA.RX_BUF_SZ", "2147483647", "is outside the range (1 1785)"},
      {events, "EVENT_MGR.MAX_EVENTS", "-1", why_negative_count},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.value);
    const fixture fx = corpus_app(c.fixture);
    std::string where;
    const std::string text = with_value(e2e::read_file(fx.file()), c.field, c.value, &where);
    e2e::workdir w;
    const e2e::result r = run(w, fx, text);
    EXPECT_EQ(r.code, 2) << tail(r.out, 3000);
    EXPECT_TRUE(contains(r.out, "\n\nERROR:  " + where + ": '" + c.value + "' " + c.why + "\n\n")) << tail(r.out, 3000);
    EXPECT_FALSE(contains(r.out, "Building the generated application"));
  }
  // The seed and key sizes of XCP security are judged with their names, in
  // the groups switched on (ValueChecks.XcpSecurityArrayNamesAndSizes).
}

// The workdir compiles the C of each run.
TEST(CountSettings, OnePastEachEndOfTheRangeStillCodes) {
  load_template_table();
  const struct {
    const char* fixture;
    const char* field;
    const char* value;
  } cases[] = {
      {spi, "SPI_RD.BYTES", "0"},          {spi, "SPI_RD.BYTES", "5"},
      {spi, "SPI_WR.BYTES", "0"},          {spi, "SPI_WR.BYTES", "5"},
      {uds, "UDS_CAN.RCV_BF_SZ", "6"},     {uds, "UDS_CAN.RCV_BF_SZ", "4096"},
      {uds, "UDS_CAN.TX_BF_SZ", "6"},      {uds, "UDS_CAN.TX_BF_SZ", "4096"},
      {dma, "WRITE_I.BITS", "33"},         {dma, "J1939_DMA.RX_BUF_SZ", "0"},
      {dma, "J1939_DMA.RX_BUF_SZ", "1786"}, {events, "EVENT_MGR.MAX_EVENTS", "0"},
      {events, "EVENT_MGR.MAX_EVENTS", "1601"},
      // The largest FIFOs the controller can address.
      {uds, "UDS_CAN.RCV_BF_SZ", "134217726"}, {uds, "UDS_CAN.TX_BF_SZ", "134217726"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.value);
    const fixture fx = corpus_app(c.fixture);
    e2e::workdir w;
    const e2e::result r = run(w, fx, with_value(e2e::read_file(fx.file()), c.field, c.value));
    EXPECT_EQ(r.code, 0) << tail(r.out, 3000);
  }
}

}  // namespace
