/* What the generated code of this family uses from the runtime: the CAN
   library's controllers, FIFOs, CANopen object dictionary, J1939 and custom
   images. */
#ifndef RT_CAN_H
#define RT_CAN_H

typedef signed char int8;
typedef short int16;

/* Controllers and ports. */
enum { FLEXCAN_A, FLEXCAN_B, FLEXCAN_C, FLEXCAN_D, FLEXCAN_E, FLEXCAN_F, FLEXCAN_G, FLEXCAN_H, FLEXCAN_I,
       FLEXCAN_J, FLEXCAN_K, FLEXCAN_L, FLEXCAN_M, FLEXCAN_N, FLEXCAN_O, FLEXCAN_P, FLEXCAN_Q, FLEXCAN_R,
       FLEXCAN_S, FLEXCAN_T, FLEXCAN_U, FLEXCAN_V, FLEXCAN_W, FLEXCAN_X, FLEXCAN_Y, FLEXCAN_Z };
/* Each CANPORT letter is its controller's enum value, with FLEXCAN_A being 0 and FLEXCAN_Z 25, so
   CANPORT_C is 2. */
#define CANPORT_A FLEXCAN_A
#define CANPORT_B FLEXCAN_B
#define CANPORT_C FLEXCAN_C
#define CANPORT_D FLEXCAN_D
#define CANPORT_E FLEXCAN_E
#define CANPORT_F FLEXCAN_F
#define CANPORT_G FLEXCAN_G
#define CANPORT_H FLEXCAN_H
#define CANPORT_I FLEXCAN_I
#define CANPORT_J FLEXCAN_J
#define CANPORT_K FLEXCAN_K
#define CANPORT_L FLEXCAN_L
#define CANPORT_M FLEXCAN_M
#define CANPORT_N FLEXCAN_N
#define CANPORT_O FLEXCAN_O
#define CANPORT_P FLEXCAN_P
#define CANPORT_Q FLEXCAN_Q
#define CANPORT_R FLEXCAN_R
#define CANPORT_S FLEXCAN_S
#define CANPORT_T FLEXCAN_T
#define CANPORT_U FLEXCAN_U
#define CANPORT_V FLEXCAN_V
#define CANPORT_W FLEXCAN_W
#define CANPORT_X FLEXCAN_X
#define CANPORT_Y FLEXCAN_Y
#define CANPORT_Z FLEXCAN_Z

typedef struct {
  int ControllerId;
  int BaudRate;
} FlexCANControllerSt;
/* Takes a count of controllers and the array of their settings. */
void FlexCANInit(int controllers, FlexCANControllerSt* memory);

/* Each port image below carries one of these for receive and one for transmit. The FIFO has
   FifoSize elements of ElementSize bytes. */
typedef struct {
  uint8* pFifo;
  uint8** ppFifo;
  int FifoSize;
  int ElementSize;
  int Head;
  int Tail;
  int Open;
} FifoParams_t;

/* CANopen. */
enum { CO_NULL, CO_DEFSTRUCT, CO_VAR, CO_RECORD };
/* Numbered as the CANopen data type codes for UNSIGNED8, UNSIGNED16 and UNSIGNED32. */
enum { CO_UNSIGNED8 = 5, CO_UNSIGNED16 = 6, CO_UNSIGNED32 = 7 };
enum { CO_ATTR_READONLY = 1, CO_ATTR_READWRITE = 3 };
enum { PDO_COMMUNICATION_PARAMETER = 0x20, PDO_MAPPING_PARAMETER = 0x21, SDO_COMMUNICATION_PARAMETER = 0x22,
       IDENTITY = 0x23 };
enum { RPDO_RECEIVED = 1 };

typedef uint8 ErrorRegisterType;
/* DataByte holds at most the eight data bytes of a classic CAN frame. */
typedef struct {
  uint32 CobId;
  uint32 Id;
  uint8 DataLength;
  uint8 DataByte[8];
  uint8 Priority;
  uint32 TimeStamp;
} CanOpenMessageSt;
typedef struct {
  uint32 CobId;
  /* Maps a COB-ID to an index. The image's PdoCobIdRefTable is an array of these with
     NumElementsInIdRefTable entries. */
  int Index;
  int CobIdType;
} PdoCobIdTableType;
typedef struct {
  uint8 RxPdoBuffer[8];
  int PdoReceived;
} RxPdoBufferType;
/* Pairs a sub-index with a pointer to receive buffers, each an eight-byte PDO with a received
   flag. */
typedef struct {
  int SubIndex;
  RxPdoBufferType* RxPdoBuffers;
} RxPdoBufferArrayType;
typedef uint32 RxPdoTimerType;
typedef uint32 TxPdoTimerType;
typedef uint32 ConsumerHeartbeatTimerType;
typedef struct {
  int SubIndex;
  RxPdoTimerType* RxPdoTimer;
} RxPdoTimerArrayType;
typedef struct {
  int SubIndex;
  TxPdoTimerType* TxPdoTimer;
} TxPdoTimerArrayType;
typedef struct {
  int SubIndex;
  ConsumerHeartbeatTimerType* ConsumerHeartbeatTimer;
} ConsumerHeartbeatTimerArrayType;
/* Gathers the three timer arrays, each a sub-index plus a pointer to 32-bit timer values. */
typedef struct {
  RxPdoTimerArrayType* RxPdoTimerArray;
  TxPdoTimerArrayType* TxPdoTimerArray;
  ConsumerHeartbeatTimerArrayType* ConsumerHeartbeatTimerArray;
} TimersStructType;
typedef struct {
  int Type;
  int Kind;
} CoSubIndexFF;
typedef struct {
  int ReceiveFlag;
  uint8 ReceiveData[8];
} ClientSdoResponseStruct;
typedef struct {
  uint8 SubIndex;
  uint32 cCobId;
  uint32 sCobId;
  uint32 NodeID;
  CoSubIndexFF SubIndexFF;
  ClientSdoResponseStruct* Response;
} SdoCommunicationStruct;
typedef struct {
  uint8 SubIndex;
  uint32 VendorId;
  uint32 ProductCode;
  uint32 RevisionNumber;
  uint32 SerialNumber;
  struct {
    int Type;
    int Kind;
    int Reserved;
  } SubIndexFF;
} IdentityRecordStruct;
typedef struct {
  int ReceiveFlag;
  int InitFlag;
  uint32 NodeId;
  uint32 CobId;
} NmtErrorControlStruct;
/* InhibitTime and EventTimer are 16 bits wide, as in a CANopen PDO communication record, and
   ChangeCobId sits beside CobId. */
typedef struct {
  uint8 SubIndex;
  uint32 CobId;
  int ChangeCobId;
  uint8 TransmissionType;
  uint16 InhibitTime;
  uint8 Reserved;
  uint16 EventTimer;
  CoSubIndexFF SubIndexFF;
} PdoCommunicationStruct;
typedef struct {
  uint32 Index;
  uint8 SubIndex;
  int Type;
} MappedVariableType;
typedef struct {
  uint8 SubIndex;
  MappedVariableType* Map;
  struct {
    int Type;
  } SubIndexFF;
} PdoMappingStruct;
/* Index is 16 bits wide, like a CANopen dictionary index. Object is untyped, so nothing here but
   DataType and ObjectCode tells what it points to. */
typedef struct {
  uint16 Index;
  uint8 ObjectCode;
  uint8 DataType;
  uint8 Attribute;
  void* Object;
} GeneralODEntryStruct;
typedef struct {
  uint16 Index;
  void* Object;
} NmtErrODEntryStruct;
typedef struct {
  int EventType;
  int EventInfo;
} CallbackEventType;
extern int PdoComDefStruct, SdoDefStruct, IdentityDefStruct;

enum { INITIALIZING = 0 };
enum { OTHER_TYPE, RX_PDO_TYPE, TX_PDO_TYPE };
enum { CAN_MSG_FLAG_RX, CAN_MSG_FLAG_TX };
typedef uint8 (*AppAltHandlerRx_t)(uint8* can_msg);
/* One image per CANopen port, handed to CanOpenInit as an array with its count. Each table pointer
   is paired with its element count, such as ObjectDictionary with NumElementsInOd. */
typedef struct {
  int ControllerId;
  int NodeId;
  FlexCANControllerSt* CANController;
  TimersStructType* Timers;
  RxPdoBufferArrayType* RxPdoBufferArray;
  GeneralODEntryStruct* ObjectDictionary;
  int NumElementsInOd;
  NmtErrODEntryStruct* NmtErrorDictionary;
  int NumElementsInNmtErrOd;
  PdoCobIdTableType* PdoCobIdRefTable;
  int NumElementsInIdRefTable;
  void (*CallBackFunction)(CallbackEventType*);
  int RemotePort;
  int PortType;
  int LocalPc104PortNum;
  FifoParams_t FifoParamsRx;
  FifoParams_t FifoParamsTx;
  AppAltHandlerRx_t AppAltHandlerRx;
  int BaudRate;
  uint32 Resolution;
  int NmtState;
  int Errors;
  int BusOff;
  int RxStatusFlags;
  int TxStatusFlags;
  int RxOverFlowCounter;
  int TxOverFlowCounter;
  int NumBytes;
  int NumIrq;
  int NumIrqe;
  int RxCounter;
} CanOpenImage_t;
void CanOpenChangeCobId(int port, uint16 node, uint16 pdo, int flag, uint32 cob_id);
void CanOpenClose(int port);
int CanOpenOpen(int port);
int LocalPc104CanOpen(int port, int channel);
void CanOpenGoOperational(int port);
void CanOpenNodeGoOperational(int port, int node);
void CanOpenProcessTimers(int port);
void CanOpenSendNmtNow(int port, int cob_id, CanOpenMessageSt* buffer, int flag);
void CanOpenLatchRxMsgCount(int port);
void CanOpenInit(CanOpenImage_t* images, int count);

/* J1939. */
enum { PGN_ACK_NON, PGN_ACK_POSITIVE, PGN_ACK_NEGATIVE, PGN_ACK_CANNOT_RESPOND };
/* 255 is the J1939 global destination address, which every node receives. */
#define J1939_GLOBAL_ADDRESS 255
#define J1939_ACK_PENDING_STATUS 4
#define J1939_TP_IDLE 0
/* DataLength is 16 bits while Data holds eight bytes, so a length above eight cannot come from
   Data alone. */
typedef struct {
  uint32 Pgn;
  uint32 MessageInterval;
  uint16 DataLength;
  uint32 MessageIntervalDec;
  uint8 MessagePriority;
  uint8 MessageEnable;
  uint8 DestinationAddress;
  uint8 Acknowledgement;
  uint8 Data[8];
  uint8 TxMultiPacketRequestPending;
} J1939PgnTxTable_t;
typedef struct {
  uint32 Pgn;
  uint16 DataLength;
  uint8 SourceAddressFilter;
  uint8 NewData;
  uint8 SourceAddress;
  uint8 Data[8];
  uint8 Acknowledgement;
  uint8 Pkt_Lim;
} J1939PgnRxTable_t;
typedef struct {
  void* Handler;
  uint8* Buffer;
  void* Stuffer;
} J1939PgnTxFlashHandlers_t;
typedef struct {
  void* Handler;
  uint8* Buffer;
} J1939PgnRxFlashHandlers_t;
typedef struct {
  uint32 Pgn;
  uint8 DataByte[8];
} J1939Message_t;
/* The calls of a broadcast transfer's packet fill function besides the
   packet numbers 1, 2, ... */
enum { J1939_BAM_START = 0x100, J1939_BAM_FINISHED, J1939_BAM_PENDING };
/* A transport receive buffer and its states. */
enum { J1939TP_STATE_UNUSED, J1939TP_STATE_RECEIVING, J1939TP_STATE_COMPLETE };
/* A receive buffer with its state and the PGN it belongs to. The image keeps separate arrays of
   these for broadcast (BAM) and RTS transfers. */
typedef struct {
  uint8* buf;
  int state;
  uint32 pgn;
} j1939tp_rx_t;
/* One image per J1939 port, given to J1939ImageInit with a count. PgnTxTableSize, PgnRxTableSize
   and PgnGenRxTableSize give the lengths of the three PGN tables. */
typedef struct {
  int ControllerId;
  FlexCANControllerSt* CANController;
  int PgnTxTableSize;
  int PgnRxTableSize;
  int PgnGenRxTableSize;
  J1939PgnTxTable_t* PgnTxTable;
  J1939PgnTxFlashHandlers_t* PgnTxFlashHandlerTable;
  J1939PgnRxFlashHandlers_t* PgnRxFlashHandlerTable;
  J1939PgnRxTable_t* PgnRxTable;
  J1939PgnRxTable_t* PgnGenRxTable;
  /* A signed char, so the status can hold negative values. */
  int AddressPendingTimer;
  signed char AddressClaimedStatus;
  FifoParams_t FifoParamsRx;
  FifoParams_t FifoParamsTx;
  int Errors;
  int BusOff;
  int TpState;
  int TpTimer;
  uint32 TpPgn;
  int TpCurrentPacket;
  int TpNumPackets;
  int BaudRate;
  int SourceAddress;
  /* Two 32-bit words, which hold the 64 bits of a J1939 NAME. */
  uint32 Name[2];
  int RxBamBuffNmb;
  int RxRtsBuffNmb;
  int TpTxBuffSize;
  uint8* TpTxBuffBAM;
  uint8* TpTxBuffRTS;
  uint8 TpDM1;
  int TxMultiPacketStatusRTS;
  int TxMultiPacketStatusBAM;
  int TpRxBuffSize;
  j1939tp_rx_t* TpRxBuffBAM;
  j1939tp_rx_t* TpRxBuffRTS;
  uint8 (*AppAltHandlerRx)(uint8* can_msg);
  int RxOverFlowCounter;
  int TxOverFlowCounter;
  int RxStatusFlags;
  int TxStatusFlags;
  int NumBytes;
  int NumIrq;
  int NumIrqe;
  int RxCounter;
} J1939Image_t;
void J1939Close(int port);
void J1939Open(int port);
void J1939ImageInit(J1939Image_t* images, int count);

/* Custom CAN. */
typedef struct {
  uint32 Id;
  int RateGroup;
  int MessageInterval;
  int DataLength;
  int MessageEnable;
  int IntervalDec;
  uint8 Data[8];
} CustomIdTxTable_t;
typedef struct {
  uint32 Id;
  int DataLength;
  int NewData;
  uint8 Data[8];
} CustomIdRxTable_t;
/* CustomMessage_t and J1939Message_t share one layout: an identifier followed by eight data bytes. */
typedef struct {
  uint32 Id;
  uint8 DataByte[8];
} CustomMessage_t;
typedef struct {
  int ControllerId;
  FlexCANControllerSt* CANController;
  int IdTxTableSize;
  int IdRxTableSize;
  CustomIdTxTable_t* IdTxTable;
  CustomIdRxTable_t* IdRxTable;
  FifoParams_t FifoParamsRx;
  FifoParams_t FifoParamsTx;
  int Errors;
  int BusOff;
  int BaudRate;
  /* IdType sits on the image, so it is one setting per port. */
  int IdType;
  uint8 (*AppAltHandlerRx)(uint8* can_msg);
  int RxOverFlowCounter;
  int TxOverFlowCounter;
  int RxStatusFlags;
  int TxStatusFlags;
  int NumBytes;
  int NumIrq;
  int NumIrqe;
  int RxCounter;
} CustomImage_t;
void CustomOpen(int port);
void CustomClose(int port);
/* As with the other two protocols, Init takes an image array and a count, while Open and Close
   take one port. */
void CustomInit(CustomImage_t* images, int count);

/* Message sends. */
void CanOpenSendPdoNow(int port, int pdo, int length);
/* Each send names a port. The J1939 and custom sends take a message buffer and a length, while
   CustomTxIdNow takes only an id. */
void CustomTxIdNow(int port, uint32 id);
void J1939SendMsgNow(int port, uint32 id, J1939Message_t* buffer, int length);
void CustomSendMsgNow(int port, uint32 id, CustomMessage_t* buffer, int length);

/* The fieldbus master of the simulation build. */
struct IORec {
  /* MoveData takes a byte pointer, and StartIdx and NumPoints give the range the record covers. */
  int Type;
  int UnitIdx;
  int FuncCode;
  int StartIdx;
  int NumPoints;
  void (*MoveData)(unsigned char* pData);
};
/* Settings and status are reached through pointers. pRecBase points at an IORec array whose length
   is given by NumRec. */
struct FieldBusMstr {
  int* pBlockEnable;
  REAL* pScanRate;
  REAL* pTimeOut;
  REAL* pConnectTO;
  int* pErrorCntRst;
  int* pProtoId;
  INTEGER* pIpAddr1;
  INTEGER* pIpAddr2;
  INTEGER* pIpAddr3;
  INTEGER* pIpAddr4;
  int* pLinkError;
  REAL* pScanTime;
  REAL* pIdleTime;
  INTEGER* pErrorNum;
  int* pExceptError;
  INTEGER* pMsgSendCnt;
  INTEGER* pMsgRecvCnt;
  INTEGER* pTimeoutCnt;
  INTEGER* BlockState;
  unsigned long NextScan;
  struct IORec* pRecBase;
  void (*pLoadDefaults)(void);
  int (*pCheckLnkErr)(void);
  int NumRec;
};
void FieldBusScanMstr(struct FieldBusMstr* master, int port, int* work);
enum { RED_MR_B_UPDATE = 1, RED_MR_R_UPDATE = 2 };
int SendSysMessage(int code, int index, int value, int unused);
unsigned short ntohs(unsigned short v);
unsigned long GetTickCount(void);

/* Board status and the simulated registers. */
#ifndef RT_FAULT_STATES
#define RT_FAULT_STATES
/* Skipped when RT_FAULT_STATES is already defined, so NO_FAULT (0), LIMP (1) and FAULT (2) are
   declared only once even if another header uses the same guard. */
enum { NO_FAULT, LIMP, FAULT };
#endif
extern int Can_Led_Status, Can_Led_Status2, Can_Led_Status3;
extern int BackupCpuStatus;
#ifndef RT_VME_MASTER
#define RT_VME_MASTER
/* Guarded the same way, so the declaration appears only once. */
extern VLBOOLEAN VmeMasterController;
#endif
extern char ee_serial_num[];
#ifndef SIMULATION /* rt/simulation.h declares them for the simulation library */
/* Declared here only without SIMULATION. The address is an unsigned long, the same width as
   ADDRESS. */
unsigned short VURE_vmeRdUint16(unsigned long address);
void VURE_vmeWrUint16(unsigned long address, unsigned short value);
REAL VURE_vmeRdReal(unsigned long address);
void VURE_vmeWrReal(unsigned long address, REAL value);
int VURE_vmeRdInt(unsigned long address);
#endif

#endif
