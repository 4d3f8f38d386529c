/* The XCP library of the runtime as the generated XCP code uses it. */
#ifndef RT_XCP_H
#define RT_XCP_H

typedef int NativeVar_S;
typedef unsigned int NativeVar_U;
typedef unsigned char NativeBool;
typedef unsigned char Xcp_Key_t;
typedef unsigned char Xcp_Seed_t;
typedef unsigned char* Xcp_StatePtr8;
#define XCP_STATE_TYPE
#define XCP_FN_TYPE
/* Element count of an array. Given a pointer it divides the pointer's size by the element size, so
   it is only meaningful for true arrays. */
#define _countof(a) (sizeof(a) / sizeof((a)[0]))

/* Resource bits, combined with OR in masks such as defResourceProtection. */
enum { XCP_RESOURCE_CAL_PAG = 0x01, XCP_RESOURCE_DAQ = 0x04, XCP_RESOURCE_STIM = 0x08, XCP_RESOURCE_PGM = 0x10 };
enum { XCP_CAN = 1, XCP_IP = 2 };
typedef enum { PROGRAM_FINISHED, PROGRAM_REJECTED, PROGRAM_INVALIDSTATE } Xcp_ProgramState;
enum { XCP_SLAVEID_ASCII_TEXT, XCP_SLAVEID_A2L_FILENAME, XCP_SLAVEID_DRUMBAX_PLATFORM };
#define XCP_DAQLISTPROPERTY_DAQ 0x04
#define XCP_DAQLISTMODE_RUNNING 0x40
#define XCPCAN_INVALID_MSGOBJID 0xFF

/* One slave-identification entry: length counts the bytes at data, and kind holds one of the
   XCP_SLAVEID_ values. */
typedef struct {
  unsigned int length;
  int kind;
  const unsigned char* data;
  int type;
} Xcp_SlaveId_t;
/* Entry with every member zero: zero length, zero kind, null data and zero type. */
#define INSERT_XCP_SLAVEID_T_NULL_ENTRY() { 0, 0, 0, 0 }

typedef struct { void* addr; } Xcp_OdtEntryAddr_t;
typedef struct { unsigned char size; } Xcp_OdtEntryCfg_t;
typedef struct { unsigned char daqListMode; } Xcp_Daq_t;
typedef struct {
  /* Per-DAQ-list layout: numOdt ODTs, each with numOdtEntriesPerOdt entries, starting at
     idxDaqStart in the ODT entry tables. firstPid is the PID of the list's first ODT. */
  unsigned int firstPid, numOdt, idxDaqStart, numOdtEntriesPerOdt, properties, defaultEvent;
} Xcp_DaqConfig_t;
typedef struct { int unused; } Xcp_DaqDynConfig_t;
typedef void (*Xcp_Fn_t)();
/* Ties one session to its transport. pTransportCfg and pTransport are untyped and cast by the
   XCPCAN_ and XCPIP_ macros, and the Fn_t members are that transport's routines. */
typedef struct {
  void* pTransportCfg;
  void* pTransport;
  Xcp_Fn_t pGetTxBuf, pGetRxBuf, pTxNext, pRxNext, pCmdProc, pResetDaqList;
  Xcp_OdtEntryAddr_t* pOdtEntryAddrs;
  Xcp_OdtEntryCfg_t* pOdtEntryCfgs;
  Xcp_DaqConfig_t* pDaqConfigs;
  Xcp_Daq_t* pDaqStates;
  unsigned int numStatDaqLists, maxDynDaqLists, totOdtEntries, maxDtoLen, maxCtoLen, defResourceProtection,
      eventPendingTimeout, numBytesTimestamp, maxOdtEntryLen, numEvents, transportLayerId, maxBlockSize,
      minSeparationTime;
} Xcp_SessionConfig_t;
#define XCP_ENABLE_DAQ
typedef struct {
  unsigned char isConnected;
  unsigned char accessLevel;
} Xcp_Session_t;

typedef struct {
  unsigned int idxStart, idxEnd, msgId, msgObjId, msgIdExtended;
} XcpCan_ChannelCfg_t;
typedef struct { unsigned int head, tail; } XcpCan_QueuePos_t;
/* Eight bytes, the data size of one classic CAN frame. */
typedef struct { unsigned char msgBuffer[8]; } XcpCan_QueueBuf_t;
typedef struct { unsigned char state; } XcpCan_QueueBufProps_t;
typedef struct { int state; } XcpCan_Session_t;
typedef struct { unsigned int msgId; } XcpCan_DynDaqMsgId_t;
typedef struct {
  XcpCan_ChannelCfg_t* pChannelCfgs;
  XcpCan_QueuePos_t* pQueuePositions;
  XcpCan_QueueBuf_t* pQueueBuffers;
  XcpCan_QueueBufProps_t* pQueueBufferStates;
  XcpCan_DynDaqMsgId_t* pDynDaqMsgIds;
  unsigned int broadcastMsgId, numChannels, firstRxStimChannel, lastTxChannel, rxIdExtended, canResource;
} XcpCan_SessionCfg_t;
/* Reads pTransportCfg of session s as a CAN configuration. The cast is unchecked, so that
   session's pTransportCfg must point to an XcpCan_SessionCfg_t. */
#define XCPCAN_SESSIONCFG(s) ((XcpCan_SessionCfg_t*)Xcp_SessionConfigs[(s)].pTransportCfg)
void XcpCan_GetTxBuf(void);
void XcpCan_GetRxBuf(void);
void XcpCan_RxNext(void);
void XcpCan_CmdProc(void);
void XcpCan_ResetDaqList(void);

void Xcp_Initialize(void);
void Xcp_CmdProcessor(void);
int XcpOnJ1939SendMsgNow(int extended, int port, unsigned int id, void* msg, unsigned int len);
int XcpOnCustomSendMsgNow(int extended, int port, unsigned int id, void* msg, unsigned int len);
int XcpOnCanOpenSendNmtNow(int extended, int port, unsigned int id, void* msg, unsigned int len);

/* The CAN frame of the receive handlers and the FIFO routines. */
typedef struct {
  unsigned int Id;
  unsigned char Length;
  /* Holds at most eight data bytes, and Length says how many of them are used. */
  unsigned char Data[8];
} tBiosCanMsg;
#define STATUS_FAIL (-1)
int FifoInit(FifoParams_t* p);
int FifoOpen(FifoParams_t* p);
int FifoRead(FifoParams_t* p, unsigned char* element);
int FifoWrite(FifoParams_t* p, unsigned char* element);

/* The boot jump. */
typedef struct {
  unsigned int u32BootTXMessageID, u32BootRXMessageID, u32BootRXAcceptMask, u32BootTXAcceptMask;
  unsigned char uIDShiftRightForDD, uIDShiftRightForSS, bRXIDIsStandard, bRXIDAltIsStandard, bTXIDIsStandard;
  unsigned int u32BootRXMessageIDAlternate, u32BootRXMessageMaskAlternate;
  unsigned char bUseAlternate, uAvailable1, uEnableNVBootObj, bUseInitialProtocol, u8BootAccessLevel, u8BootProtocol,
      bExternalWatchdogEnabled;
} S_BrelHoftBootObj_V3;
typedef struct { S_BrelHoftBootObj_V3 V3; } S_BrelHoftBootObj_V4_ISO15765;
typedef struct { unsigned char u8SessionRequestingBoot; unsigned char bUseCustomerBoot; } S_XCP_ModuleCloseParameter;
void* BrelHoftBootObj_V4Buffer_GetFromHardBoot(void);
enum { PV4 = 4 };
void BootMailBox_BootObj_Post(void* obj, int version);
void ModuleSupport_Reboot_ControlCore(int flag);
typedef int E_EcuHwMaj;
#define prio_RESYNC 10

/* XCP on TCP: the transport of the runtime's XCP library, the sockets it
   runs on, the version-5 boot object and the TCP stack's control blocks. */
#define XCPIP_HEADERSIZE 4
typedef struct { unsigned char state; } XcpIp_QueueBufProps_t;
typedef struct { unsigned int head, tail; } XcpIp_Channel_t;
typedef struct {
  unsigned char* pQueueBufs;
  XcpIp_QueueBufProps_t* pQueueBufProps;
  unsigned int numBufs, bufLen;
} XcpIp_ChannelCfg_t;
/* Counter for the header's CTR field. Being 16-bit, it wraps from 65535 to 0. */
typedef struct { unsigned short headerTxCounter; } XcpIp_Session_t;
typedef struct {
  XcpIp_ChannelCfg_t* pChannelCfgs;
  XcpIp_Channel_t* pChannel;
  unsigned int port, numChannels, firstRxStimChannel, lastTxChannel;
} XcpIp_SessionCfg_t;
/* Like XCPCAN_SESSIONCFG but for TCP: valid only if session s's pTransportCfg points to an
   XcpIp_SessionCfg_t. */
#define XCPIP_SESSIONCFG(s) ((XcpIp_SessionCfg_t*)Xcp_SessionConfigs[(s)].pTransportCfg)
/* Reads pTransport the same way, as the session's XcpIp_Session_t. */
#define XCPIP_SESSION(s) ((XcpIp_Session_t*)Xcp_SessionConfigs[(s)].pTransport)
void XcpIp_GetTxBuf(void);
void XcpIp_GetRxBuf(void);
void XcpIp_PeekRxBuf(void);
void XcpIp_TxNext(void);
void XcpIp_RxNext(void);
void XcpIp_PrepareResume(void);
void XcpIp_DoResume(void);
void XcpIp_ResetDaqList(void);
void XcpIp_RxCallback(int numBytes, unsigned char* pBytes, int port);
void XcpIp_TxCallback(unsigned short port, unsigned short numBytes);
void XcpIp_OnTcpCxnClosed(int port);
extern unsigned int Debug_XCPSlave_Ethernet_BlockingSocketFailure;
extern unsigned int Debug_XCPSlave_Ethernet_NumConnectionsExceeded;
extern unsigned int Debug_XCPSlave_Ethernet_AcceptErrCnt;

#ifndef SIMULATION
/* The socket layer (the simulation build takes the host's). */
#define INADDR_ANY 0
#define MSG_DONTWAIT 0x08
#define EWOULDBLOCK 11
/* The socket calls report their error in the runtime's _errno. */
#define errno _errno
struct timeval {
  long tv_sec;
  long tv_usec;
};
/* Eight bytes give 64 bits, so descriptors 0 to 63 each get their own bit. */
typedef struct { unsigned char bits[8]; } fd_set;
#define FD_ZERO(set) memset((set), 0, sizeof(fd_set))
/* Byte is fd / 8 and bit is fd % 8: descriptor 13 sets bit 5 of byte 1. */
#define FD_SET(fd, set) ((set)->bits[(fd) / 8 & 7] |= (unsigned char)(1 << ((fd) % 8)))
/* Shifts the chosen byte right by the bit position and masks to 0 or 1: descriptor 13 reads bit 5
   of byte 1. */
#define FD_ISSET(fd, set) (((set)->bits[(fd) / 8 & 7] >> ((fd) % 8)) & 1)
int accept(int s, struct sockaddr* address, int* length);
int bind(int s, struct sockaddr* address, int length);
int listen(int s, int backlog);
int recv(int s, void* buffer, int length, int flags);
int send(int s, void* buffer, int length, int flags);
int select(int n, fd_set* read, fd_set* write, fd_set* except, struct timeval* timeout);
int getpeername(int s, struct sockaddr* address, int* length);
int closesocket(int s);
int ioctlsocket(int s, long command, int* argument);
unsigned long ntohl(unsigned long v);
#endif

/* Boot object handed over through PV5. Besides the addressing fields it carries a TCP connection's
   sequence numbers and windows. */
typedef struct {
  unsigned char bUseInitialProtocol, u8BootProtocol, uEnableNVBootObj, uAllowConnectOnMask, bExternalWatchdogEnabled;
  unsigned short u16LocalIpPort, u16RemoteIpPort, u16ProtocolSpecificParam;
  unsigned int u32RemoteIpAddress, u32SubnetMask, u32LocalIpAddress, u32Gateway, u32PrimaryDNSServer,
      u32SecondaryDNSServer;
  unsigned char uHostName[32];
  unsigned int u32NextSequenceExpected, u32ReceiveWindowEdgeAnnounced, u32NextSequenceToSend, u32LastReceivedSequence,
      u32LastReceivedAck;
  unsigned short u16ReceiveWindowAvailable, u16ReceiveWindowToAnnounce, u16SendWindow;
} S_BrelHoftBootObj_V5;
void* BrelHoftBootObj_V5Buffer_GetFromHardBoot(void);
enum { PV5 = 5 };
void Ethernet_GetSubnetMask(void* value, int size);
void Ethernet_GetIPAddress(void* value, int size);
void Ethernet_GetDefaultGateway(void* value, int size);
void Ethernet_GetDNS(int index, void* value, int size);
/* Entries are chained through next, starting from tcp_active_pcbs. */
struct tcp_pcb {
  struct tcp_pcb* next;
  struct ip_addr local_ip, remote_ip;
  unsigned short local_port, remote_port;
  /* Sequence numbers and window edges of the connection, the kind of values the V5 boot object's
     u32 sequence fields hold. */
  unsigned int rcv_nxt, rcv_ann_right_edge, snd_nxt, snd_wl1, snd_wl2;
  unsigned short rcv_wnd, rcv_ann_wnd, snd_wnd;
};
extern struct tcp_pcb* tcp_active_pcbs;
void tcp_ack_now(struct tcp_pcb* pcb);
int tcp_output(struct tcp_pcb* pcb);

#endif
