/* What the generated code of this family uses from the runtime: PDO sends,
   the truncating and rounding conversions, the simulated device registers,
   the redundancy state the I/O-master guard tests, and the first-pass flags
   of the device processes in a simulation build. */
#ifndef RT_CANOPEN_H
#define RT_CANOPEN_H

void CanOpenSendPdoNow(int port, int pdo, int length);
/* The ignition controller's SDO latches, given its record and coil tables. */
void Process_CO_IC4730Sdo();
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

#endif
