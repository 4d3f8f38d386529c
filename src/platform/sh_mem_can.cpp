// The CAN transport of the shared-memory regions: the pages of a producer
// region sent by each CAN port that carries it, and the hand-over of a
// received message to a consumer region.
#include <string>

#include "can/can.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/model.h"
#include "core/rategroups.h"
#include "core/util.h"
#include "platform/io_blocks.h"
#include "platform/sh_mem.h"

namespace {


// A changed SOURCE_ID reaches the region once; one above 127 is sent as 0.
void source_filter(ust_block* b, const char* n, int indent) {
  // Each emitted line is padded by printing an empty string at width indent, so the block nests at
  // the caller's depth, with inner lines at indent + 3 and indent + 6. The test uses REAL_LEQ, so
  // 127 itself is passed on while 128 becomes 0.
  out_file& f = *f_code;
  const char* sid_z = fv(b, "SOURCE_ID_Z");
  f.print("%*sif(%s!=%s)\n", indent, "", sid_z, fv(b, "SOURCE_ID"));
  f.print("%*s{\n", indent, "");
  f.print("%*s%s=%s;\n", indent + 3, "", sid_z, fv(b, "SOURCE_ID"));
  f.print("%*sif(REAL_LEQ(%s,127))\n", indent + 3, "", sid_z);
  f.print("%*s{\n", indent + 3, "");
  f.print("%*sUVK_SharedMemoryRegion_%s_SetSourceAddress( %s);\n", indent + 6, "", n, sid_z);
  f.print("%*s}\n", indent + 3, "");
  f.print("%*selse\n", indent + 3, "");
  f.print("%*s{\n", indent + 3, "");
  f.print("%*sUVK_SharedMemoryRegion_%s_SetSourceAddress(0);\n", indent + 6, "", n);
  f.print("%*s}\n", indent + 3, "");
  f.print("%*s}\n", indent, "");
}

// The routine's status is ORed into i16TxErrorOccurred, so one failed page keeps the error set
// until TX_ERR is written at the end of the block. The enclosing emitted block must declare
// NmtCanMessageBuffer and i16TxErrorOccurred, as gen_sh_mem_can_tx does.
void send(const char* routine, char port_letter, const char* n, const char* page, int indent) {
  f_code->print("%*si16TxErrorOccurred |= %s( CANPORT_%c /* Controller Id */, UVK_SharedMemoryRegion_%s_GetCANIdentifier( "
                "%s ) /* Identifier */, &NmtCanMessageBuffer /* Message */ );\n",
                indent, "", routine, port_letter, n, page);
}

}  // namespace

// The numbers in SH_MEM_REG_CAN_ are one-based, so the port at index 0 gives SH_MEM_REG_CAN_1.
// Each term ends in && and the caller closes the chain with TRUE, so the test holds only when the
// active bus matches none of the listed ports.
void gen_sh_mem_bus_guard(ust_block* port, ust_block* region) {
  f_code->print("             (sUVK_SharedMemoryRegion_%s_ActiveBus!=SH_MEM_REG_CAN_%d) &&\n",
                unquote(region->cname).c_str(), port->can_port_index() + 1);
}

void gen_sh_mem_can_tx(ust_block* b, ust_block* port) {
  // 1. The port's period and the message type and send routine of its network.
  const int t = static_cast<int>(base_tick) * rate_group_table[block_rg(port)].period;
  // A port whose network is missing, or of any other type, takes the last branch, which prints the
  // error and calls coder_exit(2). Code is therefore written only with buffer and routine set.
  ust_block* network = can_port_network(port);
  const std::string ntw = network ? network->type() : std::string();
  const char *buffer = nullptr, *routine = nullptr;
  if (ntw == "COPEN_NTW") {
    buffer = "     CanOpenMessageSt NmtCanMessageBuffer;\n";
    routine = "UvkSharedMemoryRegionOnCanOpenSendMsgNow";
  } else if (ntw == "J1939_NTW") {
    buffer = "     J1939Message_t NmtCanMessageBuffer;\n";
    routine = "UvkSharedMemoryRegionOnJ1939SendMsgNow";
  } else if (ntw == "CUSTOM_NTW") {
    buffer = "     CustomMessage_t NmtCanMessageBuffer;\n";
    routine = "UvkSharedMemoryRegionOnCustomSendMsgNow";
  } else {
    con("\n\n\n\n");
    con("Error:  CAN port must have a network defined when SHD_MEM_DEF is defined.\n");
    con("\n\n\n\n");
    coder_exit(2);
  }
  const int k = port->can_port_index();
  const char letter = can_port_letter(k);
  const std::string name = unquote(b->cname);
  const char* n = name.c_str();
  const char* u = b->ucname.c_str();
  const char* last = fv(b, "LAST_TX_PG");
  const char* time_z = fv(b, "TIME_Z");
  const char* cache = fv(b, "LOOP_TIME_CACHE");
  const char* loop = fv(b, "LOOP_TIME");
  const char* version_z = fv(b, "VERSION_Z");

  // 2. Page 0 goes out first.
  f_init.print("{\n");
  f_init.print("     /* Always initialize last transmitted page to 0 so that page #0 is transmitted first */\n");
  f_init.print("     %s = 0;\n", last);
  f_init.print("}\n");

  // 3.
  out_file& f = *f_code;
  // From here on the code goes to f_code. t is the base tick times the port's rate-group period,
  // and each pass adds it to VERSION_Z and TIME_Z.
  f.print("{\n");
  f.print("     int32_T i32StopTxAtPage;\n");
  f.print("     boolean_T bSuccess;\n");
  f.put(buffer);
  f.print("     int16_T i16TxErrorOccurred = OK;\n");
  // Only the branch for an active bus carried by no port clears this flag, and that cycle leaves
  // TX_ERR at its previous value.
  f.print("     int8_T i8TxErrorUpdate = TRUE;\n");
  f.print("\n\n");
  f.print("     if ( %s == TRUE )\n", fv(b, "ENABLE"));
  f.print("     {\n");

  // 4. Another port is the active bus: nothing is sent here; when no
  // carrying port is, PORT_FLT is raised and the error output left alone.
  f.print("          if(sUVK_SharedMemoryRegion_%s_ActiveBus!=SH_MEM_REG_CAN_%d)\n", n, k + 1);
  f.print("          {\n");
  f.print("             if (\n");
  // Example: a region is carried by the ports at indexes 0 and 1, and this code is for index 1.
  // The outer test is ActiveBus!=2, and the inner one is (ActiveBus!=1) && (ActiveBus!=2) && TRUE.
  // With ActiveBus 1 the other port sends and nothing happens here; with any value other than 1 or
  // 2, PORT_FLT is raised.
  for (ust_block* carrier : region_transports(b->cname)) gen_sh_mem_bus_guard(carrier, b);
  f.print("                TRUE)\n");
  f.print("             {\n");
  f.print("                %s = TRUE;\n", fv(b, "PORT_FLT"));
  f.print("                i8TxErrorUpdate = FALSE;\n");
  f.print("             }\n");
  f.print("          }\n");

  // 5. This port is the active bus.
  f.print("          else\n");
  f.print("          {\n");
  f.print("             %s = FALSE;\n", fv(b, "PORT_FLT"));

  // 6. The version page, once a second.
  f.print("             %s += %d;\n", version_z, t);
  f.print("             if ( %s >= 1000 )\n", version_z);
  f.print("             {\n");
  f.print("                  %s = 0;\n", version_z);
  f.print("                  UVK_SharedMemoryRegion_%s_GetVersionPage( (uint8_T *)NmtCanMessageBuffer.DataByte );\n", n);
  f.print("                  /* Post to respective CAN port driver out over CAN transport */\n");
  source_filter(b, n, 17);
  send(routine, letter, n, "UVK_SHAREDMEMORYREGION_VERSION_PAGE_NUMBER", 18);
  f.print("             }\n");

  // 7. Without a pass length: every page on the rising edge of SYNC_TRIG.
  const char* sync = fv(b, "SYNC_TRIG");
  const char* sync_z = fv(b, "SYNC_TRIG_Z");
  f.print("             if ( %s <= 0 )\n", loop);
  f.print("             {\n");
  // SYNC_TRIG_Z is refreshed at the end of this branch, so a SYNC_TRIG held TRUE sends the pages
  // only on its first cycle.
  f.print("                  if ( %s == TRUE && %s == FALSE )\n", sync, sync_z);
  f.print("                  {\n");
  f.print("                       i32StopTxAtPage = 0;\n");
  f.print("                       while ( i32StopTxAtPage < UVK_SHAREDMEMORYREGION_%s_NUMBER_OF_PAGES )\n", u);
  f.print("                       {\n");
  f.print("                            bSuccess = UVK_SharedMemoryRegion_%s_ReadPage( i32StopTxAtPage, (uint8_T "
          "*)NmtCanMessageBuffer.DataByte );\n",
          n);
  // A page that ReadPage refuses is skipped, but the counter still advances, so the page is not
  // retried in this burst.
  f.print("                            if ( bSuccess )\n");
  f.print("                            {\n");
  f.print("                                 /* Post to respective CAN port driver out over CAN transport */\n");
  source_filter(b, n, 33);
  send(routine, letter, n, "i32StopTxAtPage", 33);
  f.print("                            }\n");
  f.print("                            i32StopTxAtPage += 1;\n");
  f.print("                       }\n");
  f.print("                  }\n");
  f.print("                  %s = %s;\n", sync_z, sync);
  f.print("             }\n");

  // 8. With a pass length C (LOOP_TIME cut to a multiple of the period, at
  // least one period): after t ms of the pass every page up to t x pages / C.
  f.print("             else\n");
  f.print("             {\n");
  // The -1 written while the region is off makes this test true for any TIME_Z of zero or more, so
  // re-enabling starts a fresh pass. Example with t 100: a LOOP_TIME of 250 gives a pass of 200; a
  // LOOP_TIME of 50 gives 0, which is raised to 100.
  f.print("                  if ( %s >= %s )\n", time_z, cache);
  f.print("                  {\n");
  f.print("                       %s = %s - ( %s %% %d );\n", cache, loop, loop, t);
  f.print("                       if(%s<%d)\n", cache, t);
  f.print("                       {\n");
  f.print("                          %s=%d;\n", cache, t);
  f.print("                       }\n");
  f.print("                       %s = 0;\n", time_z);
  f.print("                       %s = 0;\n", last);
  f.print("                  }\n");
  f.print("                  %s += %d;\n", time_z, t);
  f.print("                  /* Calculate the next page to transmit up to */\n");
  // Example with 6 pages, a pass of 200 and t 100. On the first cycle TIME_Z is 100 and the stop
  // page is 3, so pages 0 to 2 are sent. On the second TIME_Z is 200 and pages 3 to 5 are sent. On
  // the third TIME_Z equals the pass length, so a new pass starts at page 0.
  f.print("                  i32StopTxAtPage = ( %s * UVK_SHAREDMEMORYREGION_%s_NUMBER_OF_PAGES ) / %s;\n\n", time_z, u,
          cache);
  f.print("                  while ( %s < i32StopTxAtPage )\n", last);
  f.print("                  {\n");
  f.print("                       bSuccess = UVK_SharedMemoryRegion_%s_ReadPage( %s, (uint8_T "
          "*)NmtCanMessageBuffer.DataByte );\n",
          n, last);
  f.print("                       if ( bSuccess )\n");
  f.print("                       {\n");
  f.print("                            /* Post to respective CAN port driver out over CAN transport using the source "
          "id from the block*/\n");
  source_filter(b, n, 28);
  send(routine, letter, n, last, 28);
  f.print("                       }\n");
  f.print("                       %s += 1;\n", last);
  f.print("                  }\n\n");
  f.print("              }\n");
  f.print("           }\n");

  // 9. Switched off: the next pass length is recomputed.
  f.print("     }\n");
  f.print("     else\n");
  f.print("     {\n");
  // Clearing SYNC_TRIG_Z means that a SYNC_TRIG already TRUE when the region is enabled again
  // counts as a rising edge.
  f.print("          %s = FALSE;\n", sync_z);
  f.print("          %s = -1;\n", cache);
  f.print("     }\n");

  // 10.
  f.print("     if (i8TxErrorUpdate == TRUE)\n");
  f.print("     {\n");
  f.print("        %s = ( i16TxErrorOccurred != OK );\n", fv(b, "TX_ERR"));
  f.print("     }\n");
  f.print("}\n\n");
}

// The block is written to f_init and needs can_msg and MessageConsumed in scope where it lands.
// port_index is zero-based, so index 0 hands messages over only while the active bus is
// SH_MEM_REG_CAN_1.
void gen_sh_mem_can_rx(ust_block* b, int port_index) {
  const std::string name = unquote(b->cname);
  const char* n = name.c_str();
  f_init.print("     {\n");
  f_init.print("          extern uint8 UVK_SharedMemoryRegion_%s_ProcessCANRx( uint8* can_msg);\n", n);
  f_init.print("          if (sUVK_SharedMemoryRegion_%s_ActiveBus==SH_MEM_REG_CAN_%d)\n", n, port_index + 1);
  f_init.print("          {\n");
  f_init.print("               MessageConsumed |= UVK_SharedMemoryRegion_%s_ProcessCANRx( can_msg );\n", n);
  f_init.print("          }\n");
  f_init.print("     }\n");
}
