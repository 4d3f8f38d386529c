/* What the application frame, the master-clock scheduler and the I/O
   start-up of the target platform use from the runtime. */
#ifndef RT_PLATFORM_H
#define RT_PLATFORM_H

/* Processes and the scheduler. */
typedef int PROCESSID;
#define NPROC 64
#define _RG_STACK 8192
#define PRSUSPENDED 2
#define prio_SERVICE 10
int GETSTATE(PROCESSID pid);
void SCHEDULE(PROCESSID pid);
struct memlist_head {
  char* mnext;
};
extern struct memlist_head memlist;
struct tasktime {
  unsigned int start, last, max;
};
void StartTaskTimeForRG(int rg);
void EndTaskTimeForRG(int rg);
void UpdateTaskTimes(void);
void UpdateTaskTimesLoadPercentages(void);
int GetLoadPercentageForRG(int rg);
void _Slip_Error(int code);
void _VL_INITIALIZE(void);

/* Start-up. The run-once flags are defined by the code of the slowest
   group; an application without timed blocks still sets them. */
extern VLBOOLEAN AllRgExecuted, AllRgExecutedwMMM;
void init_devs(void);
void init_service(int restart);
void InitEthPorts(void);
void Ethernet5553Init(void);
void InitStack(void);

/* Console and keys of the generic target. */
#define CONSOLE 0
void VURE_devPuts(int dev, const char* text);
void VURE_devPutc(int dev, int c);
void kputc(int dev, int c);
void kputs(int dev, const char* text);
extern short sKey;
#define _NO_KEY 0
#define _R1_KEY 1
#define _R5_KEY 2
#define _R10_KEY 3
#define _R20_KEY 4
#define _R40_KEY 5
#define _R80_KEY 6
#define _R160_KEY 7
#define START_MFT_CNT 0x40
void VURE_fpgaWrUint16(int reg, int value);

/* EE memory and I/O locking. */
void VLOS_WaitSemaphore(VLOS_SEMAPHORE s, int timeout);
#define VLOS_NOTIMELIMIT (-1)
void ee_init_error(void);
void set_service_pwds(void);
void set_act_corr(int n);
extern const int const_num_of_act_corrs;
int IsIOLockSet(void);

/* I/O boards. */
struct enpbrd {
  int address;
};
struct sio_brd {
  int address;
};

#endif
