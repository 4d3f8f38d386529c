/* What the coder's own frame, declarations and start-up glue use. */
#ifndef RT_FRAME_H
#define RT_FRAME_H

#define __declspec(x)
typedef int BOOL;
typedef int PSW;
typedef unsigned char uint8;
typedef unsigned char Uint8;
typedef unsigned short uint16;
typedef unsigned short Uint16;
#ifdef SIMULATION
/* As the simulation library's interface header declares it. */
typedef unsigned long uint32;
#else
typedef unsigned int uint32;
#endif
typedef int PROCESS;
typedef void* VLOS_PROCESS;
typedef int VLOS_PROCESSID;

#define OK 0
#define STATUS_OK 0
#define UNUSED_RATE 100
#define MAXRMT 8
#define MAX_NV_ID_LEN 27
#define EE_PRIMARY 0
#define RA_SET_REDUNDANTCONTROLNAME 1
#define prio_COMMUNICATIONS 5

enum { _prio_RNone, _prio_RVLSPL, _prio_RLL, _prio_R160, _prio_R80, _prio_R40, _prio_R20, _prio_R10, _prio_R5,
       _prio_R1 };

struct _meminititem {
  int itemtype;
  char* uvinitaddr;
  char* initaddr;
  char* ramaddr;
};
/* One row of the TCP port map: the storage class of the port number (1 mr_i,
   2 dn_i, 3 up_i, 4 mw_i), its index and the index of the unit address. */
struct TCPaccept {
  int kind;
  int port;
  int unit;
};
struct init_modules {
  int a, b, c, d;
};
struct act_corr;
/* The first two members are typed by target: the ZEPH table's end row
   starts with an actuator correction and an INTEGER, the other targets'
   rows with a flag and a name; the stand-in takes either. */
struct act_corr_pcmcia {
  void* used;
  void* name;
  int *a, *b, *c, *d;
  REAL *e, *f, *g, *h;
  char* i;
  char* j;
  struct act_corr* k;
  int l;
  struct act_corr* m;
};
typedef struct {
  int kind;
  void* data;
} QUStructData;
struct mbuffer {
  char data[256];
};
struct timer_rec {
  struct time_event t;
};
struct counter_rec {
  INTEGER c;
};
/* The service tables of HMI points and passwords (see rt/service.h). */
struct ArrayHMI {
  short RdSec;
  short WrSec;
  REAL* DataVal;
  INTEGER NumXPts;
  VLBOOLEAN zTable;
#ifndef SIMULATION
  /* The controller's table also keeps the limits of each row; the
     simulation library's rows end at zTable, and the limits its table's
     rows still give are left out. */
  REAL MinVal, MaxVal;
#endif
};
/* A row gives the address of the value: in 32 bits it takes the place of
   the simulation library's INTEGER mr_value. */
struct HmiData {
  short RdSec;
  short WrSec;
  void* mr_value;
};
struct SecurityInfo {
  INTEGER SecurityNum;
  INTEGER SecurityPwd;
};

extern int num_chassis;
extern int conf_enable, ServPort0Sel, debug_tunable_enable;
extern int FieldBusUsed, HasEgdBlock;
extern int firstTimeInit, firstTimeTTY;
extern char ee_ControlID[];

void suspend(int prio);
int InitTaskTimes(int n, int* affinity);
extern int _CPUAffinity[];
void VLOS_SuspendProcess(VLOS_PROCESSID pid);
VLOS_PROCESSID VLOS_GetCurrentProcessid(void);
VLOS_PROCESSID VLOS_CreateProcess(VLOS_PROCESS fn, int stack, int prio, const char* name, int arg);
int VLOS_ResumeProcess(VLOS_PROCESSID pid);
void VLOS_KillProcess(VLOS_PROCESSID pid);
void VLOS_SleepMillisec(int ms);
void _RGStartsFreerunThread(void);
void zero_mem(char* strt, int size);
void init_REAL_mem(REAL* p, int n, REAL v);
void ReadEEProm(char* dst, uint32 addr, int n, int which);
void WriteEEProm(char* src, uint32 addr, int n, int which);
void WriteNVString(char* dst, const char* src, int n);
void SendAppEvent(int event, const char* text);
void Xcp_Event(int ev, int arg);
void j1939_update(void);
extern int J1939CFG_TICK_PERIOD;
extern int Customisused[], COisused[];
void Custom(int port, int ms);
void CanOpen(int port, int ms);
enum { CANPORT_A, CANPORT_B, CANPORT_C, CANPORT_D, CANPORT_E, CANPORT_F, CANPORT_G, CANPORT_H, CANPORT_I,
       CANPORT_J, CANPORT_K, CANPORT_L, CANPORT_M, CANPORT_N, CANPORT_O, CANPORT_P, CANPORT_Q, CANPORT_R,
       CANPORT_S, CANPORT_T, CANPORT_U, CANPORT_V, CANPORT_W, CANPORT_X, CANPORT_Y, CANPORT_Z };
void _load_conf_values(void);
void EndTaskTimeForRG(int j);
extern VLBOOLEAN DisableUpdateChecksum;
void iolock_broadcast(Uint8 on);

#include <string.h>

#endif
