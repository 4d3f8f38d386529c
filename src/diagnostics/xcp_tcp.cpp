// XCP over TCP: the XCP_ETH block's sessions on the Ethernet adapter (their
// DAQ and queue storage, transport records and session rows), the socket
// handling of the service routine, the TCP/IP start-up, the program-reset
// test, the TCP branch of the boot jump and the block's code.
#include <string>
#include <vector>

#include "core/coder.h"
#include "core/files.h"
#include "core/pieces.h"
#include "core/platform.h"
#include "diagnostics/xcp.h"
#include "diagnostics/xcp_kit.h"

using namespace xcp_kit;

namespace {

// The transmit queue holds D x S x 16 elements of M payload bytes; the
// runtime's FIFO counts its bytes in 16 bits.
constexpr long long fifo_byte_limit = 65535;

// Session numbers of the XCP_ETH block's first instance.
int first_tcp_session = -1;

// The session instances of an XCP_ETH block are its RPT group split at each IP_ADDR_ record; a
// block without RPT has no sessions.
std::vector<instance> sessions_of(ust_block* b) {
  ust_fld* g = group(b, "RPT");
  return g ? instances(g->sub, "IP_ADDR_") : std::vector<instance>{};
}

void banner(out_file& f, const std::string& title) {
  f.print("/*****************************************************************************\n");
  f.print("* %s\n", title.c_str());
  f.print("*****************************************************************************/\n");
}

// Declares one session's queue storage in the header and in RAM. The command receive queue holds
// XCP<xs>_RX_CMD_NUMBUF CTOs; the event and response queues have elements of a CTO plus the XCP on
// IP header; and there is one DTO queue per DAQ list, each queue with a property record per slot,
// plus the channel array. For example, xs ETH_0 with d 2 gives XcpETH_0_QueueBufsDaq0 and
// XcpETH_0_QueueBufsDaq1.
void write_queue_storage(const std::string& xs, int d) {
  const char* p = xs.c_str();
  const char* buf = "XCP_STATE_TYPE uint8";
  const char* props = "XCP_STATE_TYPE XcpIp_QueueBufProps_t";
  declare(fmt("%s Xcp%s_QueueBufsRx[ XCP%s_RX_CMD_NUMBUF * XCP_TCP_MAXCTO ];\n", buf, p, p));
  declare(fmt("%s Xcp%s_QueueBufPropsRx[ XCP%s_RX_CMD_NUMBUF ];\n", props, p, p));
  declare(fmt("%s Xcp%s_QueueBufsEvt[ XCPIP_TX_EVENT_NUMBUF * ( XCP_TCP_MAXCTO + XCPIP_HEADERSIZE ) ];\n", buf, p));
  declare(fmt("%s Xcp%s_QueueBufPropsEvt[ XCPIP_TX_EVENT_NUMBUF ];\n", props, p));
  declare(fmt("%s Xcp%s_QueueBufsTx[ XCPIP_TX_CRM_NUMBUF * ( XCP_TCP_MAXCTO + XCPIP_HEADERSIZE ) ];\n", buf, p));
  declare(fmt("%s Xcp%s_QueueBufPropsTx[ XCPIP_TX_CRM_NUMBUF ];\n", props, p));
  for (int i = 0; i < d; ++i) {
    declare(fmt("%s Xcp%s_QueueBufsDaq%d[ XCP%s_DAQ%d_NUMBUF * ( XCP_TCP_MAXDTO + XCPIP_HEADERSIZE ) ];\n", buf, p, i,
                p, i));
    declare(fmt("%s Xcp%s_QueueBufPropsDaq%d[ XCP%s_DAQ%d_NUMBUF ];\n", props, p, i, p, i));
  }
  declare(fmt("XcpIp_Channel_t Xcp%s_Channels[ XCP%s_NUM_CHANNELS ];\n", p, p));
}

// Writes one XcpIp_ChannelCfg_t initializer to f_ram. last drops the trailing comma on the final
// row of the array. The receive row carries the bare CTO length, while transmit rows add the
// header and get a note saying so.
void channel_row(const char* title, const std::string& bufs, const std::string& props, const std::string& num,
                 const char* len, bool transmit, bool last) {
  f_ram.print("    { /* %s */\n", title);
  f_ram.print("        /* pQueueBufs */     %s,\n", bufs.c_str());
  f_ram.print("        /* pQueueBufProps */ %s,\n", props.c_str());
  f_ram.print("        /* numBufs */        %s,\n", num.c_str());
  if (transmit)
    f_ram.print("        /* bufLen */         %s /* room for the XCP on IP header */\n", len);
  else
    f_ram.print("        /* bufLen */         %s\n", len);
  f_ram.print("    }%s\n", last ? "" : ",");
}

// The channel order is command, event, response, then DAQ0 to DAQ(d-1), which gives d + 3 rows and
// matches XCP<xs>_NUM_CHANNELS. With d 0 the response row is the last one and is written without a
// comma.
void write_channel_table(const std::string& xs, int d) {
  const char* p = xs.c_str();
  f_hdr.print("extern XcpIp_ChannelCfg_t    Xcp%s_ChannelCfgs[ XCP%s_NUM_CHANNELS ];\n", p, p);
  f_ram.print("XcpIp_ChannelCfg_t    Xcp%s_ChannelCfgs[ XCP%s_NUM_CHANNELS ] =\n", p, p);
  f_ram.print("{\n");
  channel_row("Command channel", fmt("Xcp%s_QueueBufsRx", p), fmt("Xcp%s_QueueBufPropsRx", p),
              fmt("XCP%s_RX_CMD_NUMBUF", p), "XCP_TCP_MAXCTO", false, false);
  channel_row("EVENT channel", fmt("Xcp%s_QueueBufsEvt", p), fmt("Xcp%s_QueueBufPropsEvt", p), "XCPIP_TX_EVENT_NUMBUF",
              "XCP_TCP_MAXCTO + XCPIP_HEADERSIZE", true, false);
  channel_row("Response channel", fmt("Xcp%s_QueueBufsTx", p), fmt("Xcp%s_QueueBufPropsTx", p), "XCPIP_TX_CRM_NUMBUF",
              "XCP_TCP_MAXCTO + XCPIP_HEADERSIZE", true, d == 0);
  for (int i = 0; i < d; ++i)
    channel_row(fmt("DAQ%d channel", i).c_str(), fmt("Xcp%s_QueueBufsDaq%d", p, i),
                fmt("Xcp%s_QueueBufPropsDaq%d", p, i), fmt("XCP%s_DAQ%d_NUMBUF", p, i),
                "XCP_TCP_MAXDTO + XCPIP_HEADERSIZE", true, i + 1 == d);
  f_ram.print("};\n");
}

// Declares the session record and writes its configuration, which points at this session's channel
// table and channel array. port is the zero-based index s within the block, the same index the
// generated code uses for XCP_IP_ActiveFileDescriptors and the peer tables. firstRxStimChannel is
// set to the channel count, one past the last index.
void write_transport_record(const std::string& xs, int s) {
  const char* p = xs.c_str();
  declare(fmt("XcpIp_Session_t Xcp%s_Session;\n", p));
  f_hdr.print("extern XcpIp_SessionCfg_t Xcp%s_SessionCfg;\n", p);
  f_ram.print("XcpIp_SessionCfg_t Xcp%s_SessionCfg =\n", p);
  f_ram.print("{\n");
  f_ram.print("    /* pChannelCfgs */       Xcp%s_ChannelCfgs,\n", p);
  f_ram.print("    /* pChannel */           Xcp%s_Channels,\n", p);
  f_ram.print("    /* port */               %d, /* zero based session index */\n", s);
  f_ram.print("    /* numChannels */        XCP%s_NUM_CHANNELS,\n", p);
  f_ram.print("    /* firstRxStimChannel */ XCP%s_NUM_CHANNELS,\n", p);
  f_ram.print("    /* lastTxChannel */      XCP%s_NUM_CHANNELS - 1\n", p);
  f_ram.print("};\n");
}

// The slot's peer address and port from a struct sockaddr_in named addr.
void store_peer(out_file& s, const char* indent, const char* slot, const char* addr) {
  s.print("%s{\n", indent);
  s.print("%s   uint32_T peer = ntohl(%s.sin_addr.s_addr);\n", indent, addr);
  for (int k = 0; k < 4; ++k)
    s.print("%s   XCP_IP_PeerIPAddresses[%s][%d] = (uint8_T)(peer >> %d);\n", indent, slot, k, 24 - 8 * k);
  s.print("%s   XCP_IP_PeerIPPorts[%s] = ntohs(%s.sin_port);\n", indent, slot, addr);
  s.print("%s}\n", indent);
}

// Closes the slot's socket, marks the slot free with -1 so the accept loop can reuse it, and tells
// the XCP layer the connection is gone.
void close_slot(out_file& s, const char* indent, const char* slot) {
  s.print("%sclosesocket(XCP_IP_ActiveFileDescriptors[%s]);\n", indent, slot);
  s.print("%sXCP_IP_ActiveFileDescriptors[%s] = -1;\n", indent, slot);
  s.print("%sXcpIp_OnTcpCxnClosed(%s);\n", indent, slot);
}

// Sends what XcpApp_IpTransmit queued; the interrupt hold is released while
// an entry is handled.
void write_transmit_drain(out_file& s) {
  s.print("      {\n");
  s.print("       PSW ps;\n");
  s.print("       int numBytesThisSend;\n");
  s.print("       XCP_IP_Fifo_st XCP_IP_Fifo_entry;\n\n");
  // Each FifoRead runs with interrupts disabled. The disable at the end of the loop body covers
  // the next read, and the final restore pairs with the disable that ended the loop.
  s.print("       disable(&ps);\n");
  s.print("   while (FifoRead(&(XCP_IP_FifoParamsTx), (uint8 *)&XCP_IP_Fifo_entry)==OK) \n");
  s.print("       {\n");
  s.print("        restore(ps);\n");
  // An entry queued for a slot that has since closed is dropped, and the XCP layer is told again
  // that the connection is closed.
  s.print("        if (XCP_IP_ActiveFileDescriptors[XCP_IP_Fifo_entry.port] == -1)\n");
  s.print("          XcpIp_OnTcpCxnClosed(XCP_IP_Fifo_entry.port);\n");
  s.print("        else\n");
  s.print("        {\n");
  s.print("          numBytesThisSend = send(XCP_IP_ActiveFileDescriptors[XCP_IP_Fifo_entry.port], "
          "(XCP_IP_Fifo_entry.data), (XCP_IP_Fifo_entry.numBytes), 0);\n");
  s.print("          /* A non-blocking socket answers -1 with EWOULDBLOCK while the stack has no room,\n");
  s.print("             and with ENOTCONN once the master has gone: only the latter ends the connection. */\n");
  s.print("          if ((numBytesThisSend == -1) && (errno != EWOULDBLOCK))\n");
  s.print("          {\n");
  close_slot(s, "            ", "XCP_IP_Fifo_entry.port");
  s.print("          }\n");
  s.print("        }\n");
  s.print("        disable(&ps);\n");
  s.print("       }\n");
  s.print("       restore(ps);\n");
  s.print("      }\n");
}

}  // namespace

// Writes the header and RAM configuration of the one allowed XCP_ETH block. It writes the TCP
// message-size macros and the size of the shared transmit FIFO, then, for each session, its DAQ
// storage, channel counts, queue storage, channel table and transport record. It also sets
// xcp_tcp_session_count from the number of RPT instances.
void gen_xcp_tcp_config(const std::string&, ust_block* b, void*) {
  if (++xcp_eth_block_count > 1) framed_error(fmt("Error:  Only %d XCP_ETH definitions are allowed on this platform.\n", 1));
  const std::vector<instance> sessions = sessions_of(b);
  const int count = static_cast<int>(sessions.size());
  xcp_tcp_session_count = count;
  const char* x = b->cname.c_str();
  const int d = int_of(b, "DAQ_COUNT"), o = int_of(b, "ODT_COUNT"), n = int_of(b, "ODT_SIGNALS");
  const int cto = int_of(b, "MAX_CTO"), dto = int_of(b, "MAX_DTO");
  // Each FIFO element must hold the larger of the two message sizes.
  const int m = cto > dto ? cto : dto;
  banner(f_hdr, "Maximum message sizes for TCP");
  f_hdr.print("#define XCP_TCP_MAXCTO %d\n", cto);
  f_hdr.print("#define XCP_TCP_MAXDTO %d\n", dto);
  // The FIFO has DAQ lists x sessions x 16 elements. For example, DAQ_COUNT 4, two sessions and m
  // 256 give 128 elements and 32768 bytes, within 65535. With m 1024 the size would be 131072
  // bytes and the run stops.
  f_hdr.print("#define XCP_TCP_FIFO_BUF %d\n", d * count * 16);
  f_hdr.print("#define XCP_TCP_FIFO_BUF_SIZE %d\n", m);
  // The product is computed in long long, so a large configuration is refused instead of wrapping
  // around.
  if (static_cast<long long>(d) * count * 16 * m > fifo_byte_limit)
    framed_error("Error:  EXP_ETH fifo size is too big. Reduce MAX_CT0, MAX_DTO and or number of ETH sessions.\n");
  f_hdr.print("#define XCPIP_TX_EVENT_NUMBUF      1\n\n");
  f_hdr.print("#define XCPIP_TX_CRM_NUMBUF        1\n\n");
  // xcp_write_daq_storage, the DAQ and queue macros, the queue storage, the channel table and the
  // transport record all take their names from xs, the block's C name plus the session index.
  // gen_xcp_eth reads Xcp<xs>_DaqStates under the same name.
  for (int s = 0; s < count; ++s) {
    const std::string xs = fmt("%s_%d", x, s);
    const long long entries = static_cast<long long>(d) * o * n;
    // More than 65536 entries only gives a warning. The printed session number is s plus
    // xcp_can_session_count.
    if (entries > 65536)
      con("Warning:  XCP session %d has %d ODT entries.\n", xcp_can_session_count + s, static_cast<int>(entries));
    xcp_write_daq_storage(xs, fmt("%s session %d", x, s), d, o, n);
    // Three fixed channels (command, event and response) plus one per DAQ list.
    f_hdr.print("#define XCP%s_NUM_CHANNELS %d\n", xs.c_str(), d + 3);
    f_hdr.print("#define XCP%s_RX_CMD_NUMBUF        %d\n", xs.c_str(), int_of(b, "RCV_BF_SZ"));
    // Each DAQ queue gets ODT_COUNT slots.
    for (int i = 0; i < d; ++i) f_hdr.print("#define XCP%s_DAQ%d_NUMBUF (%d)\n", xs.c_str(), i, o);
    write_queue_storage(xs, d);
    write_channel_table(xs, d);
    write_transport_record(xs, s);
  }
}

// Writes one session row per XCP_ETH session through xcp_write_session_row. The rows take
// consecutive numbers from xcp_next_session_number, and the first one is kept so
// xcp_tcp_session_number can map an instance index to its global session; until this runs, that
// mapping returns -1.
void gen_xcp_tcp_session_cfg(const std::string&, ust_block* b, void*) {
  const int count = static_cast<int>(sessions_of(b).size());
  xcp_tcp_session_count = count;
  first_tcp_session = xcp_next_session_number;
  const int d = int_of(b, "DAQ_COUNT"), o = int_of(b, "ODT_COUNT"), n = int_of(b, "ODT_SIGNALS");
  for (int s = 0; s < count; ++s) {
    const int session = xcp_next_session_number++;
    const std::string xs = fmt("%s_%d", b->cname.c_str(), s);
    xcp_session_row row;
    row.transport = xs;
    row.get_tx = "XcpIp_GetTxBuf";
    row.get_rx = "XcpIp_GetRxBuf";
    row.peek_rx = "XcpIp_PeekRxBuf";
    row.tx_next = "XcpIp_TxNext";
    row.rx_next = "XcpIp_RxNext";
    row.cmd_proc_line = "        /* pCmdProc */        NULL,\n";
    row.prepare_resume = "XcpIp_PrepareResume";
    row.do_resume = "XcpIp_DoResume";
    row.reset_daq = "XcpIp_ResetDaqList";
    row.daq_lists = d;
    // ODT entries are lists x ODTs x signals; for example, 2 x 4 x 8 gives 64.
    row.odt_entries = d * o * n;
    row.max_dto = "XCP_TCP_MAXDTO";
    row.max_cto = "XCP_TCP_MAXCTO";
    row.max_odt_entry_line = "        /* maxOdtEntryLen */  127, \n";
    row.transport_line = "        /* transportLayerId */XCP_IP,\n";
    row.max_block_size = int_of(b, "RCV_BF_SZ");
    xcp_write_session_row(b, session, row);
  }
}

// Returns -1 if gen_xcp_tcp_session_cfg has not run since reset_xcp_tcp; otherwise the first TCP
// session plus the index. For example, first session 2 and index 1 give 3.
int xcp_tcp_session_number(int instance_index) {
  return first_tcp_session < 0 ? -1 : first_tcp_session + instance_index;
}

// Called for each XCP_ETH block from xcp_write_boot_ip_branch. It puts the block's port signal
// into the boot record's local port, which the later connection search then matches.
void gen_xcp_boot_ip_port(const std::string&, ust_block* b, void*) {
  f_XCP_Slave.print("            TempBootObjV5.u16LocalIpPort = %s;\n", text(b, "XCP_PORT_T"));
}

void gen_xcp_tcp_reset_control(const std::string&, ust_block* b, void*) {
  xcp_write_reset_test(b, "      ", "        ");
}

// Writes the TCP part of the service routine. Each pass accepts at most one new connection into a
// free slot and drains the transmit FIFO. Then, for each open slot, it checks for a socket
// exception, reads every waiting command, runs the command processor and drains again after each
// command. The code runs only while a listening socket exists and the block's ENABLE signal is
// TRUE.
void gen_xcp_tcp_receive(const std::string&, ust_block* b, void*) {
  out_file& s = f_XCP_Slave;
  s.print("   /* IP connections and receive traffic handling */\n");
  s.print("   if ((ListeningFileDescriptor >= 0)&&(%s==TRUE))\n", text(b, "ENABLE"));
  s.print("   {\n");
  s.print("      struct sockaddr_in remoteaddr;\n");
  s.print("      int addrlen = sizeof(remoteaddr);\n");
  s.print("      NativeVar_S newfd;\n");
  s.print("      NativeVar_S i;\n");
  s.print("      int yes = 1;\n");
  s.print("      int nbytes;\n");
  s.print("      uint8_T IP_MAXCTO_Buffer[XCP_TCP_MAXCTO + XCPIP_HEADERSIZE];\n\n");
  s.print("      newfd = accept(ListeningFileDescriptor, (struct sockaddr *)&remoteaddr, &addrlen);\n");
  s.print("      if (newfd >= 0)\n");
  s.print("      {\n");
  s.print("         for (i = 0; i < XCP_TCP_SESSION_COUNT; i++)\n");
  s.print("         {\n");
  s.print("            if (XCP_IP_ActiveFileDescriptors[i] == -1)\n");
  s.print("            {\n");
  store_peer(s, "               ", "i", "remoteaddr");
  s.print("               XCP_IP_ActiveFileDescriptors[i] = newfd;\n");
  // TCP_NODELAY sends each short response at once. FIONBIO makes the connection non-blocking, so
  // the recv and send calls in the service routine do not wait; a failure of FIONBIO is only
  // counted.
  s.print("               setsockopt(newfd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(int));\n");
  s.print("               if (ioctlsocket(newfd, FIONBIO, &yes) != 0)\n");
  s.print("                  Debug_XCPSlave_Ethernet_BlockingSocketFailure++;\n");
  s.print("               break;\n");
  s.print("            }\n");
  s.print("         }\n");
  s.print("         if (i >= XCP_TCP_SESSION_COUNT)\n");
  s.print("         {\n");
  s.print("            /* every session has its master */\n");
  s.print("            closesocket(newfd);\n");
  s.print("            Debug_XCPSlave_Ethernet_NumConnectionsExceeded++;\n");
  s.print("         }\n");
  s.print("      }\n");
  // The listening socket is non-blocking, so an empty backlog shows as EWOULDBLOCK, or errno 0,
  // and is not counted as an error.
  s.print("      else if ((errno != EWOULDBLOCK) && (errno != 0))\n");
  s.print("         Debug_XCPSlave_Ethernet_AcceptErrCnt++;\n\n");
  write_transmit_drain(s);
  s.print("\n      for (i = 0; i < XCP_TCP_SESSION_COUNT; i++)\n");
  s.print("      {\n");
  s.print("         if (XCP_IP_ActiveFileDescriptors[i] != -1)\n");
  s.print("         { /* we got one!! */\n");
  s.print("            fd_set ExceptionSet;\n");
  s.print("            struct timeval TimeValNoWait = {0};\n\n");
  s.print("            /* A master's TCP reset can show as an exception on the socket */\n");
  s.print("            FD_ZERO(&ExceptionSet);\n");
  s.print("            FD_SET(XCP_IP_ActiveFileDescriptors[i], &ExceptionSet);\n");
  // With a zero timeout select only polls. A socket flagged with an exception is closed and its
  // slot skipped before any read.
  s.print("            if ((select(XCP_IP_ActiveFileDescriptors[i] + 1, NULL, NULL, &ExceptionSet, &TimeValNoWait) > 0) "
          "&&\n");
  s.print("                FD_ISSET(XCP_IP_ActiveFileDescriptors[i], &ExceptionSet))\n");
  s.print("            {\n");
  close_slot(s, "               ", "i");
  s.print("               continue;\n");
  s.print("            }\n");
  // Reads until recv returns 0 or -1. Each chunk of up to XCP_TCP_MAXCTO plus header bytes goes to
  // XcpIp_RxCallback with the slot index as its port, and the stored peer address is refreshed.
  s.print("            while((nbytes = recv(XCP_IP_ActiveFileDescriptors[i], &IP_MAXCTO_Buffer[0], "
          "sizeof(IP_MAXCTO_Buffer), MSG_DONTWAIT)) > 0) \n");
  s.print("            {\n");
  s.print("               struct sockaddr_in peeraddr;\n");
  s.print("               int peerlen = sizeof(peeraddr);\n\n");
  s.print("               bHasCMDPacket = TRUE;\n");
  s.print("               XcpIp_RxCallback( nbytes, &IP_MAXCTO_Buffer[0], i );\n");
  s.print("               if (getpeername(XCP_IP_ActiveFileDescriptors[i], (struct sockaddr *)&peeraddr, &peerlen) == 0)\n");
  store_peer(s, "               ", "i", "peeraddr");
  s.print("               Xcp_CmdProcessor();\n");
  // A reset request raised by the command just processed calls RestartControl before the FIFO is
  // drained.
  s.print("               if(xcpResetControlFlag_%s==TRUE)\n", b->cname.c_str());
  s.print("                  RestartControl();\n");
  s.print("               GetClockTime_diff_uS(&lastAppTime);\n");
  s.print("               deltaAppTime_us = 0;\n");
  // Draining after each command sends that command's response before the next read.
  write_transmit_drain(s);
  s.print("            }\n");
  // recv returning -1 ends the read loop but keeps the slot open; only 0 closes it.
  s.print("            if (nbytes == 0)\n");
  s.print("            { /* closed by the master */\n");
  close_slot(s, "               ", "i");
  s.print("            }\n");
  s.print("         }\n");
  s.print("      }\n");
  s.print("   }\n");
}

// Writes the start-up of the TCP transport. The transmit FIFO is set to XCP_TCP_FIFO_BUF elements
// of XCP_IP_Fifo_st, and every slot is marked free with -1. A socket is then bound to XCP_PORT on
// every interface, made non-blocking and put into listening with a backlog of 5. If socket or bind
// fails, ListeningFileDescriptor stays -1, so the receive code in the service routine never runs.
void gen_xcp_tcp_init(const std::string&, ust_block* b, void*) {
  out_file& s = f_XCP_Slave;
  s.print("    /* TCP IP initialization */\n");
  s.print("    {\n");
  s.print("       struct sockaddr_in address;\n");
  s.print("       NativeVar_S sockfd;\n");
  s.print("       NativeVar_S i;\n");
  s.print("       int yes = 1;\n\n");
  s.print("       XCP_IP_FifoParamsTx.pFifo      = &XCP_IP_FifoTx[0][0];\n");
  s.print("       XCP_IP_FifoParamsTx.ppFifo     = pXCP_IP_FifoTx;\n");
  s.print("       XCP_IP_FifoParamsTx.FifoSize   = XCP_TCP_FIFO_BUF;\n");
  s.print("       XCP_IP_FifoParamsTx.ElementSize= sizeof(XCP_IP_Fifo_st);\n");
  s.print("       XCP_IP_FifoParamsTx.Head       = 0;\n");
  s.print("       XCP_IP_FifoParamsTx.Tail       = 0;\n");
  s.print("       XCP_IP_FifoParamsTx.Open       = FALSE;\n");
  s.print("       FifoInit(&(XCP_IP_FifoParamsTx));\n");
  s.print("       FifoOpen(&(XCP_IP_FifoParamsTx));\n");
  s.print("        ListeningFileDescriptor = -1;\n");
  s.print("       for (i = 0; i < XCP_TCP_SESSION_COUNT; i++)\n");
  s.print("          XCP_IP_ActiveFileDescriptors[i] = -1;\n\n");
  s.print("       sockfd = socket(AF_INET, SOCK_STREAM, 0);\n");
  s.print("       if (sockfd < 0)\n");
  s.print("          return;\n");
  s.print("       memset(&address, 0, sizeof(address));\n");
  s.print("       address.sin_family = AF_INET;\n");
  s.print("       address.sin_port = htons(%s);\n", text(b, "XCP_PORT"));
  // XCP_PORT_T takes the port value; the boot branch later copies it into the boot record's local
  // port.
  s.print("       %s=%s;\n", text(b, "XCP_PORT_T"), text(b, "XCP_PORT"));
  s.print("       /* every interface of the controller */\n");
  s.print("       address.sin_addr.s_addr = INADDR_ANY;\n");
  s.print("       if (bind(sockfd, (struct sockaddr *)&address, sizeof(address)) < 0)\n");
  s.print("       {\n");
  s.print("          closesocket(sockfd);\n");
  s.print("          return;\n");
  s.print("       }\n");
  s.print("        ListeningFileDescriptor = sockfd;\n");
  s.print("        ioctlsocket(ListeningFileDescriptor, FIONBIO, &yes);\n");
  s.print("        listen(ListeningFileDescriptor, 5);\n");
  s.print("    }\n");
}

// Writes the XCP_IP branch of the boot jump. It fills a copy of the hard-boot record with the
// protocol, the ports and addresses, and the network settings. It then finds the TCP stack's
// control block for the master's connection and saves its sequence and window state, writes the
// copy back and posts it, so the boot loader can carry on the same connection. Without pf_zeph the
// run stops.
void xcp_write_boot_ip_branch() {
  if (!pf_zeph) framed_error("Error:  Ethernet adapter needs to be defined for this platform.\n");
  out_file& s = f_XCP_Slave;
  s.print("      else if (Xcp_SessionConfigs[uSessionRequestingBoot].transportLayerId == XCP_IP)\n");
  s.print("      {\n");
  s.print("         S_BrelHoftBootObj_V5* pBrelHoftBootObjV5;\n\n");
  s.print("         pBrelHoftBootObjV5 = (S_BrelHoftBootObj_V5*)BrelHoftBootObj_V5Buffer_GetFromHardBoot();\n");
  s.print("         if (pBrelHoftBootObjV5 != NULL)\n");
  s.print("         {\n");
  // The branch works on a copy, and the record it points to is replaced by one assignment at the
  // end.
  s.print("            S_BrelHoftBootObj_V5 TempBootObjV5 = *pBrelHoftBootObjV5;\n");
  s.print("            XcpIp_SessionCfg_t* pTransportConfig = XCPIP_SESSIONCFG( uSessionRequestingBoot );\n");
  s.print("            struct sockaddr_in peeraddr;\n");
  s.print("            int peerlen = sizeof(peeraddr);\n");
  s.print("            struct tcp_pcb* pcb;\n\n");
  s.print("            TempBootObjV5.bUseInitialProtocol = TRUE;\n");
  s.print("            TempBootObjV5.u8BootProtocol = 17; /* PROTOCOL_XCP */\n");
  s.print("            TempBootObjV5.uEnableNVBootObj = 1;\n");
  s.print("            TempBootObjV5.uAllowConnectOnMask = 1; /* the first bus only */\n");
  // Each XCP_ETH block writes its local-port line here.
  for_each_block_of_type(block_tree, "XCP_ETH", gen_xcp_boot_ip_port, nullptr);
  s.print("            /* The master that asked for the boot loader */\n");
  s.print("            if (getpeername(XCP_IP_ActiveFileDescriptors[pTransportConfig->port], (struct sockaddr *)&peeraddr, "
          "&peerlen) == 0)\n");
  s.print("            {\n");
  s.print("               TempBootObjV5.u32RemoteIpAddress = ntohl(peeraddr.sin_addr.s_addr);\n");
  s.print("               TempBootObjV5.u16RemoteIpPort = ntohs(peeraddr.sin_port);\n");
  s.print("            }\n");
  s.print("            strncpy((char*)TempBootObjV5.uHostName, Eth0.hostname, sizeof(TempBootObjV5.uHostName) - 1);\n");
  s.print("            TempBootObjV5.uHostName[sizeof(TempBootObjV5.uHostName) - 1] = 0;\n");
  s.print("            Ethernet_GetSubnetMask(&TempBootObjV5.u32SubnetMask, sizeof(TempBootObjV5.u32SubnetMask));\n");
  s.print("            Ethernet_GetIPAddress(&TempBootObjV5.u32LocalIpAddress, sizeof(TempBootObjV5.u32LocalIpAddress));\n");
  s.print("            Ethernet_GetDefaultGateway(&TempBootObjV5.u32Gateway, sizeof(TempBootObjV5.u32Gateway));\n");
  s.print("            Ethernet_GetDNS(0, &TempBootObjV5.u32PrimaryDNSServer, sizeof(TempBootObjV5.u32PrimaryDNSServer));\n");
  s.print("            Ethernet_GetDNS(1, &TempBootObjV5.u32SecondaryDNSServer, "
          "sizeof(TempBootObjV5.u32SecondaryDNSServer));\n");
  s.print("            TempBootObjV5.bExternalWatchdogEnabled = FALSE;\n");
  s.print("            TempBootObjV5.u16ProtocolSpecificParam = (XCPIP_SESSION( uSessionRequestingBoot ))->headerTxCounter;\n");
  s.print("            /* The boot loader carries on the master's TCP connection */\n");
  // The connection must match on both ports and both addresses. If none matches, the sequence and
  // window fields keep the values copied from the record.
  s.print("            for(pcb = tcp_active_pcbs; pcb != NULL; pcb = pcb->next)\n");
  s.print("            {\n");
  s.print("               if ((pcb->remote_port == TempBootObjV5.u16RemoteIpPort) &&\n");
  s.print("                   (pcb->local_port == TempBootObjV5.u16LocalIpPort) &&\n");
  s.print("                   (pcb->remote_ip.addr == TempBootObjV5.u32RemoteIpAddress) &&\n");
  s.print("                   (pcb->local_ip.addr == TempBootObjV5.u32LocalIpAddress))\n");
  s.print("               {\n");
  s.print("                  /* acknowledge the pending command before the jump */\n");
  // The sequence and window fields are read after tcp_output and the 50 ms pause, so they come
  // from the control block's state after the acknowledgement has been sent.
  s.print("                  tcp_ack_now(pcb);\n");
  s.print("                  tcp_output(pcb);\n");
  s.print("                  VLOS_SleepMillisec(50);\n");
  s.print("                  TempBootObjV5.u32NextSequenceExpected = pcb->rcv_nxt;\n");
  s.print("                  TempBootObjV5.u16ReceiveWindowAvailable = pcb->rcv_wnd;\n");
  s.print("                  TempBootObjV5.u16ReceiveWindowToAnnounce = pcb->rcv_ann_wnd;\n");
  s.print("                  TempBootObjV5.u32ReceiveWindowEdgeAnnounced = pcb->rcv_ann_right_edge;\n");
  s.print("                  TempBootObjV5.u32NextSequenceToSend = pcb->snd_nxt;\n");
  s.print("                  TempBootObjV5.u32LastReceivedSequence = pcb->snd_wl1;\n");
  s.print("                  TempBootObjV5.u32LastReceivedAck = pcb->snd_wl2;\n");
  s.print("                  TempBootObjV5.u16SendWindow = pcb->snd_wnd;\n");
  s.print("                  break;\n");
  s.print("               }\n");
  s.print("            }\n");
  s.print("            *pBrelHoftBootObjV5 = TempBootObjV5;\n");
  s.print("            BootMailBox_BootObj_Post(pBrelHoftBootObjV5, PV5);\n");
  s.print("         }\n");
  s.print("      }\n");
}

// Writes the block's per-cycle code. For each session it writes the access level, peer port and
// peer address of an open slot, or zeros when the slot is free. It then writes the count of
// running DAQ lists over all sessions into ACTIVE_DAQS. Without pf_xcp or the XCP frame the run
// stops; in simulation nothing is written.
void gen_xcp_eth(ust_block* b) {
  if (!pf_xcp) framed_error("Error:  XCP_ETH is not supported on this platform.\n");
  if (simulate_mode) return;
  if (!xcp_frame_written()) framed_error("Error:  XCP_ETH is not supported on this platform.\n");
  const std::vector<instance> sessions = sessions_of(b);
  const int d = int_of(b, "DAQ_COUNT");
  out_file& c = *f_code;
  for (size_t s = 0; s < sessions.size(); ++s) {
    const instance& in = sessions[s];
    const int i = static_cast<int>(s);
    const std::string lvl = in.text("SEC_LVL_"), port = in.text("PEER_PORT_"), addr = in.text("IP_ADDR_");
    c.print("  if(XCP_IP_ActiveFileDescriptors[%d]>-1)\n", i);
    c.print("  {\n");
    // Slot i is the session's index within the block, while Xcp_Sessions is indexed by the global
    // number from xcp_tcp_session_number.
    c.print("     %s=Xcp_Sessions[%d].accessLevel;\n", lvl.c_str(), xcp_tcp_session_number(i));
    c.print("     %s=XCP_IP_PeerIPPorts[%d];\n", port.c_str(), i);
    // The four stored octets are packed back with the first in the top byte, the reverse of
    // store_peer; for example, 10, 0, 0, 7 gives 0x0A000007.
    c.print("     %s= (XCP_IP_PeerIPAddresses[%d][0]<<24)+(XCP_IP_PeerIPAddresses[%d][1]<<16)+(XCP_IP_PeerIPAddresses[%d]"
            "[2]<<8)+(XCP_IP_PeerIPAddresses[%d][3]);\n",
            addr.c_str(), i, i, i, i);
    c.print("  }\n");
    c.print("  else\n");
    c.print("  {\n");
    c.print("     %s=0;\n", lvl.c_str());
    c.print("     %s=0;\n", port.c_str());
    c.print("     %s=0;\n", addr.c_str());
    c.print("  }\n");
  }
  // ti2 counts, over every session's DAQ_COUNT lists, those whose mode has the running bit. For
  // example, two sessions with 1 and 2 running lists give 3.
  c.print("  ti2=0;\n");
  for (size_t s = 0; s < sessions.size(); ++s) {
    c.print("  for(ti1=0;ti1 < (%d);ti1++)\n", d);
    c.print("     if(Xcp%s_%d_DaqStates[ti1].daqListMode & XCP_DAQLISTMODE_RUNNING){ti2++;};\n", b->cname.c_str(),
            static_cast<int>(s));
  }
  c.print("  %s=ti2;\n", text(b, "ACTIVE_DAQS"));
}

// Clears the first TCP session number, so xcp_tcp_session_number returns -1 until
// gen_xcp_tcp_session_cfg runs again.
void reset_xcp_tcp() { first_tcp_session = -1; }
