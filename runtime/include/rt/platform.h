/* What the application frame, the master-clock scheduler and the I/O
   start-up of the target platform use from the runtime. */
#ifndef RT_PLATFORM_H
#define RT_PLATFORM_H

/* Processes and the scheduler. */
typedef int PROCESSID;
#define NPROC 64
#define _RG_STACK 8192
/* A process-state code of the same int kind that GETSTATE returns for a PROCESSID; SCHEDULE takes
   the same kind of id. */
#define PRSUSPENDED 2
#define prio_SERVICE 10
int GETSTATE(PROCESSID pid);
void SCHEDULE(PROCESSID pid);
/* The head holds only a char pointer, mnext, so code that follows it must cast to the type of what
   it points at. */
struct memlist_head {
  char* mnext;
};
extern struct memlist_head memlist;
/* Three unsigned readings per task: start, last and max. Unsigned arithmetic on them wraps modulo
   the type's range rather than overflowing. */
struct tasktime {
  unsigned int start, last, max;
};
void StartTaskTimeForRG(int rg);
/* This is also declared in rt/frame.h with the parameter named j. C accepts the repeated prototype
   because both give the same types. */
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
/* These are two pairs of output routines of the same shape, each taking a device number first;
   CONSOLE is device 0. */
void VURE_devPuts(int dev, const char* text);
void VURE_devPutc(int dev, int c);
void kputc(int dev, int c);
void kputs(int dev, const char* text);
extern short sKey;
/* _NO_KEY is 0, and the rate keys run from 1 for R1 to 7 for R160. That is the reverse of the
   _prio_R enum of rt/frame.h, where _prio_R160 is 3 and _prio_R1 is 9. All eight codes fit the
   short sKey. */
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
/* It is negative, so it cannot be mistaken for any non-negative timeout passed to
   VLOS_WaitSemaphore. */
#define VLOS_NOTIMELIMIT (-1)
void ee_init_error(void);
void set_service_pwds(void);
void set_act_corr(int n);
extern const int const_num_of_act_corrs;
int IsIOLockSet(void);

/* The free-running thread and its pieces. */
#define REGIONSIZE 4096
#ifndef NULL
/* This is defined only when no header included earlier has done so, which keeps a library's own
   NULL. */
#define NULL ((void*)0)
#endif
typedef unsigned char uint8_t;
typedef unsigned char uint8_T;
typedef unsigned int uint32_T;
typedef unsigned char NativeByteVar_U;
typedef int NativeError_S;
void CheckSIOControlPrams(int board);
unsigned int GetClockTime_diff_uS(uint32* last);
void FPGARetentionHistogram_Periodic1Sec(void);
void FPGARetentionAlgorithm_Periodic1Sec(void);
void ElectronicsTempHistoryHistogram_Periodic1Sec(void);
void ElectronicsTempHistoryAlgorithm_Periodic1Sec(void);
void TemperatureHistogram_ElectronicsTempHistory_Get(void* a, int b, uint32_T* bins, int n);
void ActelFPGAFlashRetention_FPGAFlashRetention_Get(void* a, int b, uint32_T* bins, int n, void* c, int d, void* e);
int MemRetention_Reset_State(void);
void MemRetention_Reset_Request(void);
void BootFlagsRequestStorage(NativeByteVar_U flags);
/* WAIT and EE_SECONDARY are both 1 but belong to different arguments of EE_Read and EE_Write. WAIT
   is the wait flag and EE_SECONDARY the device, next to EE_PRIMARY, which is 0 in rt/frame.h. */
#define WAIT 1
#define EE_SECONDARY 1
/* The read takes a 32-bit address and the write a uint16 one, so an address passed to EE_Write is
   converted to 16 bits. */
int EE_Read(int device, int wait, uint32 address, uint8* data, int bytes);
int EE_Write(int device, int wait, uint16 address, uint8* data, int bytes);
void init_rtc(void);
void set_years(INTEGER* y);
void set_months(INTEGER* m, INTEGER* d, INTEGER* y);
void set_days(INTEGER* d, INTEGER* m, INTEGER* y);
void set_dow(INTEGER* d);
void set_hours(INTEGER* h);
void set_minutes(INTEGER* m);
void set_seconds(INTEGER* s);
/* Two bytes of family and fourteen of data give sixteen bytes in all, the layout VURE_devRecvfrom
   takes through its from argument, with the size passed by address. */
struct sockaddr {
  unsigned short sa_family;
  unsigned char sa_data[14];
};
#define TCTIMEOUT 20
/* These are the negative codes -3 and -1, so they stay apart from any non-negative length an int
   result can carry. */
#define READTIMEOUT (-3)
#define SYSERR (-1)
int VURE_devRecvfrom(int port, char* buf, int len, int flags, struct sockaddr* from, int* size);
typedef struct {
  int level;
} S_Const_SecurityInstance_T;
enum { READ_ONLY, READ_WRITE };
enum { SecurityServiceUser = 2, SecurityWriteControlInfo = 3 };
/* It has the same two ints in the same order as QUSerialPortType below. */
struct QU_TCP_SOCKET_TYPE {
  int changeToken, securityLevel;
};
typedef struct {
  int changeToken, securityLevel;
} QUSerialPortType;
/* It takes thirteen int arguments: three groups of four followed by the dhcp flag. */
void EthernetInit(int ip1, int ip2, int ip3, int ip4, int m1, int m2, int m3, int m4, int g1, int g2, int g3, int g4,
                  int dhcp);

/* I/O boards. */
struct enpbrd {
  int address;
};
struct sio_brd {
  int address;
};

#endif
