/* What the generated code of this family uses from the runtime: the node
   structure of a remote I/O node and its status record, the channel rows,
   the node SDO states, the identity-request bits, the slip constants, the
   model sizes, the node SDO processing, and the redundancy services. */
#ifndef RT_REMOTE_IO_H
#define RT_REMOTE_IO_H

typedef uint32 Uint32;

/* The status word of a node: it lives in the node block's INTEGER STATUS
   field, which the node record's Status_ points to. */
typedef struct {
  unsigned int CanPort : 5;
  unsigned int State : 6;
  unsigned int Num_Chan_Cnfg_Sdo : 4;
  unsigned int Sdo_Config_Complete : 1;
  unsigned int Sdo_In_Process : 1;
  unsigned int Ntw_Init : 1;
  unsigned int Comm_Error : 1;
  unsigned int Redun_Port : 1;
  unsigned int Sdo_Config_Trg_l : 1;
} CO_J_PLUS_Status;
/* The record must fit the INTEGER slot it lives in. */
typedef char CO_J_PLUS_Status_fits_INTEGER[(sizeof(CO_J_PLUS_Status) <= sizeof(INTEGER)) ? 1 : -1];

typedef struct {
  int* Value_;
  int* Sdo_Stat_;
  VLBOOLEAN* Fault_;
} CO_J_PLUS_Chan;

typedef struct {
  SdoCommunicationStruct* SdoStruct_;
  NmtErrorControlStruct* NmtErrCntrlSt_;
  int* Node_Msg_Info_;
  int* Node_Tx_Msg_Info_;
  int* Timer_;
  int* Status_;
  int* Vendor_Id_;
  int* Product_Id_;
  int* Rev_Num_;
  int* Serial_Num_;
  int* Serial_Num_Tmp_;
  int* Node_Functionality_;
  int* Sdo_Stat_;
  int* Read_ID_Stat_;
  int* Msg_Sdo_Stat_;
  int* Node_Id_;
  uint32* Chan_Config_Data_;
  uint32* Chan_Vars_;
  uint32* Sync_Rate_;
  STRNG* Sw_Rev_;
  STRNG* Device_Nm_;
  VLBOOLEAN* Cfg_Fault_;
  VLBOOLEAN* Id_Fault_;
  uint32 Node_Type_;
  uint32 Num_Channels_;
  uint8* Chan_Count_;
  uint8* Chan_Cnfg_Sdo_Count_;
  uint8* This_Port_;
  uint8* Node_Diag_;
  uint8* Current_SDO_;
  uint8* Node_Temp_;
} CO_J_PLUS_Block;

/* The node SDO states, in the order of the start-up: identification first,
   then the channel configuration from CO_J_PLUS_NODE_FUNC on. */
enum {
  CO_J_PLUS_IDLE = 0,
  CO_J_PLUS_RESET_NODE,
  CO_J_PLUS_RESET_COMPLETE,
  CO_J_PLUS_SERIAL_NUM,
  CO_J_PLUS_SERIAL_NUM_COMPLETE,
  CO_J_PLUS_NUM_PORTS,
  CO_J_PLUS_NUM_PORTS_COMPLETE,
  CO_J_PLUS_PORT_NUM,
  CO_J_PLUS_PORT_NUM_COMPLETE,
  CO_J_PLUS_NODE_FUNC,
  CO_J_PLUS_CHECK_FAULT_COMPLETE,
  CO_J_PLUS_NODE_DIAG,
  CO_J_PLUS_NODE_DIAG_COMPLETE,
  CO_J_PLUS_NODE_TEMP,
  CO_J_PLUS_NODE_TEMP_COMPLETE,
  CO_J_PLUS_NODE_CJ,
  CO_J_PLUS_NODE_CJ_COMPLETE,
  CO_J_PLUS_RESET_ALM
};

/* Identity-request status: two bits per item. */
#define IDREQSDOINITIAL_BIT 0x0
#define IDREQSDOOK_BIT 0x1
#define IDREQSDOABORT_BIT 0x2
#define DEVICE_IDREQSDO_SHFT 0
#define SERIAL_IDREQSDO_SHFT 2
#define REV_IDREQSDO_SHFT 4
#define PRODUCT_IDREQSD_SHFT 6
#define VENDOR_IDREQSDO_SHFT 8
#define NODE_FUNC_SHFT 10
#define NODE_SW_VER_SHFT 12
#define NUM_PORTS_SHFT 14
#define NUM_PORTS_MSK 0x3

#define PDO_SLIP_INCREMENT 10
#define SDO_SLIP_INCREMENT 10
#define MSG_SLIP_THRESH 50

#define MAX_REAL_VALUE 3.402823466e+38F
#ifndef min
#define min(a, b) ((a) < (b) ? (a) : (b))
#endif
#ifndef max
#define max(a, b) ((a) > (b) ? (a) : (b))
#endif

/* Channels of each node model and configuration values per channel. */
#define JV_RTD_8C_NUM_CHAN 8
#define JV_TC_8C_NUM_CHAN 8
#define JV_AIO_10C_NUM_CHAN 10
#define JV_BI_16C_NUM_CHAN 16
#define JV_BO_16C_NUM_CHAN 16
#define CO_J_RTD_CHAN_CONFIG_NUM_SDO 2
#define CO_J_TC_CHAN_CONFIG_NUM_SDO 3
#define CO_J_AIO_CHAN_CONFIG_NUM_SDO 1
#define CO_J_BI_CHAN_CONFIG_NUM_SDO 1
#define CO_J_BO_CHAN_CONFIG_NUM_SDO 3

/* One step of a node's SDO state machine; in_use: the network's count of
   transfers under way, or NULL. */
void Process_CO_J_PLUS_Sdo(CO_J_PLUS_Block node, int* in_use);
void CanOpenNodeGoPreOperational(int port, int node);

/* The chassis states of a redundant system; the string updates of a
   redundant pair. */
extern int RmtChassis[];
enum { RED_MR_C1_UPDATE = 16, RED_MR_C2_UPDATE, RED_MR_C3_UPDATE, RED_MR_C4_UPDATE, RED_MR_C5_UPDATE };

#endif
