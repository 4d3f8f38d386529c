// Event statuses of event managers and their DM25 freeze frames in the SID
// handle table.
#include <gtest/gtest.h>

#include "gen_fixture.h"
#include "service/event_items.h"
#include "service/sid_table.h"

namespace {

// Event manager E (number 2) named by DM_MANGR D, whose message list holds
// the DM25 blocks F1 and F2; F2's second element has `bits2` bits.
void dm25_app(gen_fixture& g, const std::string& bits2) {
  const gen_test::values rg{{"RATEGRP", "\"10\""}};
  // Adds the shared RATEGRP to a block's value set.
  auto with = [&](gen_test::values v) {
    v.insert(rg.begin(), rg.end());
    return v;
  };
  // E has two event rows and D lists two DM25 messages. F1 has one data element and F2 has two; W1
  // is always 16 bits.
  g.read(gen_test::template_block("EVENT_MGR", "E", with({}), {{"RPTin", 2}}) +
         gen_test::template_block("DM_MANGR", "D", with({{"EVENT_MGR", "E"}, {"DM_MSG_1", "F1"}, {"DM_MSG_2", "F2"}}),
                                  {{"RPTmsg", 2}}) +
         gen_test::template_block("DM25_MSG", "F1", with({{"DATA_1", "W1"}})) +
         gen_test::template_block("DM25_MSG", "F2", with({{"DATA_1", "W1"}, {"DATA_2", "W2"}}), {{"RPTdata", 2}}) +
         gen_test::template_block("WRITE_I", "W1", {{"BITS", "16"}}) +
         gen_test::template_block("WRITE_I", "W2", {{"BITS", bits2}}));
  gen_test::rec(g.block("E"), "HMI_VAL").nconsumers = 2;
  // Gives every field of E that owns storage a slot, numbered from 600.
  gen_test::give_slots(g.block("E"), 600, [](const ust_fld& f) { return gen_test::owns_storage(f); });
}

// Wraps SidFindHandle. It reports whether the name has a handle and copies out only the handle and
// the value; the other two outputs are thrown away.
bool found(const std::string& name, uint32_t* handle = nullptr, uint32_t* value = nullptr) {
  uint32_t h = 0, v = 0, c = 0, x = 0;
  const bool hit = SidFindHandle(name, &h, &v, &c, &x) != 0;
  if (handle) *handle = h;
  if (value) *value = v;
  return hit;
}

}  // namespace

TEST(EventItems, EventManagerStatusAndItsDm25Messages) {
  struct {
    const char* bits2;
    bool f1, f2;
  } cases[] = {{"16", true, true}, {"24", false, false}, {"17", false, false}, {"25", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits2);
    gen_fixture g;
    // Clears the event-item state and opens a fresh SID table for each case. SidFreeHandles at the
    // end of the loop empties it again for the next case.
    reset_event_items();
    dm25_app(g, c.bits2);
    SidOpen("app", 0, 1, 16);
    ust_block* e = g.block("E");
    // The arguments 3 and 4 show up as the kind and bit position of E's HMI_VAL record.
    add_event_mgr_items(e, "G", 3, 4, "C");
    add_dm25_items(e, "G", 3, 4, "C");
    EXPECT_EQ(gen_test::rec(e, "HMI_VAL").kind, 3);
    EXPECT_EQ(gen_test::rec(e, "HMI_VAL").bitpos(), 4);
    uint32_t h = 0, v = 0, state = 0;
    ASSERT_TRUE(found("E", &h, &v));
    EXPECT_EQ(h, 0xC0E30001u);
    EXPECT_EQ(v, 0x52000006u);
    EXPECT_TRUE(found("E.StateCommunicationProperties", &state));
    EXPECT_TRUE(found("E.CommandCommunicationProperties"));
    EXPECT_TRUE(found("E.SelectorCommunicationProperties", nullptr, &v));
    EXPECT_EQ(v, 0x52000001u);
    // The list is taken from its end: F2 is DM25 message 1, F1 message 2.
    EXPECT_EQ(found("F2", &h), c.f2);
    if (c.f2) {
      EXPECT_EQ(h, 0xC0A30001u);
    }
    EXPECT_EQ(found("F1", &h), c.f1);
    if (c.f1) {
      EXPECT_EQ(h, 0xC0A30002u);
      uint32_t s = 0;
      EXPECT_TRUE(found("F1.StateCommunicationProperties", &s));
      // F1 carries the same state communication value as E, but has no command handle of its own.
      EXPECT_EQ(s, state);
      EXPECT_FALSE(found("F1.CommandCommunicationProperties"));
    }
    SidFreeHandles();
  }
}
