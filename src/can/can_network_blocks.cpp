// The network blocks COPEN_NTW, J1939_NTW and CUSTOM_NTW (check function,
// start-up values and task code), the network checks of the free-running
// process, and the CAN_P_STAT block.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "can/can.h"
#include "can/can_members.h"
#include "can/can_network_blocks.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/pieces.h"
#include "core/platform.h"
#include "core/rategroups.h"
#include "core/rc.h"

// Running count of simulated status registers already handed out. In simulate mode each COPEN_NTW
// block takes nine and each CAN_P_STAT block takes three, so each block's registers start where
// the previous block's end.
int sim_status_reg_count = 0;

namespace {


// Gives the C text of a real constant, such as rc(1000) or rc(0.9), as a C string for the
// printf-style print calls of the generated code.
const char* rc(double v) { return rclookup(v).c_str(); }

// Address of the n-th simulated register; registers are spaced 16 apart, so n = 0 gives 0xE0000000
// and n = 9 gives 0xE0000090.
unsigned long sim_register(int n) { return 0xE0000000UL + 16UL * static_cast<unsigned long>(n); }

// The group period in milliseconds: the whole tick length times the
// group's period.
int period_ms(ust_block* b) { return static_cast<int>(base_tick) * rate_group_table[b->rg].period; }

// The start-up values of the status outputs; the task code repeats them
// for an inactive image.
void status_defaults(out_file& f, ust_block* b, bool j1939) {
  // Both LEDs start dark, the counters start at zero and BUS_OFF starts TRUE, so an image reads as
  // off the bus until the task code copies the controller's state.
  f.print("   %s = FALSE;\n", fv(b, "GRN_LED"));
  f.print("   %s = FALSE;\n", fv(b, "RED_LED"));
  for (const char* n : {"RXTXERRS", "RXOVRFLOW", "TXOVRFLOW"}) f.print("   %s = 0;\n", fv(b, n));
  f.print("   %s = TRUE;\n", fv(b, "BUS_OFF"));
  for (const char* n : {"TX_WARN", "RX_WARN", "TX_ERR", "RX_ERR"}) f.print("   %s = FALSE;\n", fv(b, n));
  // Only J1939 callers pass true, which adds the address-claim outputs ONLINE and DUP_ADDR to the
  // defaults.
  if (j1939)
    for (const char* n : {"ONLINE", "DUP_ADDR"}) f.print("   %s = FALSE;\n", fv(b, n));
}

// A network without a port number: its code would name no controller and
// no image.
void refuse_unported_network(ust_block* b) {
  // Port indices 0 to 26 pass. Any other value, including a negative index, prints the message
  // below and calls coder_exit(2).
  const int port = b->can_port_index();
  if (port >= 0 && port <= 26) return;
  con("\n\n\n\n\n");
  con("ERROR:  Invalid channel number in CAN_PORT.\n\n");
  con("        If this is a KestaVin R, only one LEFT CPU can have CAN_PORT blocks\n");
  con("        defined.  When redundant CPUS are defined, the CAN network is always\n");
  con("        redundant so the RIGHT CPU will have the same configration\n");
  con("        as the LEFT CPU.  Please delete the CAN_PORT blocks from the RIGHT CPU.\n");
  con("\n\n\n\n\n");
  coder_exit(2);
}

// The ports that list a network.
std::vector<ust_block*> ports_listing(ust_block* network) {
  // The network and the result list travel together as one pair through the callback's void*
  // argument, because the callback is a lambda without captures.
  std::pair<ust_block*, std::vector<ust_block*>> arg{network, {}};
  for_each_block_of_type(
      block_tree, "CAN_PORT",
      [](const std::string&, ust_block* port, void* a) {
        auto* p = static_cast<std::pair<ust_block*, std::vector<ust_block*>>*>(a);
        // A port is kept when its network resolves to this very block. The test compares pointers,
        // so a port whose network is null never matches a real block.
        if (can_port_network(port) == p->first) p->second.push_back(port);
      },
      &arg);
  // In the order of the ports on the card.
  std::stable_sort(arg.second.begin(), arg.second.end(),
                   [](ust_block* a, ust_block* z) { return a->can_port_index() < z->can_port_index(); });
  // The sorted list lets the error message below name the two ports with the lowest indices.
  return arg.second;
}

// The network generators refuse a network that no CAN_PORT lists (a port
// off the main card refuses itself), and one that two ports list: its
// images, reset and check functions exist once.
void refuse_network_of_no_port(ust_block* b) {
  // Read once and used only in the first test. An index outside 0 to 26 is tolerated here as long
  // as at least one port lists the network.
  const int port = b->can_port_index();
  const std::vector<ust_block*> ports = ports_listing(b);
  // Example: an index of -1 with no listing port reaches refuse_unported_network, which repeats
  // the range test and stops generation.
  if ((port < 0 || port > 26) && ports.empty()) refuse_unported_network(b);
  // Two or more listing ports stop generation with a message that names the first two in port
  // order.
  if (ports.size() > 1)
    can_refuse("ERROR:  CAN network %s is listed by the CAN ports %s and %s.\n"
               "        A network runs on one port: give each port a network of its own.\n",
               b->name.c_str(), ports[0]->name.c_str(), ports[1]->name.c_str());
}

void refuse_constant_false(ust_block* b, const char* type) {
  // An enabled CAN_NTW_EN field returns at once. Any other value prints the block type and name,
  // then calls coder_exit(2).
  if (can_field_enabled(find_block_field(b, "CAN_NTW_EN"))) return;
  con("\n");
  con("ERROR: %s   %s CAN_NTW_EN constant false is not allowed.\n\n", type, b->name.c_str());
  coder_exit(2);
}

// The search of the port's image in the task code.
void task_image_search(const char* array, const char* count, char l) {
  // Emits a linear search of the image array for the entry whose ControllerId equals this port's
  // CANPORT_ letter, and leaves that entry's index in ti2.
  f_code->print("   for(ti2=0;ti2<%s;ti2++){\n", count);
  f_code->print("      if(%s[ti2].ControllerId == CANPORT_%c)\n", array, l);
  f_code->print("         break;\n");
  f_code->print("      }\n");
  // When nothing matches, ti2 ends equal to the count, which is one past the last entry. The
  // emitted fallback sets it to 0 so that the later ti2 reads stay inside the array.
  f_code->print("   if (ti2 == %s)\n", count);
  f_code->print("      ti2 = 0;  //some protection if this fails\n");
}

void status_outputs(ust_block* b, const char* array) {
  out_file& c = *f_code;
  // The three counters are copied straight across. BUS_OFF is written through an explicit branch,
  // so any nonzero BusOff value gives TRUE.
  c.print("   %s = %s[ti2].Errors;\n", fv(b, "RXTXERRS"), array);
  c.print("   %s = %s[ti2].RxOverFlowCounter;\n", fv(b, "RXOVRFLOW"), array);
  c.print("   %s = %s[ti2].TxOverFlowCounter;\n", fv(b, "TXOVRFLOW"), array);
  c.print("   if(%s[ti2].BusOff)\n", array);
  c.print("      %s = TRUE;\n", fv(b, "BUS_OFF"));
  c.print("   else\n");
  c.print("      %s = FALSE;\n", fv(b, "BUS_OFF"));
}

void error_state_outputs(ust_block* b, const char* array) {
  out_file& c = *f_code;
  // The same block is emitted once for Tx and once for Rx, and d[0] picks the matching output
  // names.
  for (const char* d : {"Tx", "Rx"}) {
    const char* warn = fv(b, d[0] == 'T' ? "TX_WARN" : "RX_WARN");
    const char* err = fv(b, d[0] == 'T' ? "TX_ERR" : "RX_ERR");
    // Bit 0x02 sets both the warning and the error output, bit 0x01 alone sets only the warning,
    // and neither bit clears both. Bit 0x02 is tested first, so it wins when both bits are set.
    c.print("   if(%s[ti2].%sStatusFlags & 0x02){\n", array, d);
    c.print("      %s = TRUE;\n", warn);
    c.print("      %s = TRUE;}\n", err);
    c.print("   else if(%s[ti2].%sStatusFlags & 0x01){\n", array, d);
    c.print("      %s = TRUE;\n", warn);
    c.print("      %s = FALSE;}\n", err);
    c.print("   else {\n");
    c.print("      %s = FALSE;\n", warn);
    c.print("      %s = FALSE;}\n", err);
  }
}

void load_comment() {
  out_file& c = *f_code;
  c.print("\n   /* Load (%%) = (CANWireTime / RateGroupSec) * 100  ie - (0.002 wire time (2ms) / 0.010) * 100 = 20.0%% \n");
  c.print("   RateGroupSec = 5, 10, 20, etc / 1000 \n");
  c.print("   Header = 11 Bit Header Size = 51 \n");
  c.print("   eHeader = 29 Bit Header Size = 69 \n");
  c.print("   NumIrq = Number of standard frame Rx/Tx IRQ's \n");
  c.print("   NumIrqe = Number of extended frame Rx/Tx IRQ's \n");
  c.print("   NumBitsPerByte = 8 bits/byte \n");
  c.print("   NumDataBytes = Number of Rx Data Bytes and Tx Data Bytes \n");
  c.print("   QELBaudRate = 125, 250, 500, 1000 \n");
  c.print("   CANWireTime (seconds) = ((Header * NumIrq)+(eHeader * NumIrqe) + (NumBitsPerByte * NumDataBytes)) / (QELBaudRate * 1000) \n");
  c.print("   Load (%%) = CANWireTime / RateGroupSec * 100(%%) */\n");
}

// The filtered bus load from the counted frames (tr5 standard, tr3
// extended, tr4 data bytes). The three network kinds nest the sum apart.
enum load_form { LOAD_COPEN, LOAD_J1939, LOAD_CUSTOM };
// Builds tr1 = (69*tr3 + 51*tr5 + 8*tr4) / (BaudRate*1000). The three forms add the same terms and
// differ only in nesting. Example: 10 standard frames, no extended frames and 40 data bytes at
// baud 250 give 510 + 320 = 830 bits, and 830 / 250000 = 0.00332 s.
void load_lines(ust_block* b, const char* array, load_form form, int pi) {
  out_file& c = *f_code;
  c.print("   tr1 = REAL_DIV( /* CANWireTime */\n");
  c.print("           REAL_ADD(  \n");
  if (form == LOAD_J1939) {
    c.print("              REAL_MUL(%s, tr3),  \n", rc(69));
    c.print("           REAL_ADD(  \n");
    c.print("              REAL_MUL(%s, tr5),  \n", rc(51));
    c.print("              REAL_MUL(%s, tr4)  \n", rc(8));
    c.print("           ) \n");
  } else if (form == LOAD_CUSTOM) {
    c.print("              REAL_MUL(%s, tr5),  \n", rc(51));
    c.print("              REAL_ADD(  \n");
    c.print("                 REAL_MUL(%s, tr3),  \n", rc(69));
    c.print("                 REAL_MUL(%s, tr4)  \n", rc(8));
    c.print("               ) \n");
  } else {
    c.print("              REAL_MUL(%s, tr5),  \n", rc(51));
    c.print("              REAL_ADD(  \n");
    c.print("              REAL_MUL(%s, tr3),  \n", rc(69));
    c.print("              REAL_MUL(%s, tr4)  \n", rc(8));
    c.print("              ) \n");
  }
  c.print("           ), \n");
  c.print("           REAL_MUL( \n");
  c.print("              REAL_FLOAT(%s[ti2].BaudRate), \n", array);
  c.print("              %s \n", rc(1000));
  c.print("           ) \n");
  c.print("        ); \n");
  // RateGroupSec comes from the integer period. A 10 ms group gives tr2 = 10 / 1000 = 0.01.
  c.print("   tr2 = REAL_DIV(%s, %s); /* RateGroupSec */\n", rclookup(pi).c_str(), rc(1000));
  const char* load = fv(b, "CAN_LOAD");
  // tr3 held the extended-frame count, and it has already been read into tr1 before this line
  // overwrites it with the load. The new sample is weighted 0.1 against 0.9 of the previous
  // CAN_LOAD. Example: a raw load of 0.00332 / 0.01 * 100 = 33.2 with a previous value of 0 gives
  // 3.32.
  c.print("   tr3 = REAL_ADD(REAL_MUL(REAL_MUL(REAL_DIV(tr1, tr2), %s),%s),REAL_MUL(%s,%s)); /* Load (%%) */\n", rc(100),
          rc(0.1), load, rc(0.9));
  // A non-finite result would be fed back through the 0.9 term on every later cycle, so it is
  // replaced by 0.
  c.print("   if (_finite(tr3) == FALSE)\n");
  c.print("   {\n");
  c.print("      %s = %s;\n", load, rc(0));
  c.print("   }\n");
  c.print("   else\n");
  c.print("   {\n");
  c.print("      %s = tr3;\n", load);
  c.print("   }\n");
}

// J1939 and custom networks read and clear the counters under lock.
void counted_frames(const char* array) {
  out_file& c = *f_code;
  // The counters are read and cleared while the lock is held, so a frame counted between the read
  // and the clear is not lost. The mapping tr4 = bytes, tr5 = standard, tr3 = extended matches the
  // weights 8, 51 and 69 in load_lines.
  c.print("   disable(&ps);\n");
  c.print("   tr4 = REAL_FLOAT(%s[ti2].NumBytes);\n", array);
  c.print("   tr5 = REAL_FLOAT(%s[ti2].NumIrq);\n", array);
  c.print("   tr3 = REAL_FLOAT(%s[ti2].NumIrqe);\n", array);
  c.print("   %s[ti2].NumBytes = 0;\n", array);
  c.print("   %s[ti2].NumIrq = 0;\n", array);
  c.print("   %s[ti2].NumIrqe = 0;\n", array);
  c.print("   restore(ps);\n");
}

// The blinking LED pattern of J1939 and custom networks: the fault output
// keeps red on and blinks green; a warning keeps green on and blinks red.
void blink_leds(ust_block* b, const char* fault, int p, bool enable_off) {
  // The counter goes up once per cycle, and p is the period in ms. The blinking LED is set on at
  // count 0 and is not written again until cnt*p exceeds 200. Example with p = 10: it stays on for
  // counts 0 to 20 and is off for counts 21 to 120. When the count reaches 121, 1210 > 1200 and
  // the count wraps to 0.
  out_file& c = *f_code;
  const char* cnt = fv(b, "G_LED_CNT");
  const char* grn = fv(b, "GRN_LED");
  const char* red = fv(b, "RED_LED");
  c.print("   if(%s == TRUE){ // Set up LEDs\n", fv(b, fault));
  c.print("      if(%s == 0)\n", cnt);
  c.print("         %s = TRUE;\n", grn);
  c.print("      else if((%s * %d) > 200)\n", cnt, p);
  c.print("         %s = FALSE;\n", grn);
  c.print("      %s = TRUE;\n", red);
  c.print("      }\n");
  // Reached only when the fault output is FALSE, so a fault takes priority over a warning.
  c.print("   else if(%s || %s){\n", fv(b, "TX_WARN"), fv(b, "RX_WARN"));
  c.print("      %s = TRUE;\n", grn);
  c.print("      if(%s == 0)\n", cnt);
  c.print("         %s = TRUE;\n", red);
  c.print("      else if((%s * %d) > 200)\n", cnt, p);
  c.print("         %s = FALSE;\n", red);
  c.print("      }\n");
  c.print("   else {\n");
  c.print("      %s = TRUE;\n", grn);
  c.print("      %s = FALSE;\n", red);
  c.print("      }\n");
  // These lines follow the pattern above, so when CAN_NTW_EN is FALSE both LEDs end dark. The
  // counter still advances.
  if (enable_off) {
    c.print("   if(%s == FALSE){ // Set up LEDs\n", fv(b, "CAN_NTW_EN"));
    c.print("      %s = FALSE;\n", grn);
    c.print("      %s = FALSE;\n", red);
    c.print("   }\n");
  }
  c.print("   %s++;\n", cnt);
  c.print("   if((%s * %d) > 1200)\n", cnt, p);
  c.print("      %s = 0;\n", cnt);
}

// The board's CAN LED status of ports 0 to 2 on the ZEPH target.
void board_led_status(ust_block* b) {
  // There is one board variable for each of ports 0 to 2, taken from the names table. The range
  // test keeps the index inside that three-entry table.
  if (!pf_zeph) return;
  static const char* const names[] = {"Can_Led_Status", "Can_Led_Status2", "Can_Led_Status3"};
  const int port = b->can_port_index();
  if (port < 0 || port > 2) return;
  out_file& c = *f_code;
  const char* bus_off = fv(b, "BUS_OFF");
  // Because BUS_OFF must be FALSE for LIMP, a bus-off port always reports FAULT, even when it also
  // has errors or warnings.
  c.print("      if (((%s!=0)||(%s==TRUE)||(%s==TRUE))&&(%s==FALSE))\n", fv(b, "RXTXERRS"), fv(b, "RX_WARN"),
          fv(b, "TX_WARN"), bus_off);
  c.print("      {\n");
  c.print("         %s = LIMP;\n", names[port]);
  c.print("      }\n");
  c.print("      else if (%s)\n", bus_off);
  c.print("      {\n");
  c.print("         %s = FAULT;\n", names[port]);
  c.print("      }\n");
  c.print("      else \n");
  c.print("      {\n");
  c.print("         %s = NO_FAULT;\n", names[port]);
  c.print("      }\n");
}

// The branches of a check function: at start-up once all groups have run,
// and once per reset request; the state output of a CANopen network marks
// them.
void check_branch_open(out_file& v, ust_block* b, int branch, const char* state) {
  // Branch 0 must be emitted before branch 1, because branch 1 begins with "else if". The reset
  // branch is guarded by the one-shot RESET_OS, so a CAN_RST held TRUE re-initializes only once. A
  // non-null state is set to 1 while initializing and to 2 afterwards.
  const char* init_done = fv(b, "INIT_DONE");
  if (branch == 0) {
    v.print("   if((%s == FALSE) && AllRgExecutedwMMM) {//init\n", init_done);
    if (state) v.print("      %s = 1;\n", state);
    return;
  }
  v.print("   else if((%s == TRUE) && AllRgExecutedwMMM) {//Reset\n", fv(b, "CAN_RST"));
  v.print("      if(%s == FALSE) {//One Shot\n", fv(b, "RESET_OS"));
  v.print("         %s = FALSE;\n", init_done);
  if (state) v.print("         %s = 1;\n", state);
}

void check_branch_close(out_file& v, ust_block* b, int branch, const char* state) {
  // Each call must use the same branch as the matching open call. Branch 0 closes one brace;
  // branch 1 closes both the one-shot block and the reset block.
  const char* init_done = fv(b, "INIT_DONE");
  if (branch == 0) {
    v.print("      %s = TRUE;\n", init_done);
    if (state) v.print("      %s = 2;\n", state);
    v.print("      }\n");
    return;
  }
  v.print("         %s = TRUE;\n", fv(b, "RESET_OS"));
  v.print("         %s = TRUE;\n", init_done);
  if (state) v.print("         %s = 2;\n", state);
  v.print("         }\n");
  v.print("      }\n");
}

void check_function_end(out_file& v, ust_block* b) {
  // When neither init nor reset applies, for example once CAN_RST is FALSE again, RESET_OS is
  // cleared so the next reset request fires. The two closing braces end the ACTIVE test and the
  // function.
  v.print("   else {\n");
  v.print("      %s = FALSE;\n", fv(b, "RESET_OS"));
  v.print("      }\n");
  v.print("   }\n");
  v.print("}\n");
}

// The task code of a J1939 or custom network around its own status lines.
void message_network_task_head(ust_block* b, const char* array, const char* count, char l) {
  // Opens a brace that message_network_task_tail closes, so each call must be followed by its
  // tail, with the network's own lines emitted in between.
  f_code->print("if(%s == TRUE) // This Image is active - Only set in tmp_init.c\n", fv(b, "ACTIVE"));
  f_code->print("   {\n");
  task_image_search(array, count, l);
  status_outputs(b, array);
}

void message_network_task_tail(ust_block* b, const char* array, load_form form, const char* fault, bool enable_off,
                               bool j1939) {
  out_file& c = *f_code;
  // Inside the active branch the steps run in this order: load comment, frame counts, load, LEDs.
  // The inactive branch then writes the defaults, and the board status is written after both
  // branches.
  const int p = period_ms(b);
  load_comment();
  c.print("   \n");
  counted_frames(array);
  load_lines(b, array, form, p);
  c.print("   \n");
  blink_leds(b, fault, p, enable_off);
  c.print("   }\n");
  c.print("else // This Image is Inactive\n");
  c.print("   {\n");
  status_defaults(c, b, j1939);
  c.print("   }\n");
  board_led_status(b);
}

void baud_branch(out_file& f, ust_block* b) {
  // Writes the CAN_BAUD lines against the J1939 image entry selected by ti2.
  write_baud_lines(f, find_block_field(b, "CAN_BAUD"), "J1939ImagesApp[ti2]");
}

}  // namespace

// ---------------------------------------------------------------- J1939_NTW

void gen_j1939_ntw(ust_block* b) {
  // Refusals run before anything is emitted for this block.
  refuse_network_of_no_port(b);
  // The NAME fields are shifted into place.
  for (const char* f : {"IND_GRP_FD", "VEH_SY_INS", "VEHICLE_SY", "FUNC_FIELD", "FUNC_INST", "MNFCTR_ID"})
    require_integer_constant(b, f);
  // Port letter used in every CANPORT_ constant below.
  const char l = can_port_letter(b->can_port_index());
  const char* net = b->cname.c_str();
  status_defaults(f_init, b, true);
  refuse_constant_false(b, "J1939_NTW");
  // The prototype lets the free-running process call the check function that network_check names.
  f_hdr.print("extern void J1939NtwCheck%s();\n", net);
  out_file& v = f_vlsp;
  v.print("void J1939NtwCheck%s() {\n", net);
  v.print("int ti2;\n");
  // Unlike the task code, the check function returns when it finds no image, instead of falling
  // back to index 0.
  v.print("if(%s == TRUE) {// This Image is active - Only set in tmp_init.c\n", fv(b, "ACTIVE"));
  v.print("   for(ti2=0;ti2<J1939_PORTS;ti2++){\n");
  v.print("      if(J1939ImagesApp[ti2].ControllerId == CANPORT_%c)\n", l);
  v.print("         break;\n");
  v.print("      }\n");
  v.print("   if (ti2 == J1939_PORTS)\n");
  v.print("      return;\n");
  // The same body is emitted once for init and once for reset. The reset copy is indented deeper
  // because it sits inside the one-shot block.
  for (int branch = 0; branch < 2; ++branch) {
    const char* in = branch == 0 ? "      " : "         ";
    check_branch_open(v, b, branch, nullptr);
    // The address, baud, NAME and block re-init lines sit between J1939Close and J1939Open for
    // this port.
    v.print("%sJ1939Close(CANPORT_%c);\n", in, l);
    v.print("%sJ1939ImagesApp[ti2].BusOff = FALSE;\n", in);
    v.print("%sJ1939ImagesApp[ti2].Errors = 0;\n", in);
    v.print("%sJ1939ImagesApp[ti2].SourceAddress = %s;\n", in, fv(b, "NODE_ID"));
    baud_branch(v, b);
    // Packs the NAME fields with shifts of 28, 24, 17, 8, 3 and 0. Example: IND_GRP_FD = 1 alone
    // gives 0x10000000.
    v.print("%sJ1939ImagesApp[ti2].Name[0] = (%s<<28) + (%s<<24) + (%s<<17) + (%s<<8) + (%s<<3) + %s;\n", in,
            fv(b, "IND_GRP_FD"), fv(b, "VEH_SY_INS"), fv(b, "VEHICLE_SY"), fv(b, "FUNC_FIELD"), fv(b, "FUNC_INST"),
            fv(b, "ECU_INST"));
    // The extern is printed only on branch 1, so the header gets one declaration per block.
    if (pf_zeph) {
      if (branch == 1) f_hdr.print("extern uint32 J1939Bit21RandomNumberZEPH(char* ControlSerialNumber, int port);\n");
      // On ZEPH, Name[1] adds a value derived from the serial number and this port index. On other
      // targets it adds the identity number plus ti2, so images with different indices differ.
      v.print("%sJ1939ImagesApp[ti2].Name[1] = (%s<<21) + J1939Bit21RandomNumberZEPH((char *)ee_serial_num,%d);\n", in,
              fv(b, "MNFCTR_ID"), b->can_port_index());
    } else {
      if (branch == 1) f_hdr.print("extern uint32 VLGetJ1939IdentityNumber();\n");
      v.print("%sJ1939ImagesApp[ti2].Name[1] = (%s<<21) + VLGetJ1939IdentityNumber() + ti2;\n", in, fv(b, "MNFCTR_ID"));
    }
    // The block's own reset routine runs while the port is closed.
    v.print("%s%s_InitFor1939Reset();\n", in, net);
    v.print("%sJ1939Open(CANPORT_%c);\n", in, l);
    check_branch_close(v, b, branch, nullptr);
  }
  check_function_end(v, b);

  out_file& c = *f_code;
  message_network_task_head(b, "J1939ImagesApp", "J1939_PORTS", l);
  // A status of 1 gives ONLINE, -1 gives DUP_ADDR, and any other value clears both.
  c.print("   if(J1939ImagesApp[ti2].AddressClaimedStatus == (signed char) 1){\n");
  c.print("      %s = TRUE;\n", fv(b, "ONLINE"));
  c.print("      %s = FALSE;}\n", fv(b, "DUP_ADDR"));
  c.print("   else if(J1939ImagesApp[ti2].AddressClaimedStatus == (signed char) -1){\n");
  c.print("      %s = TRUE;\n", fv(b, "DUP_ADDR"));
  c.print("      %s = FALSE;}\n", fv(b, "ONLINE"));
  c.print("   else {\n");
  c.print("      %s = FALSE;\n", fv(b, "ONLINE"));
  c.print("      %s = FALSE;}\n", fv(b, "DUP_ADDR"));
  error_state_outputs(b, "J1939ImagesApp");
  // DUP_ADDR is the fault output: a duplicate address keeps red on and blinks green.
  message_network_task_tail(b, "J1939ImagesApp", LOAD_J1939, "DUP_ADDR", false, true);
}

// ---------------------------------------------------------------- CUSTOM_NTW

void gen_custom_ntw(ust_block* b) {
  refuse_network_of_no_port(b);
  const char l = can_port_letter(b->can_port_index());
  const char* net = b->cname.c_str();
  status_defaults(f_init, b, false);
  refuse_constant_false(b, "CUSTOM_NTW");
  f_hdr.print("extern void CustomNtwCheck%s();\n", net);
  out_file& v = f_vlsp;
  v.print("void CustomNtwCheck%s() {\n", net);
  v.print("int ti2;\n");
  v.print("if(%s == TRUE) {// This Image is active - Only set in tmp_init.c\n", fv(b, "ACTIVE"));
  // Here the image search comes after CustomOpen, so BusOff and Errors are reset only once the
  // port has been reopened.
  for (int branch = 0; branch < 2; ++branch) {
    const char* in = branch == 0 ? "      " : "         ";
    check_branch_open(v, b, branch, nullptr);
    v.print("%sCustomClose(CANPORT_%c);\n", in, l);
    v.print("%s%s_InitForCustomReset();\n", in, net);
    v.print("%sCustomOpen(CANPORT_%c);\n", in, l);
    v.print("%sfor(ti2=0;ti2<CUSTOM_PORTS;ti2++){\n", in);
    v.print("%s   if(CUSTOMImagesApp[ti2].ControllerId == CANPORT_%c)\n", in, l);
    v.print("%s      break;\n", in);
    v.print("%s   }\n", in);
    v.print("%sif (ti2 == CUSTOM_PORTS)\n", in);
    v.print("%s   return;\n", in);
    v.print("%sCUSTOMImagesApp[ti2].BusOff = FALSE;\n", in);
    v.print("%sCUSTOMImagesApp[ti2].Errors = 0;\n", in);
    check_branch_close(v, b, branch, nullptr);
  }
  check_function_end(v, b);

  message_network_task_head(b, "CUSTOMImagesApp", "CUSTOM_PORTS", l);
  error_state_outputs(b, "CUSTOMImagesApp");
  // BUS_OFF is the fault output. The LEDs darken on a FALSE enable only when CAN_NTW_EN is linked,
  // because a constant FALSE enable was already refused.
  message_network_task_tail(b, "CUSTOMImagesApp", LOAD_CUSTOM, "BUS_OFF", find_block_field(b, "CAN_NTW_EN")->linked(),
                            false);
}

// ---------------------------------------------------------------- COPEN_NTW

void gen_copen_ntw(ust_block* b) {
  refuse_network_of_no_port(b);
  const char l = can_port_letter(b->can_port_index());
  const char* net = b->cname.c_str();
  // The defaults are written here directly, adding STATE, instead of calling status_defaults.
  f_init.print("   %s = FALSE;\n", fv(b, "GRN_LED"));
  f_init.print("   %s = FALSE;\n", fv(b, "RED_LED"));
  for (const char* n : {"RXTXERRS", "RXOVRFLOW", "TXOVRFLOW"}) f_init.print("   %s = 0;\n", fv(b, n));
  f_init.print("   %s = TRUE;\n", fv(b, "BUS_OFF"));
  for (const char* n : {"TX_WARN", "RX_WARN", "TX_ERR", "RX_ERR"}) f_init.print("   %s = FALSE;\n", fv(b, n));
  // STATE goes from 0 at start-up to 1 while the check function runs init or reset, then to 2 when
  // that finishes. The inactive task code sets it to -1.
  f_init.print("   %s = 0;\n", fv(b, "STATE"));
  refuse_constant_false(b, "COPEN_NTW");
  f_hdr.print("extern void COpenNtwCheck%s();\n", net);

  out_file& v = f_vlsp;
  const bool pc104 = b->port_type() == 3;
  const char* init_done = fv(b, "INIT_DONE");
  const char* state = fv(b, "STATE");
  const char* nmt_status = fv(b, "NMT_STATUS");
  v.print("void COpenNtwCheck%s() {\n", net);
  v.print("int ti2;\n");
  v.print("if(%s == TRUE) {// This Image is active - Only set in tmp_init.c\n", fv(b, "ACTIVE"));
  v.print("\n");
  // On the pc104 path outside simulation, the check function returns while the module's fail flag
  // is not OK.
  if (!simulate_mode && pc104) {
    v.print("   if (_A%d_fail_flag != OK)\n", b->module_number());
    v.print("      return;\n");
    v.print("\n");
  }
  for (int branch = 0; branch < 2; ++branch) {
    const char* in = branch == 0 ? "      " : "         ";
    check_branch_open(v, b, branch, state);
    // Reset zeroes the previous counts, so the first deltas after reset are measured from zero.
    if (branch == 1)
      for (const char* o : {"OLD_N_BYTE", "OLD_N_IRQ", "OLD_N_IRQE"}) v.print("         %s = %s;\n", fv(b, o), rc(0));
    v.print("      CanOpenClose(CANPORT_%c);\n", l);
    v.print("      ProducerHeartbeatTime%c = %s;\n", l, fv(b, "HB_PDCR_RT"));
    v.print("      Identity%c.VendorId = %s;\n", l, fv(b, "VENDOR_ID"));
    v.print("%s%s_InitForCopenReset();\n", in, net);
    v.print("%sfor(ti2=0;ti2<CO_PORTS;ti2++){\n", in);
    v.print("%s   if(COImagesApp[ti2].ControllerId == CANPORT_%c)\n", in, l);
    v.print("%s      break;\n", in);
    v.print("%s   }\n", in);
    v.print("%sif (ti2 == CO_PORTS)\n", in);
    v.print("%s   return;\n", in);
    v.print("%sCOImagesApp[ti2].BusOff = FALSE;\n", in);
    v.print("%sCOImagesApp[ti2].Errors = 0;\n", in);
    // The externs are printed once, on branch 1.
    if (branch == 1) {
      f_hdr.print("extern uint32 VLGetCanOpenPartNumber();\n");
      f_hdr.print("extern uint32 VLGetCanOpenSerialNumber();\n");
      f_hdr.print("extern uint32 VLGetCanOpenRevision();\n");
    }
    v.print("%sIdentity%c.ProductCode = VLGetCanOpenPartNumber();\n", in, l);
    v.print("%sIdentity%c.SerialNumber = VLGetCanOpenSerialNumber();\n", in, l);
    v.print("%sIdentity%c.RevisionNumber = VLGetCanOpenRevision();\n", in, l);
    if (pc104) {
      // NMT_STATUS takes the LocalPc104CanOpen result. After a 100 ms sleep, the CanOpenOpen
      // result is ORed into it.
      v.print("         %s = LocalPc104CanOpen(CANPORT_%c, %d);\n", nmt_status, l, b->channel_number());
      v.print("         VLOS_SleepMillisec(100);\n");
      v.print("         %s |= CanOpenOpen(CANPORT_%c);\n", nmt_status, l);
    } else {
      v.print("         %s = CanOpenOpen(CANPORT_%c);\n", nmt_status, l);
    }
    check_branch_close(v, b, branch, state);
  }
  check_function_end(v, b);

  // Simulated status registers: load, errors, bus-off, transmit and receive
  // flags and overflows, state, NMT state.
  unsigned long reg[9] = {};
  // Claims nine consecutive registers and records the first one as the block's simulated status
  // base.
  if (simulate_mode) {
    for (int i = 0; i < 9; ++i) reg[i] = sim_register(sim_status_reg_count + i);
    sim_status_reg_count += 9;
    b->sim_status_base() = static_cast<int>(reg[0]);
  }
  out_file& c = *f_code;
  const int period = period_ms(b);
  const int pi = period;
  // In simulation INIT_DONE is forced TRUE every cycle, so the active branch below runs without
  // the check function.
  if (simulate_mode) c.print("%s = TRUE;// Init is always done for simulation\n", init_done);
  // Until the check function's init branch sets INIT_DONE, the task code takes the inactive
  // branch.
  c.print("if((%s == TRUE) && (%s == TRUE)) {// This Image is active & init is done - Only set in tmp_init.c\n",
          fv(b, "ACTIVE"), init_done);
  task_image_search("COImagesApp", "CO_PORTS", l);
  if (simulate_mode) {
    // The register indices follow the order of the comment above: 8 NMT state, 1 errors, 4 receive
    // flags, 3 transmit flags, 6 and 5 overflows, 2 bus-off, 7 state.
    c.print("   COImagesApp[ti2].NmtState = VURE_vmeRdUint16(0x%8lX);\n", reg[8]);
    c.print("   COImagesApp[ti2].Errors = VURE_vmeRdUint16(0x%8lX);\n", reg[1]);
    c.print("   COImagesApp[ti2].RxStatusFlags = VURE_vmeRdUint16(0x%8lX);\n", reg[4]);
    c.print("   COImagesApp[ti2].TxStatusFlags = VURE_vmeRdUint16(0x%8lX);\n", reg[3]);
    c.print("   COImagesApp[ti2].RxOverFlowCounter = VURE_vmeRdUint16(0x%8lX);\n", reg[6]);
    c.print("   COImagesApp[ti2].TxOverFlowCounter = VURE_vmeRdUint16(0x%8lX);\n", reg[5]);
    c.print("   COImagesApp[ti2].BusOff = VURE_vmeRdUint16(0x%8lX);\n", reg[2]);
    c.print("%s = VURE_vmeRdUint16(0x%8lX);\n", state, reg[7]);
  }
  ust_fld* autogo = find_block_field(b, "AUTOGO2OP");
  const char* r_cnt = fv(b, "R_LED_CNT");
  // A missing field or a constant FALSE emits nothing. A linked field tests its value first;
  // because && short-circuits, R_LED_CNT advances only while that value is TRUE. Example: a 10 ms
  // period gives a threshold of 100 cycles, about one second between CanOpenGoOperational calls.
  const bool go = autogo && (autogo->linked() || is_true_text(autogo->value));
  if (autogo && autogo->linked())
    c.print("   if ((%s == TRUE) && (++%s >= %d)) {\n", autogo->value.c_str(), r_cnt, 1000 / period);
  else if (go)
    c.print("   if (++%s >= %d) {\n", r_cnt, 1000 / period);
  if (go) {
    c.print("      CanOpenGoOperational(CANPORT_%c);\n", l);
    c.print("      %s = 0;\n", r_cnt);
    c.print("      }\n");
  }
  const char* node_op = fv(b, "NODE_OP");
  const char* go_tmp = fv(b, "GO_OP_TMP");
  // GO_OP_TMP latches, so CanOpenNodeGoOperational is sent once per rise of NODE_OP. A FALSE
  // NODE_OP rearms it.
  c.print("   if ((%s == TRUE) && (%s == FALSE)) {\n", node_op, go_tmp);
  c.print("      CanOpenNodeGoOperational(CANPORT_%c, %s);\n", l, fv(b, "NODE_ID"));
  c.print("      %s = TRUE;\n", go_tmp);
  c.print("   }\n");
  c.print("   if (%s == FALSE)\n", node_op);
  c.print("      %s = FALSE;\n", go_tmp);
  c.print("   %s = COImagesApp[ti2].NmtState;\n", nmt_status);
  c.print("   CanOpenProcessTimers(CANPORT_%c);\n", l);
  load_comment();
  c.print("   \n");
  // CANopen counters are not cleared. They are read under lock and differenced against the values
  // kept from the previous cycle.
  c.print("   disable(&ps);\n");
  c.print("   ti1 = COImagesApp[ti2].NumBytes;\n");
  c.print("   ti3 = COImagesApp[ti2].NumIrq;\n");
  c.print("   ti4 = COImagesApp[ti2].NumIrqe;\n");
  c.print("   restore(ps);\n");
  const char* olds[] = {fv(b, "OLD_N_BYTE"), fv(b, "OLD_N_IRQ"), fv(b, "OLD_N_IRQE")};
  const char* now[] = {"ti1", "ti3", "ti4"};
  // If a count went down, the old value is lowered by 65535 so that the difference stays positive.
  // Example: old 65500 and now 30 give old -35 and a delta of 65.
  for (int i = 0; i < 3; ++i) {
    c.print("   if (%s < %s)\n", now[i], olds[i]);
    c.print("   {\n");
    c.print("      %s = %s - 65535;\n", olds[i], olds[i]);
    c.print("   }\n");
  }
  c.print("   tr4 = REAL_FLOAT(ti1 - %s);\n", olds[0]);
  c.print("   tr5 = REAL_FLOAT(ti3 - %s);\n", olds[1]);
  c.print("   tr3 = REAL_FLOAT(ti4 - %s);\n", olds[2]);
  // The current counts become the base for the next cycle's deltas.
  for (int i = 0; i < 3; ++i) c.print("   %s = %s;\n", olds[i], now[i]);
  load_lines(b, "COImagesApp", LOAD_COPEN, pi);
  // In simulation the computed load is overwritten by register 0.
  if (simulate_mode) c.print("      %s = VURE_vmeRdUint16(0x%8lX);\n", fv(b, "CAN_LOAD"), reg[0]);
  c.print("   \n");

  // On ZEPH the gather code latches the receive message count under lock.
  if (pf_zeph) {
    f_iogather.print("   disable(&ps);\n");
    f_iogather.print("   CanOpenLatchRxMsgCount(CANPORT_%c);\n", l);
    f_iogather.print("   restore(ps);\n");
  }
  ust_fld* nmt = find_block_field(b, "NMT_MSTR");
  const char* intrps = fv(b, "NUM_INTRPS");
  const char* sync_rate = fv(b, "SYNC_RATE");
  // A linked NMT_MSTR is tested at run time for 2; a constant 2 sends unconditionally; any other
  // constant emits nothing. NUM_INTRPS adds the period in ms each cycle. Example: period 10 with
  // SYNC_RATE 50 sends on every fifth cycle.
  if (nmt && nmt->linked()) {
    f_iogather.print("   if(%s == 2) {//NMT_MASTER\n", nmt->value.c_str());
    f_iogather.print("      if((%s += %d) >= %s){//SYNC_RATE\n", intrps, period, sync_rate);
    f_iogather.print("         CanOpenSendNmtNow(CANPORT_%c,0x80,&NmtCanMessageBuffer%c,0);\n", l, l);
    f_iogather.print("         %s = 0;\n", intrps);
    f_iogather.print("         }\n");
    f_iogather.print("      }\n");
    // Counts the gather lines added for this rate group.
    ++rate_group_table[b->rg].n_gather;
  } else if (nmt && static_cast<int>(rc_value(nmt->value)) == 2) {
    f_iogather.print("   if((%s += %d) >= %s){//SYNC_RATE\n", intrps, period, sync_rate);
    f_iogather.print("      CanOpenSendNmtNow(CANPORT_%c,0x80,&NmtCanMessageBuffer%c,0);\n", l, l);
    f_iogather.print("      %s = 0;\n", intrps);
    f_iogather.print("      }\n");
    ++rate_group_table[b->rg].n_gather;
  }

  status_outputs(b, "COImagesApp");
  error_state_outputs(b, "COImagesApp");
  const char* grn = fv(b, "GRN_LED");
  const char* red = fv(b, "RED_LED");
  const char* cnt = fv(b, "G_LED_CNT");
  // Bus-off gives red on and green off. An NmtState matching none of the tested values leaves both
  // LEDs as they were.
  c.print("   if(%s == TRUE){ // Set up LEDs\n", fv(b, "BUS_OFF"));
  c.print("      %s = TRUE;\n", red);
  c.print("      %s = FALSE;\n", grn);
  c.print("      }\n");
  // Emitted after each state's green lines. With a warning, red is on once cnt*pi reaches 1000 and
  // off before that. The lambda also closes the state branch's brace.
  auto red_part = [&] {
    c.print("      if(%s || %s){\n", fv(b, "TX_WARN"), fv(b, "RX_WARN"));
    c.print("         if((%s * %d) >= 1000)\n", cnt, pi);
    c.print("            %s = TRUE;\n", red);
    c.print("         else \n");
    c.print("            %s = FALSE;\n", red);
    c.print("         }\n");
    c.print("      else\n");
    c.print("         %s = FALSE;\n", red);
    c.print("      }\n");
  };
  c.print("   else if(COImagesApp[ti2].NmtState == 0x04) { // STOPPED STATE single flash\n");
  c.print("      if(%s == 0)\n", cnt);
  c.print("         %s = TRUE;\n", grn);
  // Single flash: green is set on at count 0 and turned off once cnt*pi reaches 200.
  c.print("      else if((%s * %d) >= 200)\n", cnt, pi);
  c.print("         %s = FALSE;\n", grn);
  red_part();
  c.print("   else if(COImagesApp[ti2].NmtState == 0x7F) { // PREOPERATIONAL STATE blinking\n");
  // Example with pi = 10: counts 0 to 19 give 0 or 1 and green is on; counts 20 to 39 give 2 or 3
  // and green is off, so green alternates every 200 ms.
  c.print("      if((%s * %d / 100) & 0x02) // On for 200 counts - off for 200 counts\n", cnt, pi);
  c.print("         %s = FALSE;\n", grn);
  c.print("      else\n");
  c.print("         %s = TRUE;\n", grn);
  red_part();
  c.print("   else if(COImagesApp[ti2].NmtState == 0x05) { // OPERATIONAL STATE blinking\n");
  c.print("      %s = TRUE;\n", grn);
  red_part();
  c.print("   %s++;\n", cnt);
  // With pi = 10 the count reaches 120, and 1200 > 1199 resets it to 0, so it runs 0 to 119.
  c.print("   if((%s * %d) > 1199)\n", cnt, pi);
  c.print("      %s = 0;\n", cnt);
  c.print("   }\n");
  c.print("else {// This Image is Inactive\n");
  for (const char* n : {"RXTXERRS", "RXOVRFLOW", "TXOVRFLOW"}) c.print("   %s = 0;\n", fv(b, n));
  c.print("   %s = TRUE;\n", fv(b, "BUS_OFF"));
  for (const char* n : {"TX_WARN", "RX_WARN", "TX_ERR", "RX_ERR"}) c.print("   %s = FALSE;\n", fv(b, n));
  c.print("   %s = -1;\n", state);
  c.print("   %s = -1;\n", nmt_status);
  c.print("   %s = FALSE;//GRN LED\n", grn);
  c.print("   %s = FALSE;// RED LED\n", red);
  c.print("   }\n");
  // Runs after both branches, using whichever outputs were just written.
  board_led_status(b);
}

// ---------------------------------------------------------------- network checks

namespace {
// This test is stricter than in the generators: a block with an out-of-range index is refused here
// even when a port lists it.
void network_check(ust_block* b, const char* type, const char* call) {
  refuse_unported_network(b);
  refuse_constant_false(b, type);
  f_vlsp.print(call, b->cname.c_str());
}
}  // namespace

// Each callback emits one call into the free-running process, after the port and enable refusals.
void COpenNtwDcl(const std::string&, ust_block* b, void*) { network_check(b, "COPEN_NTW", "      COpenNtwCheck%s();\n"); }
void J1939NtwDcl(const std::string&, ust_block* b, void*) { network_check(b, "J1939_NTW", "      J1939NtwCheck%s();\n"); }
void CustomNtwDcl(const std::string&, ust_block* b, void*) {
  network_check(b, "CUSTOM_NTW", "      CustomNtwCheck%s();\n");
}

// ---------------------------------------------------------------- CAN_P_STAT

void gen_can_p_stat_port(const std::string&, ust_block* port, void* arg) {
  // arg is the CAN_P_STAT block being generated, and this callback runs once for every CAN_PORT.
  auto* stat = static_cast<ust_block*>(arg);
  // A port with no fields is skipped before the lookup, so it never triggers the error below.
  if (port->flds.empty()) return;
  ust_block* named = can_field_block(port, "CAN_P_STAT");
  if (!named) {
    con("Error on block: %s.  CAN_P_STAT block must be defined in the CAN_PORT block.\n", port->name.c_str());
    coder_exit(2);
  }
  // Ports that name a different CAN_P_STAT block are left to that block's own pass.
  if (named != stat) return;
  ust_block* network = can_port_network(port);
  if (!network) return;
  const std::string& t = network->type();
  const char* array = nullptr;
  const char* count = nullptr;
  // RT_CAN_NTW networks use the CANopen image array. A network of any other type emits nothing and
  // leaves ti1 unchanged.
  if (t == "COPEN_NTW" || t == "RT_CAN_NTW") {
    array = "COImagesApp";
    count = "CO_PORTS";
  } else if (t == "J1939_NTW") {
    array = "J1939ImagesApp";
    count = "J1939_PORTS";
  } else if (t == "CUSTOM_NTW") {
    array = "CUSTOMImagesApp";
    count = "CUSTOM_PORTS";
  } else {
    return;
  }
  out_file& c = *f_code;
  c.print("   for(ti2=0;ti2<%s;ti2++){\n", count);
  // On a match, the port's RxCounter goes into ti1. When several ports name this block, each emits
  // its own loop, and the last one emitted sets ti1.
  c.print("      if(%s[ti2].ControllerId == CANPORT_%c) {\n", array, can_port_letter(port->can_port_index()));
  c.print("          ti1 = %s[ti2].RxCounter;\n", array);
  c.print("         break;\n");
  c.print("      }\n");
  c.print("   if (ti2 == %s)\n", count);
  c.print("      ti2 = 0;  //some protection if this fails\n");
  c.print("   }\n");
}

void gen_can_p_stat(ust_block* b) {
  out_file& c = *f_code;
  const char* err = fv(b, "LNK_ERR");
  const char* alm = fv(b, "LNK_ALM");
  const char* bkup = fv(b, "BKUP_ERR");
  // Simulation reads the three outputs from three fresh registers and skips all the logic below.
  // The base is recorded before the counter advances.
  if (simulate_mode) {
    b->sim_status_base() = static_cast<int>(sim_register(sim_status_reg_count));
    for (const char* o : {err, alm, bkup}) c.print("   %s = VURE_vmeRdUint16(0x%8lX);\n", o, sim_register(sim_status_reg_count++));
    return;
  }
  // The period in ms. Example: a period of 2 with base_tick 5 gives 10.
  const int p = static_cast<int>(rate_group_table[b->rg].period * base_tick * 0.001 * 1000);
  // RST clears the three latched outputs before this cycle's checks can set them again.
  c.print("   if (%s == TRUE)\n", fv(b, "RST"));
  c.print("      {\n");
  for (const char* o : {err, alm, bkup}) c.print("      %s = FALSE;\n", o);
  c.print("      }\n");
  if (pf_zeph) c.print("   %s = TRUE;\n", bkup);
  for_each_block_of_type(block_tree, "CAN_PORT", gen_can_p_stat_port, b);
  // Off ZEPH, the following checks sit inside a VmeMasterController test that is closed at the
  // end. Only chassis 0 adds the backup CPU status test.
  if (!pf_zeph) {
    c.print("   if (VmeMasterController == TRUE)\n");
    c.print("      {\n");
    if (b->chassis_number() == 0) {
      c.print("      if (BackupCpuStatus != OK)\n");
      c.print("         %s = TRUE;\n", bkup);
    }
  }
  const char* tmp = fv(b, "LNK_TEMP");
  const char* alm_t = fv(b, "ALM_DLY_T");
  const char* err_t = fv(b, "ERR_DLY_T");
  // ti1 equal to LNK_TEMP means RxCounter did not move since the last cycle. Each stalled cycle
  // adds p to both delay timers, and any change resets them to p. Example: p = 10 with A_TIMEOUT
  // 100 raises the alarm on the ninth stalled cycle in a row.
  c.print("      if (ti1 == %s)\n", tmp);
  c.print("         {\n");
  c.print("         %s = %s + %d;\n", alm_t, alm_t, p);
  c.print("         %s = %s + %d;\n", err_t, err_t, p);
  c.print("         if (%s >= %s)\n", alm_t, fv(b, "A_TIMEOUT"));
  c.print("            %s = TRUE;\n", alm);
  c.print("         if (%s >= %s)\n", err_t, fv(b, "E_TIMEOUT"));
  c.print("            %s = TRUE;\n", err);
  c.print("         }\n");
  c.print("      else\n");
  c.print("         {\n");
  c.print("         %s = %d;\n", alm_t, p);
  c.print("         %s = %d;\n", err_t, p);
  c.print("         }\n");
  if (!pf_zeph) c.print("      }\n");
  if (b->chassis_number() == 0) c.print("   %s = TRUE;\n", bkup);
  // Keeps this cycle's counter for the next cycle's comparison.
  c.print("   %s = ti1;\n", tmp);
}
