// J1939 memory access (DM14, DM15, DM16, DM18): the block's PGN slots and
// rows, the DM14 and DM18 handlers that grant a security level by password
// or by seed and key, the key time-out, the DM16 packet filler and the DM16
// write processing of the free-running thread. Failed attempts in a row
// lock every request out for a while.
#include <cstdlib>
#include <string>

#include "can/can.h"
#include "can/can_members.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/host.h"
#include "core/platform.h"
#include "core/rategroups.h"
#include "core/rc.h"
#include "core/util.h"
#include "diagnostics/diagnostics.h"
#include "diagnostics/j1939_dm.h"

namespace {

// Each RPT entry takes three consecutive sub-fields, offset by the SE_ values below; entry 2's
// password, for example, is sub-field 2*3+2 = 8.
constexpr int fields_per_entry = 3;
enum { SE_LEVEL, SE_SEED, SE_PASSWD };

// Reads SEC_TYPE through rc_value and truncates it to int; 1 selects seed and key in the writers
// below, and gen_j1939_dma treats 0 as the password mode.
int sec_type(ust_block* b) { return static_cast<int>(rc_value(dm_value(diag_field(b, "SEC_TYPE")))); }

void check_sec_type(ust_block* b) {
  // Only values above 1 are refused; the refusal message carries the block's C name.
  if (sec_type(b) > 1) dm_refuse("ERROR:" + b->cname + " Max SEC_TYPE is 1.\n");
}

// The failed attempts in a row that lock requests out, and the rate-group
// time in ms without a failure that lifts the lock.
int setting(const char* name, int def) {
  const std::string v = host::get_env(name);
  char* end = nullptr;
  const long n = std::strtol(v.c_str(), &end, 10);
  // Falls back to def when the variable is empty, has any character after the digits, or lies
  // outside 1..2147483647; "5" gives 5, while "5x", "0" and "-3" give def.
  return v.empty() || *end != '\0' || n < 1 || n > 2147483647L ? def : static_cast<int>(n);
}
// Capped at 255 because the emitted DMA_Fails counter is a uint8 that stops counting at 255; a
// higher threshold could never be reached, so the lock-out would never start.
int attempts() { return std::min(setting("CODER_J1939_DMA_ATTEMPTS", 3), 255); }
// The default is 10000. It is compared against DMA_Lockout, which the task code advances by the
// rate-group period on each pass.
int lockout_ms() { return setting("CODER_J1939_DMA_LOCKOUT_MS", 10000); }

// The network whose J1939_DMA field names the block.
ust_block* dma_network(ust_block* b) {
  // Walks the CAN network table up to its first empty slot. It looks only at J1939_NTW blocks
  // whose J1939_DMA field, with quotes stripped, resolves to this block, and the first such
  // network wins.
  for (int i = 0; i < max_can_networks; ++i) {
    ust_block* e = can_network_table[i];
    if (!e) break;
    if (e->type() != "J1939_NTW") continue;
    ust_fld* f = find_block_field(e, "J1939_DMA");
    if (f && find_block(block_tree, strip_quotes(f->value)) == b) return e;
  }
  // Reached when no network in the table names the block.
  dm_refuse("ERROR:" + b->name + " Not found in Parent.\nMake sure Image is defined in CAN_PORT\n"
            "and CAN_PORT is defined in CHASSIS\n");
}

// Both the block's ENABLE and the network's ACTIVE must pass dm_enabled; setup_j1939_dma,
// gen_j1939_dma and gen_dma_process_call skip code generation otherwise.
bool active(ust_block* b, ust_block* net) {
  return dm_enabled(diag_field(b, "ENABLE")) && dm_enabled(diag_field(net, "ACTIVE"));
}

// Per-block values shared by the writers: d is the block's C name used in every emitted
// identifier, P the CAN port letter, t and r the first Tx and Rx PGN table rows, and image the
// network's own table index.
struct dma_context {
  ust_block* b;
  ust_block* net;
  const char* d;
  char P;
  int t, r, image;
};

dma_context context_of(ust_block* b, ust_block* net) {
  dma_context c;
  c.b = b;
  c.net = net;
  c.d = b->cname.c_str();
  c.P = can_port_letter(b->can_port_index());
  // Unpacks the rows setup_j1939_dma packed into net_table_index: bits 12-23 hold t and bits 0-11
  // hold r, so 0x005003 gives t = 5 and r = 3. Setup must already have run for this block.
  c.t = (b->net_table_index() >> 12) & 0xFFF;
  c.r = b->net_table_index() & 0xFFF;
  c.image = net->net_table_index();
  return c;
}

// Returns sub-field which of entry k; .at throws std::out_of_range rather than reading past the
// group.
ust_fld& entry(ust_block* b, int k, int which) {
  return diag_group(b, "RPT").sub.at(static_cast<size_t>(k * fields_per_entry + which));
}
// Integer division drops a trailing partial entry, so 7 sub-fields give 2 entries.
int entries(ust_block* b) { return diag_group(b, "RPT").nsub() / fields_per_entry; }

// A failed attempt: counted, and the lock-out time starts again.
void count_failure(out_file& h, const char* d, const char* in) {
  // The increment saturates at 255 so the uint8 counter cannot wrap to 0 and lift a lock-out.
  // Clearing DMA_Lockout makes the task code measure the lock-out from the latest failure. in is
  // the indentation of the surrounding emitted code.
  h.print("%sif(DMA_Fails_%s < 255)\n", in, d);
  h.print("%s   DMA_Fails_%s++;\n", in, d);
  h.print("%sDMA_Lockout_%s=0;\n", in, d);
}

// Writes DM14Handler<d>, with its prototype in the header and its body in f_vlsp. The body picks a
// Level from the request, forces it to 0 while locked out, and hands it to ProcessDM14 with the
// block's DM15, DM16 and DM16-receive rows.
void write_dm14_handler(const dma_context& c) {
  const char* d = c.d;
  const int n = entries(c.b);
  const bool seed_key = sec_type(c.b) == 1;
  f_hdr.print("extern uint8 DM14Handler%s(uint8* Data,uint8* pMsgSrc, uint16 *DataLength);\n", d);
  out_file& h = f_vlsp;
  h.print("uint8 DM14Handler%s(uint8* Data,uint8* pMsgSrc,uint16 *DataLength)\n", d);
  h.print("{\n");
  if (!seed_key) {
    h.print("   uint8 Level;\n");
    h.print("   uint16 Password;\n");
    h.print("   uint8 Granted=FALSE;\n");
    h.print("          j1939DMA_%s.Info.UseLongSecurity=FALSE;\n", d);
    // The 16-bit password is little-endian in data bytes 6 and 7: Data[6] = 0x34 and Data[7] =
    // 0x12 give 0x1234.
    h.print("          Password = (Data[7]<<8)+(Data[6]);\n");
    for (int k = 0; k < n; ++k) {
      // The first entry opens an if chain and the rest continue it with else if, so when two
      // entries share a password the earlier one sets the level. The emitted test also requires
      // the entry's level to be at most 15.
      h.print(k == 0 ? "         if(((uint16)%s==Password)&&(%s<=%d))\n" : "         else if(((uint16)%s==Password)&&(%s<=%d))\n",
              dm_value(entry(c.b, k, SE_PASSWD)).c_str(), dm_value(entry(c.b, k, SE_LEVEL)).c_str(), 15);
      h.print("         {\n");
      h.print("            Level = %s;\n", dm_value(entry(c.b, k, SE_LEVEL)).c_str());
      h.print("            Granted=TRUE;\n");
      h.print("         }\n");
    }
    // With no entries there is nothing to chain from, so Level = 0 is emitted unconditionally.
    if (n != 0) h.print("         else\n");
    h.print("            Level = 0;\n");
    // Failed passwords in a row lock every request out to level 0.
    h.print("   if((Granted == FALSE) && (Password != 0))\n");
    h.print("   {\n");
    count_failure(h, d, "      ");
    h.print("   }\n");
    // A correct password clears the count only while the count is below the threshold. Once locked
    // out, a right password neither grants a level nor lifts the lock; only the task code's timer
    // does. A zero password that matches nothing is neither counted nor clears the count.
    h.print("   else if((Granted == TRUE) && (DMA_Fails_%s < %d))\n", d, attempts());
    h.print("      DMA_Fails_%s=0;\n", d);
  } else {
    h.print("   int Seed=0;\n");
    h.print("   uint16 Requested_Level;\n");
    h.print("   uint8 Level=0;\n");
    h.print("   uint8 DM14Result=0;\n");
    // In seed-and-key mode bytes 6 and 7 carry the requested level instead of a password. The
    // matching entry's level and seed are stored in j1939DMA_<d>, where the DM18 handler later
    // checks the key against them.
    h.print("            Requested_Level = (Data[7]<<8)+(Data[6]);\n");
    h.print("            j1939DMA_%s.Info.RequestedLevelValid=FALSE;\n", d);
    h.print("            j1939DMA_%s.Info.UseLongSecurity=TRUE;\n", d);
    h.print("            j1939DMA_%s.Requested_Level=0;\n", d);
    for (int k = 0; k < n; ++k) {
      const std::string level = dm_value(entry(c.b, k, SE_LEVEL));
      const std::string seed = dm_value(entry(c.b, k, SE_SEED));
      h.print(k == 0 ? "         if((Requested_Level==%s)&&(%s<=%d))\n" : "         else if((Requested_Level==%s)&&(%s<=%d))\n",
              level.c_str(), level.c_str(), 15);
      h.print("         {\n");
      h.print("            j1939DMA_%s.Info.RequestedLevelValid=TRUE;\n", d);
      h.print("            Level = %s;\n", level.c_str());
      h.print("            Seed = %s;\n", seed.c_str());
      h.print("            j1939DMA_%s.Requested_Level=%s;\n", d, level.c_str());
      h.print("            j1939DMA_%s.Seed=%s;\n", d, seed.c_str());
      h.print("         }\n");
    }
    // Level 0 is accepted with seed 0 only when entries exist; with none, RequestedLevelValid
    // stays FALSE for every request.
    if (n != 0) {
      h.print("         else if(Requested_Level == 0)\n");
      h.print("         {\n");
      h.print("            j1939DMA_%s.Info.RequestedLevelValid=TRUE;\n", d);
      h.print("            Level = 0;\n");
      h.print("            Seed = 0;\n");
      h.print("            j1939DMA_%s.Requested_Level=0;\n", d);
      h.print("            j1939DMA_%s.Seed=0;\n", d);
      h.print("         }\n");
    }
  }
  // Applies in both modes after the level is chosen, and overrides any match.
  h.print("   if(DMA_Fails_%s >= %d)   // locked out\n", d, attempts());
  h.print("      Level = 0;\n");
  if (simulate_mode) {
    // Simulation builds acknowledge without calling ProcessDM14.
    h.print("   return MSG_RESPONSE_ACK_NONE;\n");
  } else {
    // The arguments follow setup_j1939_dma's row order: Tx row t+1 is DM16, Tx row t is DM15 and
    // Rx row r+1 is DM16.
    const char* call =
        "ProcessDM14(&j1939DMA_%s, &J1939%cPgnTxTable[%d] ,&J1939%cPgnTxTable[%d], &J1939%cPgnRxTable[%d],Data,pMsgSrc,"
        "DataLength, &DMA_Timeout_%s,%s,CANPORT_%c,Level);\n";
    // Seed-and-key mode keeps the result in DM14Result before returning it; password mode returns
    // the call directly.
    h.print(seed_key ? "   DM14Result=" : "   return ");
    h.print(call, d, c.P, c.t + 1, c.P, c.t, c.P, c.r + 1, d, dm_text(c.b, "ENABLE"), c.P);
    if (seed_key) h.print("      return DM14Result;\n");
  }
  h.print("}\n\n");
}

// Writes DM18Handler<d>, which is emitted only in seed-and-key mode. It ignores DM18 frames unless
// a long security exchange is pending, checks the key sent by the pending source, and grants the
// stored requested level on a match.
void write_dm18_handler(const dma_context& c) {
  const char* d = c.d;
  const int n = entries(c.b);
  f_hdr.print("extern uint8 DM18Handler%s(uint8* Data,uint8* pMsgSrc, uint16 *DataLength);\n", d);
  out_file& h = f_vlsp;
  h.print("uint8 DM18Handler%s(uint8* Data,uint8* pMsgSrc,uint16 *DataLength)\n", d);
  h.print("{\n");
  h.print("   int Key;\n");
  h.print("       if(j1939DMA_%s.Info.LongSecurityPending != TRUE)\n", d);
  h.print("          return MSG_RESPONSE_ACK_NONE;//not expecting a dm18 message\n");
  // Only frames whose first two bytes are 4 and 1, and whose source equals the stored j1939DMA
  // source, are judged. All other frames fall through to the final return without changing state.
  h.print("       if((Data[0]==%d)&&(Data[1]==%d)&&(j1939DMA_%s.Source== *pMsgSrc))\n", 4, 1, d);
  h.print("       {\n");
  // The 32-bit key is little-endian in bytes 2 to 5: 0x78, 0x56, 0x34 and 0x12 give 0x12345678.
  h.print("          Key = (Data[5]<<24)+(Data[4]<<16)+(Data[3]<<8)+(Data[2]);\n");
  // Restarts the task code's time-out for the pending exchange.
  h.print("          DMA_Timeout_%s=0;\n", d);
  // While locked out every key is bad.
  h.print("          if(DMA_Fails_%s >= %d)\n", d, attempts());
  h.print("          {\n");
  h.print("             j1939DMA_%s.Info.LongSecurityBadKey=TRUE;\n", d);
  h.print("             j1939DMA_%s.Level=0;\n", d);
  // The refused key still counts as a failure, which also restarts the lock-out timer.
  count_failure(h, d, "             ");
  h.print("             return MSG_RESPONSE_ACK_NONE;\n");
  h.print("          }\n");
  // Each entry's key is its PASSWD field, tested only for the entry whose level equals the stored
  // requested level. A match ends the exchange, grants that level and clears the failure count; a
  // mismatch drops the level to 0 and counts a failure.
  for (int k = 0; k < n; ++k) {
    h.print(k == 0 ? "          if((j1939DMA_%s.Requested_Level==%s)&&(j1939DMA_%s.Info.LongSecurityPending==TRUE))\n"
                   : "          else  if((j1939DMA_%s.Requested_Level==%s)&&(j1939DMA_%s.Info.LongSecurityPending==TRUE))\n",
            d, dm_value(entry(c.b, k, SE_LEVEL)).c_str(), d);
    h.print("          {\n");
    h.print("             if(Key==%s)\n", dm_value(entry(c.b, k, SE_PASSWD)).c_str());
    h.print("             {\n");
    h.print("                j1939DMA_%s.Info.LongSecurityPending=FALSE;\n", d);
    h.print("                j1939DMA_%s.Info.LongSecuritycomplete=TRUE;\n", d);
    h.print("                j1939DMA_%s.Level=j1939DMA_%s.Requested_Level;\n", d, d);
    h.print("                DMA_Fails_%s=0;\n", d);
    h.print("             }\n");
    h.print("             else\n");
    h.print("             {\n");
    h.print("                j1939DMA_%s.Info.LongSecurityBadKey=TRUE;\n", d);
    h.print("                j1939DMA_%s.Level=0;\n", d);
    count_failure(h, d, "                ");
    h.print("             }\n");
    h.print("          }\n");
  }
  // A requested level that matches no entry is also treated as a bad key. With no entries the else
  // is left out and the failure is emitted unconditionally at the outer indentation.
  const char* in = n ? "             " : "          ";
  if (n) {
    h.print("          else\n");
    h.print("          {\n");
  }
  h.print("%sj1939DMA_%s.Info.LongSecurityBadKey=TRUE;\n", in, d);
  count_failure(h, d, in);
  if (n) h.print("          }\n");
  h.print("          return MSG_RESPONSE_ACK_NONE;\n");
  h.print("       }\n");
  h.print("   return MSG_RESPONSE_ACK_NONE;//not expecting a dm18 message\n");
  h.print("}\n\n");
}

// Emitted for the disabled branches: it clears both overflow flags and disables the DM15 and DM16
// Tx rows.
void switch_off(out_file& f, const dma_context& c, const char* in) {
  f.print("%s%s = FALSE;\n", in, dm_text(c.b, "OVERFLOW"));
  f.print("%s%s = FALSE;\n", in, dm_text(c.b, "OVRFLW_OS"));
  f.print("%sJ1939%cPgnTxTable[%d].MessageEnable = FALSE;\n", in, c.P, c.t);
  f.print("%sJ1939%cPgnTxTable[%d].MessageEnable = FALSE;\n", in, c.P, c.t + 1);
}

// Writes the block's periodic code into f_code, which runs on each pass of its rate group while
// the network is ACTIVE and CAN_NTW_EN. It advances the DMA and lock-out timers, keeps the DM15
// and DM16 rows enabled, pulses the overflow flag, aborts a stale key exchange and calls
// ProcessDMA.
void write_task_code(const dma_context& c) {
  const char* d = c.d;
  const char P = c.P;
  // The rate group's period times base_tick; both timers grow by this amount on each pass.
  const int period = static_cast<int>(rate_group_table[c.b->rg].period * base_tick);
  const char* overflow = dm_text(c.b, "OVERFLOW");
  const char* os = dm_text(c.b, "OVRFLW_OS");
  out_file& f = *f_code;
  f.print("if((%s == TRUE) && (%s == TRUE)) // enable\n", dm_text(c.net, "ACTIVE"), dm_text(c.net, "CAN_NTW_EN"));
  f.print("{\n");
  f.print("   DMA_Timeout_%s+=%d;\n", d, period);
  // The lock-out ends once its time passed without a failure.
  f.print("   if(DMA_Fails_%s != 0)\n", d);
  f.print("   {\n");
  f.print("      DMA_Lockout_%s+=%d;\n", d, period);
  // With a period of 5 and the default 10000, a lock-out lifts after 2000 passes with no failure.
  f.print("      if(DMA_Lockout_%s >= %d)\n", d, lockout_ms());
  f.print("      {\n");
  f.print("         DMA_Fails_%s=0;\n", d);
  f.print("         DMA_Lockout_%s=0;\n", d);
  f.print("      }\n");
  f.print("   }\n");
  f.print("   if(%s == TRUE)   //J1939_DMA  ENABLE\n", dm_text(c.b, "ENABLE"));
  f.print("   {\n");
  f.print("      J1939%cPgnTxTable[%d].MessageEnable = TRUE;\n", P, c.t);
  f.print("      J1939%cPgnTxTable[%d].MessageEnable = TRUE;\n", P, c.t + 1);
  // OVRFLW_OS raises OVERFLOW for exactly one pass: OVERFLOW is set and the latch cleared, and the
  // next pass takes the else branch and clears it again.
  f.print("      if((%s == FALSE)&&(%s == TRUE))  \n", overflow, os);
  f.print("      {\n");
  f.print("         %s = TRUE;\n", overflow);
  f.print("         %s = FALSE;\n", os);
  f.print("      }\n");
  f.print("      else\n");
  f.print("         %s = FALSE;\n", overflow);
  // A pending seed-and-key exchange whose timer passes 250 without a DM18 is aborted. A DM15 goes
  // to the stored source, then the exchange state, level and source are reset.
  f.print("       if((DMA_Timeout_%s>250)&&(j1939DMA_%s.Info.LongSecurityPending == TRUE))\n", d, d);
  f.print("       {\n");
  f.print("          J1939%cPgnTxTable[%d].DestinationAddress = j1939DMA_%s.Source;\n", P, c.t, d);
  static const char* const data[] = {"0",         "DMA_BUSY",          "DMA_NO_RESPONSE", "DMA_ZERO",
                                     "DMA_ABORT", "DMA_DATA_IN_ERROR", "DMA_ONES",        "DMA_ONES"};
  // The eight data bytes come from the table above in order, as named runtime constants.
  for (int k = 0; k < 8; ++k) f.print("          J1939%cPgnTxTable[%d].Data[%d] = %s;\n", P, c.t, k, data[k]);
  f.print("          J1939%cPgnTxTable[%d].DataLength = 8;\n", P, c.t);
  // Adding the source to 0xD800 puts the destination address in the PGN's low byte, as J1939 PDU1
  // PGNs do.
  f.print("          J1939TxPgnNow(CANPORT_%c,0xD800+j1939DMA_%s.Source);\n", P, d);
  f.print("          j1939DMA_%s.Info.LongSecurityBadKey = 0;\n", d);
  f.print("          j1939DMA_%s.Level = 0;\n", d);
  f.print("          j1939DMA_%s.Source = 255;\n", d);
  f.print("          j1939DMA_%s.State = DMA_PROCEED;\n", d);
  f.print("          j1939DMA_%s.Info.InitiateLongSecurityTransaction = FALSE;\n", d);
  f.print("          j1939DMA_%s.Info.LongSecurityPending = FALSE;\n", d);
  f.print("          j1939DMA_%s.Info.LongSecuritycomplete = FALSE;\n", d);
  f.print("          j1939DMA_%s.SubState = DMA_STATE_IDLE;\n", d);
  f.print("          DMA_Timeout_%s = 0;\n", d);
  f.print("       }\n");
  if (!simulate_mode) {
    // Without seed and key there is no DM18 row to hand over.
    const std::string dm18 =
        sec_type(c.b) == 1 ? "&J1939" + std::string(1, P) + "PgnTxTable[" + std::to_string(c.t + 2) + "]" : "0";
    // ProcessDMA takes Tx row t+1 (DM16) before Tx row t (DM15), the reverse of their table order,
    // plus the requested level stored by the DM14 handler.
    f.print("       ProcessDMA(&j1939DMA_%s, &J1939%cPgnTxTable[%d] ,&J1939%cPgnTxTable[%d], &J1939%cPgnRxTable[%d], "
            "&DMA_Timeout_%s,%s,CANPORT_%c,j1939DMA_%s.Requested_Level, %s);\n",
            d, P, c.t + 1, P, c.t, P, c.r + 1, d, dm_text(c.b, "ENABLE"), P, d, dm18.c_str());
  }
  // The two calls close the ENABLE block and then the network block, inner first, and hand each of
  // them switch_off.
  const auto off = [&](out_file& o, const char* in) { switch_off(o, c, in); };
  dm_close_with_else(f, "   ", off);
  dm_close_with_else(f, "", off);
}

// Writes DM16BufferStuffer<d>, the function named in the DM16 Tx handler row by setup_j1939_dma.
// It passes the current transport packet number to DM16ProcessMPRead, or returns at once in
// simulation.
void write_dm16_filler(const dma_context& c) {
  f_hdr.print("extern void DM16BufferStuffer%s(int TpCurrentPacket);\n", c.d);
  out_file& h = f_vlsp;
  h.print("void DM16BufferStuffer%s(int TpCurrentPacket)\n", c.d);
  h.print("{\n");
  if (simulate_mode)
    h.print("   return;\n");
  else
    h.print("   DM16ProcessMPRead(&j1939DMA_%s,&J1939%cPgnTxTable[%d],&J1939%cPgnTxTable[%d], &TpCurrentPacket, "
            "&DMA_Timeout_%s,CANPORT_%c);\n",
            c.d, c.P, c.t + 1, c.P, c.t, c.d, c.P);
  h.print("}\n\n");
}

}  // namespace

// Reserves the block's PGN rows before code generation: two rows in each of the Tx and Rx tables,
// or three in seed-and-key mode, starting at the *tx and *rx cursors, which it then advances. It
// also declares the status, timer and failure variables. When flag is 0 it writes the rows' reset
// code and handler rows.
void setup_j1939_dma(ust_block* dma, int* tx, int* rx, int, ust_block* network, int flag) {
  check_sec_type(dma);
  // A network switched off by a constant writes no code for the block.
  if (!active(dma, network)) return;
  const int rows = sec_type(dma) == 1 ? 3 : 2;
  const int t = *tx, r = *rx;
  int& nti = dma->net_table_index();
  // Keeps bits above 23, stores t in bits 12-23 and r in bits 0-11. With *tx = 10 and *rx = 4 the
  // low 24 bits become 0x00A004, and in seed-and-key mode the cursors move on to 13 and 7. Each
  // start row must fit in 12 bits.
  nti = (nti & ~0xFFFFFF) | ((t & 0xFFF) << 12) | (r & 0xFFF);
  *tx += rows;
  *rx += rows;
  rate_group_table[dma->rg].n_gather += 1;
  const char P = can_port_letter(dma->can_port_index());
  note_j1939_tp_buffers(P, 0, static_cast<int>(rc_value(dm_value(diag_field(dma, "RX_BUF_SZ")))), 0, nullptr);
  const char* d = dma->cname.c_str();
  f_hdr.print("extern Dma_Status j1939DMA_%s;\n", d);
  f_hdr.print("extern uint32 DMA_Timeout_%s;\n", d);
  f_ram.print("Dma_Status j1939DMA_%s;\n", d);
  f_ram.print("uint32 DMA_Timeout_%s=0;\n", d);
  // Failed attempts in a row and the time since the last one.
  f_hdr.print("extern uint8 DMA_Fails_%s;\n", d);
  f_hdr.print("extern uint32 DMA_Lockout_%s;\n", d);
  f_ram.print("uint8 DMA_Fails_%s=0;\n", d);
  f_ram.print("uint32 DMA_Lockout_%s=0;\n", d);
  // A nonzero flag stops after the declarations, so no reset code and no handler rows are written.
  if (flag != 0) return;
  out_file& s = j1939_reset_piece;
  s.print(" j1939DMA_%s.Source = 255;\n", d);
  s.print(" j1939DMA_%s.Handle = 0;\n", d);
  s.print(" j1939DMA_%s.State = FALSE;\n", d);
  s.print(" j1939DMA_%s.Command = 0;\n", d);
  // Row k of the block's range: 0 is DM15 out and DM14 in, 1 is DM16 both ways, and 2 is DM18 both
  // ways. Only the first rows entries are used, so the DM18 rows exist only in seed-and-key mode.
  static const char* const tx_pgn[] = {"0xD800", "0xD700", "0xD400"};
  static const char* const rx_pgn[] = {"0xD900", "0xD700", "0xD400"};
  const std::string tx_rows[] = {"{/* DM_15 */0,0,0},\n", "{/* DM_16 */DM16BufferStuffer" + dma->cname + ",0,0},\n",
                                 "{/* DM_18 */0,0,0},\n"};
  const std::string rx_rows[] = {"{/* DM_14 */ DM14Handler" + dma->cname + ",0},\n", "{/* DM_16 */ 0,0},\n",
                                 "{/* DM_18 */ DM18Handler" + dma->cname + ",0},\n"};
  for (int k = 0; k < rows; ++k) {
    s.print(" J1939%cPgnTxTable[%d].MessageInterval = 0;\n", P, t + k);
    s.print(" J1939%cPgnTxTable[%d].Pgn = %s;\n", P, t + k, tx_pgn[k]);
    s.print(" J1939%cPgnTxTable[%d].DataLength = 8;\n", P, t + k);
    s.print(" J1939%cPgnTxTable[%d].MessagePriority = 6;\n", P, t + k);
    s.print(" J1939%cPgnTxTable[%d].MessageEnable = FALSE;\n", P, t + k);
    set_handler_row(pgn_handler_rows, t + k, tx_rows[k]);
  }
  for (int k = 0; k < rows; ++k) {
    s.print(" J1939%cPgnRxTable[%d].Pgn = %s;\n", P, r + k, rx_pgn[k]);
    s.print(" J1939%cPgnRxTable[%d].DataLength = 8;\n", P, r + k);
    s.print(" J1939%cPgnRxTable[%d].SourceAddressFilter = 255;\n", P, r + k);
    // Pkt_Lim is set on every row after the DM14 row.
    if (k > 0) s.print(" J1939%cPgnRxTable[%d].Pkt_Lim = %s;\n", P, r + k, dm_text(dma, "PKT_LIM"));
    s.print(" J1939%cPgnRxTable[%d].NewData = FALSE;\n", P, r + k);
    set_handler_row(pgn_rx_handler_rows, r + k, rx_rows[k]);
  }
}

// Generates the block's code after setup_j1939_dma has reserved its rows. It runs the checks, then
// writes the DM14 handler, the DM18 handler in seed-and-key mode, the periodic task code and the
// DM16 filler.
void gen_j1939_dma(ust_block* b) {
  ust_block* net = dma_network(b);
  if (!active(b, net)) return;
  event_platform_check("J1939_DMA", b);
  check_sec_type(b);
  const dma_context c = context_of(b, net);
  const int n = entries(b);
  // Only constant passwords can be range-checked here, since a linked field's value is known only
  // at run time. The DM14 handler compares passwords as uint16, which sets 65535 as the upper
  // bound.
  if (sec_type(b) == 0) {
    // The DM14 carries a 16-bit password.
    for (int k = 0; k < n; ++k) {
      const ust_fld& p = entry(b, k, SE_PASSWD);
      const long long v = static_cast<long long>(rc_value(dm_value(p)));
      if (!p.linked() && (v < 0 || v > 65535))
        dm_refuse("ERROR:" + b->cname + " PASSWD_" + std::to_string(k + 1) + " must lie between 0 and 65535.\n");
    }
  } else {
    // A constant seed means every request for that level receives the same seed.
    for (int k = 0; k < n; ++k)
      if (!entry(b, k, SE_SEED).linked())
        con("Warning:  J1939_DMA %s: SEED_%d is a constant; its key can be replayed.\n", b->name.c_str(), k + 1);
  }
  write_dm14_handler(c);
  if (sec_type(b) == 1) write_dm18_handler(c);
  // The handlers hold the passwords and keys.
  host::restrict_to_owner(f_vlsp.path());
  write_task_code(c);
  write_dm16_filler(c);
}

// Walk callback that emits the ProcessDm16Write call for one block into f_vlsp, with the DM16 Rx
// row r+1, the network's image entry and the DM15 Tx row t. The rate-group check runs before the
// active test, so even an inactive block must share its network's rate group.
void gen_dma_process_call(const std::string&, ust_block* b, void*) {
  ust_block* net = dma_network(b);
  if (net->rg != b->rg)
    dm_refuse("ERROR:" + net->name + " must be in the same RateGroup as\n" + b->name +
              " which is currently restricted to 5ms\n");
  if (!active(b, net)) return;
  const dma_context c = context_of(b, net);
  f_vlsp.print("      ProcessDm16Write(&j1939DMA_%s, &J1939%cPgnRxTable[%d], &J1939ImagesApp[%d], &J1939%cPgnTxTable[%d],%s,"
               "CANPORT_%c,&DMA_Timeout_%s,(uint8*)&%s);\n",
               c.d, c.P, c.r + 1, c.image, c.P, c.t, dm_text(b, "ENABLE"), c.P, c.d, dm_text(b, "OVRFLW_OS"));
}
