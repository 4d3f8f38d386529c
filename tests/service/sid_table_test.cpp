// The SID handle table: keys, multiplex codes and the circular lookup.
#include <gtest/gtest.h>

#include "service/sid_table.h"

namespace {

// One lookup result: ok holds what SidFindHandle returned and the other fields its outputs, each
// starting at 0.
struct found {
  int ok = 0;
  uint32_t handle = 0, value = 0, code = 0, index = 0;
};
found lookup(const std::string& name) {
  found f;
  f.ok = SidFindHandle(name, &f.handle, &f.value, &f.code, &f.index);
  return f;
}

}  // namespace

TEST(SidTable, IdentifierKeysAndMultiplexCodes) {
  // Opening the table adds the identifier entry as handle 0, with the given value and code
  // 0x200001.
  SidOpen("app", 0x2FFF00, 1, 0);
  found id = lookup("SidIdentifier");
  EXPECT_EQ(id.ok, 1);
  EXPECT_EQ(id.value, 0x2FFF00u);
  EXPECT_EQ(id.handle, 0u);
  EXPECT_EQ(id.code, 0x200001u);

  // An entry's key is its prefix and name joined by a dot, or the prefix alone when the name is
  // empty; lookup matches the whole key, so "B1", "B1.OU" and "B22" miss.
  SidAddHandle("B1", "OUT", 11, 0, 0, 1);
  SidAddHandle("B2", "", 22, 0, 0, 1);
  SidFloatItem({.name = "F", .mux_index = 3, .prefix = "B3", .use_name = true});
  SidFloatItem({.name = "F", .mux_index = 0x4000, .prefix = "B4", .use_name = true});
  struct {
    const char* name;
    int ok;
    uint32_t handle_or_code;
  } cases[] = {{"B1.OUT", 1, 11}, {"B1", 0, 0}, {"B1.OU", 0, 0}, {"B2", 1, 22},
               {"B2.OUT", 0, 0},  {"B22", 0, 0}, {"B", 0, 0}};
  for (const auto& c : cases) {
    found f = lookup(c.name);
    EXPECT_EQ(f.ok, c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(f.handle, c.handle_or_code) << c.name;
    }
  }
  // A mux index of 3 gives 0x200000 + 3 * 256 + 2 = 0x200302, while index 0x4000 is expected to
  // give 0.
  EXPECT_EQ(lookup("B3.F").code, 0x200000u + 3 * 256 + 2);
  EXPECT_EQ(lookup("B4.F").code, 0u);
  EXPECT_TRUE(SidMatchHandle("B1.OUT", 1));
  EXPECT_FALSE(SidMatchHandle("B1", 1));
  SidFreeHandles();
  EXPECT_EQ(lookup("B2").ok, 0);
  // After SidFreeHandles the table is emptied and adding returns 0 until SidOpen is called again.
  EXPECT_EQ(SidAddHandle("B5", "", 1, 0, 0, 1), 0);
}

TEST(SidTable, EqualKeysAreFoundCircularlyFromTheLastHit) {
  // Entries 1..9 after the identifier: K at 2 and 7, distinct names elsewhere.
  SidOpen("app", 0, 1, 0);
  for (int i = 1; i <= 9; ++i) SidAddHandle(i == 2 || i == 7 ? "K" : "E" + std::to_string(i), "", i, 0, 0, 1);
  struct {
    const char* hit;
    uint32_t want;
  } cases[] = {{"E5", 7}, {"E8", 2}, {"E1", 2}, {"E6", 7}};
  for (const auto& c : cases) {
    ASSERT_EQ(lookup(c.hit).ok, 1) << c.hit;
    EXPECT_EQ(lookup("K").handle, c.want) << "after " << c.hit;
    // A miss leaves the last hit where it is; a second lookup finds the same entry.
    EXPECT_EQ(lookup("nothing").ok, 0);
    EXPECT_EQ(lookup("K").handle, c.want);
  }
  // The table grows past its first size: no entry is dropped.
  for (int i = 0; i < 20000; ++i) ASSERT_EQ(SidAddHandle("N" + std::to_string(i), "", i, 0, 0, 1), 1);
  EXPECT_EQ(lookup("N19999").handle, 19999u);
  SidFreeHandles();
}

TEST(SidTable, EventStatusEntries) {
  SidOpen("app", 0, 1, 0);
  sid_event_status_record s;
  s.prefix = "EV";
  s.status_handle = 1;
  s.state_handle = 2;
  s.selector_handle = 4;
  // Lookups expect status under the prefix alone and state and selector under suffixed keys; with
  // no command handle set, no Command entry is found.
  SidEventStatus(s);
  EXPECT_EQ(lookup("EV").handle, 1u);
  EXPECT_EQ(lookup("EV.StateCommunicationProperties").handle, 2u);
  EXPECT_EQ(lookup("EV.CommandCommunicationProperties").ok, 0);
  EXPECT_EQ(lookup("EV.SelectorCommunicationProperties").handle, 4u);
  SidFreeHandles();
}
