// EGD_CON and EGD_PROD: Ethernet Global Data exchanges over UDP. The
// generators write the exchange's item table and buffers, the runtime calls
// that start and stop it and the per-cycle link supervision or transfer
// trigger; the runtime carries out the exchange.
#include "blocks/egd.h"

#include <string>

#include "blocks/generators.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/pieces.h"
#include "core/platform.h"
#include "core/rategroups.h"
#include "core/rc.h"

// Both counters run over every block of the run and are cleared by reset_egd_counts. Each one
// advances once per port, not once per block, and its value picks the slot in the generated
// _EGDConsumerID and _EGDProducerID arrays.
int egd_consumer_count = 0;
int egd_producer_count = 0;

void reset_egd_counts() { egd_consumer_count = egd_producer_count = 0; }

namespace {

constexpr int egd_max_data = 1400;  // bytes of one exchange's data
// Added to the data size of every exchange buffer.
constexpr int egd_buffer_extra = 40;

// The five files both generators mark, in the order they are marked.
void mark(const char* routine, int line, bool end) {
  // f_code is a pointer, unlike the other four files, so its address is taken directly here.
  out_file* files[] = {&f_hdr, &f_ram, &f_init, &f_kill, f_code};
  for (out_file* f : files)
    f->print(end ? "/* End generated in %s, %s Line %i*/\n" : "/* Generated in %s, %s Line %i*/\n", "egd.cpp", routine,
             line);
}

// A port field F with its copy G: F when linked, else G, which start-up sets.
const char* f_or_g(const ust_fld& f, const ust_fld& g) { return f.linked() ? f.value.c_str() : g.value.c_str(); }
// Works together with f_or_g: when F is unlinked, the start-up code copies F's constant into G,
// and the runtime call receives G's address. Either way, the runtime reads a variable.
void copy_constant(const ust_fld& f, const ust_fld& g) {
  if (!f.linked()) f_init.print("   %s = %s;\n", g.value.c_str(), f.value.c_str());
}

// Only platforms of the pf_eval5553_class are refused; everywhere else this returns without doing
// anything.
void refuse_platform(const char* what) {
  if (!pf_eval5553_class) return;
  con("\n\n\n\n\n\n");
  con("ERROR:  EGD %s is not supported in this platform.\n", what);
  con("        in this version.\n\n\n\n\n\n\n\n");
  coder_exit(2);
}

// Reals take 4 bytes each and integers 2. For example, 300 reals and 100 integers give 1200 + 200
// = 1400, which passes; 301 reals with the same integers give 1404, which ends the run.
void check_size(ust_block* b, int reals, int integers) {
  if (4 * reals + 2 * integers <= egd_max_data) return;
  con("\n\n\n\n\n\n");
  con("ERROR:  %s:  EGD data is limited to 1400 bytes of data.\n", b->name.c_str());
  con("  You have:\n");
  con("           %d analogs   (%d bytes)\n", reals, 4 * reals);
  con("           %d integers  (%d bytes)\n", integers, 2 * integers);
  con("\n  total of %d + %d = %d\n", 4 * reals, 2 * integers, 4 * reals + 2 * integers);
  con("\n\n\n\n\n\n");
  coder_exit(2);
}

// The block's cycle time is its rate group's period multiplied by base_tick.
double cycle_ms(ust_block* b) { return rate_group_table[block_rg(b)].period * base_tick; }

// Opens the item table of a consumer or producer (kind) and declares it.
void item_table_open(const char* kind, const char* cn) {
  // Only the declaration and the opening brace are written here; the caller writes the entries and
  // the -1 terminator.
  f_hdr.print("extern struct EGD%s %s[];\n", kind, cn);
  f_ram.print("struct EGD%s %s[] = \n", kind, cn);
  f_ram.print("   {\n");
}

namespace con_f {
// The block's field numbers, with PORTS being a repeated group. The second enum gives each
// sub-field's offset within one port, and PER_PORT (23) is the stride. For example, the second
// port's LNK_ERR_ is sub-field 1*23 + 13 = 36.
enum { PORTS = 1, DLY_TIME, ITEMS, TDLY_TIME };
enum {
  PORT_ = 0, P_ID_1_, P_ID_2_, P_ID_3_, P_ID_4_, EXC_NUM_, MCAST_NO_, MCAST_T_, MCAST_P_, MCAST_O_, MCAST_H_,
  UPDATE_T_, TIME_OUT_, LNK_ERR_, STATUS_, ENABLE_, TEXC_NUM_, TTME_OUT_, T_ENABLE_, TP_ID_1_, TP_ID_2_, TP_ID_3_,
  TP_ID_4_, PER_PORT
};
}  // namespace con_f

namespace prod_f {
// Same layout as the consumer's, but with a stride of 25 sub-fields per port.
enum { B_ENABLE = 1, PORTS, XFER_RATE, REAL_TIME, ITEMS, TXFER_RATE };
enum {
  PORT_ = 0, TTL_, P_ID_1_, P_ID_2_, P_ID_3_, P_ID_4_, EXC_NUM_, P_IP_1_, P_IP_2_, P_IP_3_, P_IP_4_, MCAST_P_,
  MCAST_O_, MCAST_H_, TEXC_NUM_, TP_IP_1_, TP_IP_2_, TP_IP_3_, TP_IP_4_, TP_ID_1_, TP_ID_2_, TP_ID_3_, TP_ID_4_,
  T_TTL_, T2_TTL_, PER_PORT
};
}  // namespace prod_f

}  // namespace

void egd_con(ust_block* b) {
  using namespace con_f;
  mark("egd_con", __LINE__, false);
  refuse_platform("Consumer");
  const char* cn = b->cname.c_str();
  ust_fld& ports = fld(b, PORTS);
  // np is the number of port groups in PORTS; pf maps a port and an offset to the matching
  // sub-field.
  const int np = instances(ports, PER_PORT);
  auto pf = [&](int p, int f) -> ust_fld& { return ports.sub.at(static_cast<size_t>(p * PER_PORT + f)); };

  for (int p = 0; p < np; ++p) {
    const ust_fld* src = pf(p, PORT_).src;
    ust_block* udp = src ? src->blk : nullptr;
    if (!udp || udp->type() != "UDP_P") {
      con("\n\n\n\n\n\nERROR:  %s:  PORT_1 must come from a UDP_P block.\n\n\n\n\n", b->name.c_str());
      coder_exit(2);
    }
    // The UDP_P block's first field must hold the quoted text "18246", quotes included.
    if (udp->flds.empty() || udp->flds[0].value != "\"18246\"") {
      con("\n\n\n\n\nERROR:  %s:  The only valid UDP port for a EGD Consumer is 18246.\n", b->name.c_str());
      con("           You must change the PORT value on %s to 18246.\n\n\n\n\n\n", udp->name.c_str());
      coder_exit(2);
    }
    for (int k = 0; k < 4; ++k) copy_constant(pf(p, P_ID_1_ + k), pf(p, TP_ID_1_ + k));
  }

  out_file& c = *f_code;
  // Generated code: while every port's LNK_ERR_ is TRUE, TDLY_TIME counts up by the cycle time
  // until it reaches DLY_TIME, and from then on every item is zeroed each cycle. When any link is
  // good, TDLY_TIME returns to 0. For two ports the test is written as ((L1 == TRUE) && (L2 ==
  // TRUE)).
  c.print("if (");
  for (int p = 0; p + 1 < np; ++p) {
    c.print("(%s == TRUE) &&\n", pf(p, LNK_ERR_).value.c_str());
    f_init.print("   %s = TRUE;\n", pf(p, LNK_ERR_).value.c_str());
  }
  c.print(" (%s == TRUE))\n", pf(np - 1, LNK_ERR_).value.c_str());
  c.print("   {\n");
  c.print("   if (REAL_GEQ(%s,%s))\n", val(b, TDLY_TIME), val(b, DLY_TIME));
  c.print("      {\n");

  item_table_open("Consumer", cn);
  ust_fld& items = fld(b, ITEMS);
  int reals = 0, integers = 0;
  // Each item names a block that must be EGD_A (type 0, real) or EGD_I (type 1, integer) and have
  // a first field. That field's variable is both zeroed in the code and entered in the table. The
  // item block is also moved into the consumer's rate group.
  for (int i = 0; i < items.nsub(); ++i) {
    const std::string& name = items.sub[static_cast<size_t>(i)].value;
    ust_block* item = find_block(block_tree, name);
    if (!item) {
      con("\n\nERROR:  %s:  Block name -%s- could not be found\n\n\n", b->name.c_str(), name.c_str());
      coder_exit(2);
    }
    item->rg = b->rg;
    int type;
    if (item->type() == "EGD_A" && !item->flds.empty()) {
      type = 0;
      ++reals;
      c.print("      %s = 0.0;\n", item->flds[0].value.c_str());
    } else if (item->type() == "EGD_I" && !item->flds.empty()) {
      type = 1;
      ++integers;
      c.print("      %s = 0;\n", item->flds[0].value.c_str());
    } else {
      // The repeat number in this message counts from 0.
      con("\n\n\n\nERROR:  %s: Rpt#%d has a incorrect block type.\n\n\n\n\n\n", b->name.c_str(), i);
      coder_exit(2);
    }
    f_ram.print("   {%4d, &%s, 0},\n", type, item->flds[0].value.c_str());
  }
  check_size(b, reals, integers);
  // Every port's buffer gets this same size: 40 plus the data bytes.
  const int bytes = egd_buffer_extra + 4 * reals + 2 * integers;

  c.print("      }\n");
  c.print("   else\n");
  c.print("      %s = REAL_ADD(%s,%s);\n", val(b, TDLY_TIME), val(b, TDLY_TIME), rclookup(cycle_ms(b)).c_str());
  c.print("   }\n");
  c.print("else\n");
  c.print("   %s = %s;\n", val(b, TDLY_TIME), rclookup(0.0).c_str());
  f_ram.print("   {-1, (void *)-1, 0},\n");
  f_ram.print("   };\n");

  // cnum is taken before the increment at the end of this loop, so each port gets its own slot.
  // pnum numbers the buffers _<cname>Buf1, _<cname>Buf2 and so on.
  for (int p = 0; p < np; ++p) {
    const int cnum = egd_consumer_count;
    const int pnum = p + 1;
    copy_constant(pf(p, EXC_NUM_), pf(p, TEXC_NUM_));
    copy_constant(pf(p, MCAST_NO_), pf(p, MCAST_T_));
    copy_constant(pf(p, MCAST_P_), pf(p, MCAST_O_));
    copy_constant(pf(p, TIME_OUT_), pf(p, TTME_OUT_));
    // In simulate mode, the guard written here applies only to the single CreateConsumer statement
    // that follows it.
    if (simulate_mode) f_init.print("   if (firstTimeInit==1)\n");
    f_init.print("   CreateConsumer(%d,", cnum);
    for (int k = 0; k < 3; ++k) f_init.print("&%s, ", f_or_g(pf(p, P_ID_1_ + k), pf(p, TP_ID_1_ + k)));
    f_init.print("&%s, \n", f_or_g(pf(p, P_ID_4_), pf(p, TP_ID_4_)));
    f_init.print("&%s ,", f_or_g(pf(p, EXC_NUM_), pf(p, TEXC_NUM_)));
    f_init.print("&%s ,", f_or_g(pf(p, MCAST_NO_), pf(p, MCAST_T_)));
    f_init.print("&%s ,", f_or_g(pf(p, MCAST_P_), pf(p, MCAST_O_)));
    f_init.print("&%s ,", pf(p, MCAST_H_).value.c_str());
    if (simulate_mode)
      f_init.print("m_pEgdConPorts, ");
    else
      f_init.print("&%s, ", pf(p, PORT_).value.c_str());
    f_init.print("&%s ,", f_or_g(pf(p, TIME_OUT_), pf(p, TTME_OUT_)));
    // The port's buffer, its size and the item table (named cname) go to the runtime together.
    f_init.print("&%s, &%s, &%s, _%sBuf%d, %d, %s,", pf(p, LNK_ERR_).value.c_str(), pf(p, STATUS_).value.c_str(),
                 pf(p, UPDATE_T_).value.c_str(), cn, pnum, bytes, cn);
    f_init.print("&%s);\n", f_or_g(pf(p, ENABLE_), pf(p, T_ENABLE_)));
    copy_constant(pf(p, ENABLE_), pf(p, T_ENABLE_));

    const ust_fld& mcast = pf(p, MCAST_NO_);
    f_kill.print("   if (_EGDConsumerID[%d] != 0)\n", cnum);
    f_kill.print("   {\n");
    // The removal is guarded by a test of MCAST_NO_ only when that field is linked or holds a
    // nonzero constant, and only outside simulate mode. In every other case, the removal line is
    // written without a guard.
    if ((mcast.linked() || rc_value(mcast.value) != 0.0) && !simulate_mode)
      f_kill.print("      if (%s != 0)\n", mcast.value.c_str());
    f_kill.print("         EGDRemoveMCastGroup(%s,%s,%s);\n", pf(p, PORT_).value.c_str(), mcast.value.c_str(),
                 pf(p, MCAST_P_).value.c_str());
    f_kill.print("      VLOS_KillProcess(_EGDConsumerID[%d]);\n", cnum);
    f_kill.print("      VLOS_CloseSemaphore(EGDConsumerMasterPtr[%d].SignalID);\n", cnum);
    f_kill.print("   }\n");

    ++egd_consumer_count;
    f_ram.print("char _%sBuf%d[%d];\n", cn, pnum, bytes);
    f_hdr.print("extern char _%sBuf%d[];\n", cn, pnum);
  }
  mark("egd_con", __LINE__, true);
}

// Writes the semaphore and counter for this producer, the per-cycle code that triggers transfers,
// the EGDCreateProducer call that covers up to five port groups, the item table and one transmit
// buffer.
void egd_prod(ust_block* b) {
  using namespace prod_f;
  mark("egd_prod", __LINE__, false);
  refuse_platform("Producer");
  const ust_fld& enable = fld(b, B_ENABLE);
  // When B_ENABLE is an unlinked false value, the function returns after the start marks have been
  // written. It writes no end marks and uses no producer number.
  if (!enable.linked() && !is_true_text(enable.value)) {
    con("\n\n\n\n\n\n");
    con("WARNING:  EGD_PROD block:  %s\n", b->name.c_str());
    con("WARNING:  Block's B_ENABLE field set to FALSE.\n");
    con("WARNING:  EGD Producer block will not generate code.\n");
    con("\n\n");
    return;
  }
  const char* cn = b->cname.c_str();
  // k names this producer's semaphore and counter and selects its slot in _EGDProducerID.
  const int k = egd_producer_count;
  ust_fld& ports = fld(b, PORTS);
  const int np = instances(ports, PER_PORT);
  auto pf = [&](int p, int f) -> ust_fld& { return ports.sub.at(static_cast<size_t>(p * PER_PORT + f)); };
  // The transfer rate is XFER_RATE when that field is linked; otherwise it is its TXFER_RATE copy.
  const char* rate = f_or_g(fld(b, XFER_RATE), fld(b, TXFER_RATE));

  f_hdr.print("extern VLOS_SEMAPHORE _EGDSem%d;\n", k);
  if (simulate_mode)
    f_ram.print("VLOS_SEMAPHORE _EGDSem%d={-1};\n", k);
  else
    f_ram.print("VLOS_SEMAPHORE _EGDSem%d;\n", k);
  if (simulate_mode) f_init.print("   if (firstTimeInit==1)\n");
  f_init.print("   _EGDSem%d = VLOS_CreateSemaphore(\"_EGDProdSem%d\",0,100);\n", k, k);
  f_kill.print("   if (_EGDProducerID[%d] != 0)\n", k);
  f_kill.print("      VLOS_KillProcess(_EGDProducerID[%d]);\n", k);
  f_kill.print("   VLOS_CloseSemaphore(_EGDSem%d);\n", k);
  f_hdr.print("extern int EGDCnt%d;\n", k);
  f_ram.print("int EGDCnt%d;\n", k);
  f_init.print("   EGDCnt%d = 0;\n", k);
  // Only the first producer defines egd_tmp; later producers only reset it in the start-up code.
  if (k == 0) {
    f_ram.print("int egd_tmp = 0;\n");
    f_hdr.print("extern int egd_tmp;\n");
    f_init.print("   egd_tmp = 0;\n");
  } else {
    f_init.print("egd_tmp = 0;\n");
  }

  out_file& c = *f_code;
  // With a linked enable, the counting code runs only while the enable is TRUE.
  if (enable.linked()) {
    c.print("if (%s == TRUE)\n", enable.value.c_str());
    c.print("{\n");
  }
  // The counter advances by the cycle time, truncated to an int, and the semaphore is signalled
  // once it reaches the rate. For example, with a 10 ms cycle and a rate of 50, the producer
  // transmits every fifth cycle.
  c.print("  EGDCnt%d += %d;\n", k, static_cast<int>(cycle_ms(b)));
  c.print("  if (EGDCnt%d >= ", k);
  c.print("%s)\n", rate);
  c.print("  {\n");
  c.print("    EGDCnt%d = 0;\n", k);
  c.print("    VLOS_SignalSemaphore(_EGDSem%d); //signal Producer to Xmit\n", k);
  c.print("  }\n");
  if (enable.linked()) c.print("}\n");

  for (int p = 0; p < np; ++p) {
    copy_constant(pf(p, TTL_), pf(p, T_TTL_));
    copy_constant(pf(p, EXC_NUM_), pf(p, TEXC_NUM_));
    copy_constant(fld(b, XFER_RATE), fld(b, TXFER_RATE));
    for (int i = 0; i < 4; ++i) copy_constant(pf(p, P_IP_1_ + i), pf(p, TP_IP_1_ + i));
    copy_constant(pf(p, MCAST_P_), pf(p, MCAST_O_));
    for (int i = 0; i < 4; ++i) copy_constant(pf(p, P_ID_1_ + i), pf(p, TP_ID_1_ + i));
  }

  if (simulate_mode) f_init.print("   if (firstTimeInit==1)\n");
  f_init.print("//                    *Sem,      *TIME,         *Wrk Buf,             *Xmit Buf,\n");
  f_init.print("   EGDCreateProducer(&_EGDSem%d, &%s, ", k, rate);
  f_init.print("&%s, _%sBuf1, %s,\n", val(b, REAL_TIME), cn, cn);
  f_init.print("//       ProdNum,    ProdID,     *ExcNum,     *DevNum,     TTL,    *IP1,      *IP2,      *IP3,      *IP4\n");
  f_init.print("        ");
  // The call always takes five port groups of 15 arguments each. Groups with no port are padded
  // with 0 and fourteen &egd_tmp, and the fifth group closes the call.
  for (int j = 0; j < 5; ++j) {
    if (j >= np) {
      f_init.print(j == 4 ? "%d,&egd_tmp,&egd_tmp,&egd_tmp,&egd_tmp,&egd_tmp,&egd_tmp,&egd_tmp,&egd_tmp,&egd_tmp,"
                            "&egd_tmp,&egd_tmp,&egd_tmp,&egd_tmp,&egd_tmp);\n"
                          : "%d,&egd_tmp,&egd_tmp,&egd_tmp,&egd_tmp,&egd_tmp,&egd_tmp,&egd_tmp,&egd_tmp,&egd_tmp,"
                            "&egd_tmp,&egd_tmp,&egd_tmp,&egd_tmp,&egd_tmp,\n",
                   0);
      continue;
    }
    // The first group carries the producer number and the later groups carry 1. Each port advances
    // egd_producer_count, so a three-port producer moves the next producer's k on by three.
    f_init.print("%d,", j == 0 ? egd_producer_count : 1);
    f_init.print("&%s, ", f_or_g(pf(j, EXC_NUM_), pf(j, TEXC_NUM_)));
    if (simulate_mode)
      f_init.print("m_pEgdProdPorts[%d] ,", egd_producer_count);
    else
      f_init.print("&%s ,", pf(j, PORT_).value.c_str());
    f_init.print(" &%s,", f_or_g(pf(j, TTL_), pf(j, T_TTL_)));
    f_init.print(" &%s,", pf(j, T2_TTL_).value.c_str());
    for (int i = 0; i < 4; ++i) f_init.print("&%s, ", f_or_g(pf(j, P_IP_1_ + i), pf(j, TP_IP_1_ + i)));
    f_init.print("&%s, ", f_or_g(pf(j, MCAST_P_), pf(j, MCAST_O_)));
    f_init.print("&%s, ", pf(j, MCAST_H_).value.c_str());
    for (int i = 0; i < 3; ++i) f_init.print("&%s, ", f_or_g(pf(j, P_ID_1_ + i), pf(j, TP_ID_1_ + i)));
    f_init.print(j == 4 ? "&%s);\n" : "&%s, \n", f_or_g(pf(j, P_ID_4_), pf(j, TP_ID_4_)));
    ++egd_producer_count;
    f_init.print("        ");
  }

  item_table_open("Producer", cn);
  ust_fld& items = fld(b, ITEMS);
  int reals = 0, integers = 0;
  for (int i = 0; i < items.nsub(); ++i) {
    const ust_fld& item = items.sub[static_cast<size_t>(i)];
    // The item's type comes from the value type of the output it is linked to; an unlinked item
    // gets -1 and ends the run.
    int vt = item.src ? field_valuetype(item.src) : -1;
    int type;
    if (vt == VT_REAL) {
      type = 0;
      ++reals;
    } else if (vt == VT_INT) {
      type = 1;
      ++integers;
    } else if (vt == VT_BOOL) {
      con("\n\n\n\n\n");
      con("ERROR: %s: EGD Producer cannot directly accept BOOLEAN inputs.  To \n", b->name.c_str());
      con("        send BOOLEAN inputs, first use the B16_TO_A block to pack them.\n");
      con("\n\n\n\n\n");
      coder_exit(2);
    } else {
      // Only a link to a real or an integer output has a place in the exchange.
      con("\n\nERROR: %s: EGD Producer item %s must be linked to a REAL or INTEGER output.\n\n", b->name.c_str(),
          item.name.c_str());
      coder_exit(2);
    }
    int storage_class;
    // The storage class is taken from the first character of the item's variable name.
    switch (item.value.empty() ? '\0' : item.value[0]) {
      case 'm': storage_class = 0; break;
      case 'd': storage_class = 1; break;
      case 'u': storage_class = 2; break;
      default:
        // The runtime moves items only from the permanent and move arrays.
        con("ERROR: Type problem\n");
        coder_exit(2);
    }
    f_ram.print("   {%4d, &%s, %d},\n", type, item.value.c_str(), storage_class);
  }
  // The producer's terminator uses -1 as its storage class, whereas the consumer's uses 0.
  f_ram.print("   {-1, (void *)-1, -1},\n");
  f_ram.print("   };\n");
  check_size(b, reals, integers);
  const int bytes = 4 * reals + 2 * integers;
  // Only one buffer, _<cname>Buf1, is written whatever the port count; it is the one passed to
  // EGDCreateProducer.
  f_ram.print("char _%sBuf1[%d];\n", cn, bytes + egd_buffer_extra);
  f_hdr.print("extern char _%sBuf1[];\n", cn);
  mark("egd_prod", __LINE__, true);
}

// Registers both generators under their exact, case-sensitive type names.
void add_egd_blocks(fb_table& t) {
  t["EGD_CON"] = egd_con;
  t["EGD_PROD"] = egd_prod;
}
