// The port list: its first port by target, the numbering of added ports and
// the lookup by name with its limit.
#include <string>
#include <vector>

#include "serial_fixture.h"

using sio_test::run;

namespace {

// Registers a port of the given kind on channel 0 with service index 1 and returns the number it
// was given.
int add_named(const std::string& name, int kind = PORT_UDP) {
  return add_port(kind, 0, 0, 0, 0, name, nullptr, nullptr, "NA", nullptr, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 1);
}

}  // namespace

// A ZEPH list starts with DUMMY_SERVICE numbered 0; other targets start with SERVICE numbered 1,
// so the first added port is 1 or 2.
TEST(PortList, FirstPortAndNumberingByTarget) {
  struct row {
    bool zeph;
    const char* first_name;
    int first_number, first_kind, next_number;
  };
  for (const row& r : std::vector<row>{{true, "DUMMY_SERVICE", 0, PORT_DUMMY, 1}, {false, "SERVICE", 1, 0, 2}}) {
    sio_test::app a(r.zeph);
    ASSERT_NE(port_list_head, nullptr);
    EXPECT_EQ(port_list_head, port_list_tail);
    EXPECT_EQ(port_list_head->name, r.first_name);
    EXPECT_EQ(port_list_head->number, r.first_number);
    EXPECT_EQ(port_list_head->kind, r.first_kind);
    EXPECT_EQ(port_list_head->status_ref, nullptr);
    EXPECT_EQ(port_list_head->fault_name, nullptr);
    EXPECT_EQ(port_list_head->service_index, 0);

    const std::string status = "mr_i[3]", fault = "mr_b[4]";
    // Kind, channel 2 and board 5, with the status and fault names; the board is the fourth
    // numeric argument.
    int n = add_port(PORT_QSM_SCI, 2, 0, 5, 0, "SHEET1_P1", &status, &fault, "NA", nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0);
    EXPECT_EQ(n, r.next_number);
    EXPECT_EQ(add_named("SHEET1_P2"), r.next_number + 1);
    const port_struct* p = port_list_head->next;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->kind, PORT_QSM_SCI);
    EXPECT_EQ(p->channel, 2);
    EXPECT_EQ(p->board, 5);
    // The port keeps references through which the given status and fault names can be read back.
    EXPECT_EQ(*p->status_ref, "mr_i[3]");
    EXPECT_EQ(*p->fault_name, "mr_b[4]");
    EXPECT_EQ(p->short_text, "NA");
    EXPECT_EQ(port_list_tail->name, "SHEET1_P2");
    EXPECT_EQ(port_list_tail->next, nullptr);
  }
}

TEST(PortList, LookupByExactNameFindsTheEarlierPort) {
  sio_test::app a(true);
  add_named("UDP_A");             // 1
  add_named("UDP_B");             // 2
  // A third port reuses the name UDP_A with another kind and still takes number 3.
  add_named("UDP_A", PORT_TCP);   // 3, same name
  // The lookup returns the earlier port, 1, and the run goes on (code -1).
  auto found = run([] { EXPECT_EQ(get_port_num("UDP_A"), 1); });
  EXPECT_EQ(found.code, -1);
  EXPECT_EQ(get_port_num("UDP_B"), 2);
  // On ZEPH the placeholder port is found under its name with number 0.
  EXPECT_EQ(get_port_num("DUMMY_SERVICE"), 0);

  // Only an exact, case-sensitive match counts: a different case, a prefix, a longer name or an
  // empty name ends the run with code 2.
  for (const char* missing : {"udp_a", "UDP_", "UDP_AB", ""}) {
    auto o = run([&] { get_port_num(missing); });
    EXPECT_EQ(o.code, 2) << missing;
    EXPECT_EQ(o.out, "Error in get_port_num.\n") << missing;
  }
}

// Adding 201 ports gives no error; the limit of 200 is only tested when a port's number is looked
// up.
TEST(PortList, NumberLimitIsTestedAtLookup) {
  sio_test::app a(true);
  for (int i = 1; i <= 201; ++i) add_named("P" + std::to_string(i));
  // Port 201 exists in the list; only asking for it ends the run.
  EXPECT_EQ(port_list_tail->number, 201);
  auto ok = run([] { EXPECT_EQ(get_port_num("P200"), 200); });
  EXPECT_EQ(ok.code, -1) << ok.out;
  auto refused = run([] { get_port_num("P201"); });
  EXPECT_EQ(refused.code, 2);
  EXPECT_EQ(refused.out, "Error:  More than 200 Ports is not allowed.\n");
}
