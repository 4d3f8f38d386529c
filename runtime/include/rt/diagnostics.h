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
int J1939TxPgnNow(int port, uint32 pgn);

/* DM7/DM30 test results: one record per test, kept in RAM and EE. */
struct J1939DM30 {
  uint8 Logged, TstLatched, TstReady, TstWait, TestID;
  uint16 DATA_, MIN_, MAX_;
};
void UpdateDM30Block(struct J1939DM30 *EEmemPtr, struct J1939DM30 *valPtr, uint8 DataSpnNum, uint8 Init);

/* DM25 expanded freeze frames. */
struct J1939DM25 {
  uint16 InputNum;
  uint8 OccCounter, EventLatch;
};
struct J1939DM_SM25 {
  uint8 EventLatch, pending;
};
struct J1939DM25ID {
  uint16 ID;
  uint8 SPNLow, SPNMid, SPN_FMI, DataLength;
};
void UpdateDM25Block(struct J1939DM25 *EEmemPtr, struct J1939DM25 *valPtr, struct J1939DM_SM25 *EEmemLatchPtr,
                     struct J1939DM_SM25 *latchPtr, uint8 DataSpnNum, uint8 DataTotalSPN, VLBOOLEAN Init,
                     uint8 *DataEE, uint8 *DataRam, uint16 DataCount, uint8 *DataMultiEE, uint8 *DataMultiRam);

/* J1939 memory access (DM14, DM15, DM16, DM18). */
typedef struct {
  VLBOOLEAN UseLongSecurity, RequestedLevelValid, LongSecurityPending, LongSecuritycomplete, LongSecurityBadKey,
      InitiateLongSecurityTransaction;
} Dma_Info;
typedef struct {
  uint8 Source;
  uint32 Handle;
  uint8 State, Command, SubState;
  uint8 Level;
  uint16 Requested_Level;
  int Seed;
  Dma_Info Info;
} Dma_Status;
#define DMA_PROCEED 0
#define DMA_BUSY 1
#define DMA_NO_RESPONSE 0x02
#define DMA_ZERO 0x00
#define DMA_ABORT 0x03
#define DMA_DATA_IN_ERROR 0x04
#define DMA_ONES 0xFF
#define DMA_STATE_IDLE 0
uint8 ProcessDM14(Dma_Status *dma, J1939PgnTxTable_t *dm16_tx, J1939PgnTxTable_t *dm15_tx, J1939PgnRxTable_t *dm16_rx,
                  uint8 *Data, uint8 *pMsgSrc, uint16 *DataLength, uint32 *timeout, VLBOOLEAN enable, int port,
                  uint8 level);
void ProcessDMA(Dma_Status *dma, J1939PgnTxTable_t *dm16_tx, J1939PgnTxTable_t *dm15_tx, J1939PgnRxTable_t *dm16_rx,
                uint32 *timeout, VLBOOLEAN enable, int port, uint16 level, J1939PgnTxTable_t *dm18_tx);
int DM16ProcessMPRead(Dma_Status *dma, J1939PgnTxTable_t *dm16_tx, J1939PgnTxTable_t *dm15_tx, int *packet,
                      uint32 *timeout, int port);
void ProcessDm16Write(Dma_Status *dma, J1939PgnRxTable_t *dm16_rx, J1939Image_t *image, J1939PgnTxTable_t *dm15_tx,
                      VLBOOLEAN enable, int port, uint32 *timeout, uint8 *overflow);

#endif
