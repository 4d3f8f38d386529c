/* What the generated code of this family uses from the runtime. */
#ifndef RT_DIAGNOSTICS_H
#define RT_DIAGNOSTICS_H

/* The event manager: one slot of the event memory. */
struct EventMgrStatus {
  VLBOOLEAN active, pending, mil, logged;
};
struct EventMgr {
  int inputNum; /* 1-based number of the stored event; 0: the slot is free */
  int numEvents;
  struct EventMgrStatus status;
  int ActiveTime, PrevActiveTime;
  int rTime, lTime; /* seconds */
};
/* The inputs and settings of one event. */
struct EventMgrrpt {
  int *pend_, *group_, *trst_, *erst_;
  VLBOOLEAN *in_, *prot_, *emiss_, *derate_, *over_;
};
struct EventrptStat {
  VLBOOLEAN temp_, latchtemp_, overtemp_, replaced_;
};
struct Eventrst_ack {
  VLBOOLEAN Rst, Rst_all, Rst_pend, Clear, LogFlt;
};
struct EM_DM_rst {
  VLBOOLEAN DM_3, DM_11;
};
extern VLBOOLEAN _SYS_INFO_EE_BUSY;
extern VLBOOLEAN GlobalSerialEEEnable;

/* The warning lamp's flash sequence. */
struct MilSupport {
  VLBOOLEAN Flashing;
  int Value;
};

/* The event managers as the XCP service tables describe them. */
typedef struct {
  int index;
  int bytes;
  uint8 *pData;
  uint8 *pEventData;
  uint8 *pEventRepeat;
  int *pStateCount;
  int MaxEvents;
  int HasRealTimeInfo;
  float *DerateHours;
  int *EMTime;
} XCP_EventMan_info_St;
int GetEventMangerData(void *info, int request);
typedef struct {
  int ReadLevel, WriteLevel;
  XCP_EventMan_info_St *info;
  int (*GetData)(void *info, int request);
  INTEGER *Clear, *ClearNum;
} XCP_EventMan_St;

/* The J1939 diagnostic messages. */
#ifdef SIMULATION
typedef long int32; /* as the simulation library's interface header has it */
#else
typedef int int32;
#endif
struct OBDLampStatus {
  unsigned MilLampStatus : 4, RedLampStatus : 4, AmberLampStatus : 4, ProtectLampStatus : 4;
  unsigned MilLampControl : 4, RedLampControl : 4, AmberLampControl : 4, ProtectLampControl : 4;
};
struct J1939DmStatus {
  VLBOOLEAN DM3Received, DM3Inhibit, DM11Received, DM11Inhibit, DM25Reset, DM7_30Reset;
};
struct J1939DmMgr {
  struct EventMgr *pEventMgrRam;
  int *pEventMgrID;  /* per event FMI x 2^24 + SPN */
  int *pEventMgrID_; /* per event its fault ID */
  int EventMgrRamSize;
  struct EventMgrrpt *pEventRpt;
  struct EventrptStat *pEventInStat;
  union {
    uint32 DmMgrLampStsBytes;
    struct OBDLampStatus DmMgrLampStsBits;
  } J1939DmLampSts;
  uint16 J1939DmLampBytes; /* low byte lamp status, high byte lamp flash */
  struct J1939DmStatus DMStatus;
};
#define J1939_ADDR_GLOBAL 255
enum { MSG_RESPONSE_ACK_NONE, MSG_RESPONSE_ACK_BUSY, MSG_RESPONSE_ACK_POSITIVE, MSG_RESPONSE_ACK_NEGATIVE };
#ifndef RT_CAN_H /* the CAN runtime defines them once it is there */
enum { PGN_ACK_NON, PGN_ACK_POSITIVE, PGN_ACK_NEGATIVE, PGN_ACK_CANNOT_RESPOND };
#endif
int J1939TxPgnNow(int port, uint32 pgn);

#endif
