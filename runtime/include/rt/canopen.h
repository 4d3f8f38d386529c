/* What the generated code of this family uses from the runtime: PDO sends,
   the truncating and rounding conversions, the simulated device registers,
   the redundancy state the I/O-master guard tests, and the first-pass flags
   of the device processes in a simulation build. */
#ifndef RT_CANOPEN_H
#define RT_CANOPEN_H

void CanOpenSendPdoNow(int port, int pdo, int length);
void enable(void);

#ifndef REAL_TRUNC
#define REAL_TRUNC(r) ((INTEGER)(r))
#endif
#ifndef REAL_ROUND
#define REAL_ROUND(r) ((short)((r) < 0 ? (r) - 0.5 : (r) + 0.5))
#endif

/* VURE_vmeRdReal, VURE_vmeWrReal and VURE_vmeWrUint16 are declared by rt/can.h. */

#ifndef RT_FAULT_STATES
#define RT_FAULT_STATES
enum { NO_FAULT, LIMP, FAULT };
#endif
#ifndef FAIL
#define FAIL FAULT
#endif
extern int RmtChassisTStat[];

extern int firstTimeKVQ, firstTimeZMR, firstTimeWXJ, firstTimeCO_MORVIX;

/* The ignition controller's support: its SDO routine, the identity and SDO
   status codes, and the records the generated code describes it with
   (VURE_vmeRdInt is declared by rt/can.h). */
/* The identity-request codes are the remote nodes' (rt/remote_io.h). */

typedef struct {
  SdoCommunicationStruct* Sdo_;
  int* Timer_;
  int* Sd_Out_Map_t_;
  int* Status_;
  int* Sd_Out_Map_;
  int* Vendor_Id_;
  int* Product_Id_;
  int* Rev_Num_;
  int* Serial_Num_;
  int* Sdo_Stat_;
  int* Rd_Id_Stat_;
  STRNG* Device_Nm_;
  VLBOOLEAN* Rd_Id_Trg_;
  VLBOOLEAN* En_Test_Md_;
} CO_IC4730_Block;
typedef struct {
  int* Coil_Num_;
  REAL* Current_1_;
  int* Time_1_;
  REAL* Current_2_;
  int* Time_2_;
  REAL* Current_3_;
  int* Time_3_;
  int* Sdo_Stat_;
  VLBOOLEAN* Prfile_Sel_;
  VLBOOLEAN* Apply_;
  VLBOOLEAN* Apply_Cmpt_;
  VLBOOLEAN* Apply_Stat_;
} CO_IC4730_Coil_Dn;
typedef struct {
  REAL* Use_Curr_1_;
  int* Use_Time_1_;
  REAL* Use_Curr_2_;
  int* Use_Time_2_;
  REAL* Use_Curr_3_;
  int* Use_Time_3_;
  VLBOOLEAN* Refresh_;
  VLBOOLEAN* Rfrsh_Cmpt_;
  VLBOOLEAN* Rfrsh_Stat_;
} CO_IC4730_Coil_Up;

/* The status record lives in the controller's integer STATUS slot and each
   coil's in a boolean slot: they must not be larger than those. */
typedef struct {
  unsigned int CanPort : 5;
  unsigned int Num_Coil_Cnfg : 6;
  unsigned int Sdo_Map_l : 1;
  unsigned int En_Test_Md_t : 1;
  unsigned int Rd_Id_Trg_t : 1;
  unsigned int Rd_Id_Trg_l : 1;
  unsigned int State : 8;
  unsigned int Current_SDO : 9;
} CO_IC4730_Status;
typedef struct {
  unsigned char Trig_t : 1;
  unsigned char Trig_l : 1;
  unsigned char Trig_c : 1;
  unsigned char State : 5;
} Coil_Status;
typedef char CO_IC4730_Status_fits_INTEGER[(sizeof(CO_IC4730_Status) <= sizeof(INTEGER)) ? 1 : -1];
typedef char Coil_Status_fits_VLBOOLEAN[(sizeof(Coil_Status) <= sizeof(VLBOOLEAN)) ? 1 : -1];

void Process_CO_IC4730Sdo(CO_IC4730_Block block, const CO_IC4730_Coil_Dn* dn, const CO_IC4730_Coil_Up* up);

#endif
