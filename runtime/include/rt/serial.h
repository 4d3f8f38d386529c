/* What the generated code of this family uses from the runtime: the device
   switch table, the port parameter structures and drivers, the device
   control codes and the Ethernet port tables. */
#ifndef RT_SERIAL_H
#define RT_SERIAL_H

typedef int (*dev_routine)();

/* One entry of the device switch table. */
struct devsw {
  int dvnum;
  int dvtype;
  int dvcpu;
  dev_routine dvinit, dvopen, dvclose, dvread, dvwrite, dvgetc, dvputc, dvrecvfrom, dvsendto, dvcntl;
  char* dvaddress;
  char* dvram;
  int* dvstatus;
  VLBOOLEAN* dvfault;
  int dvboard;
  int dvchannel;
};
extern const struct devsw devtab[];
extern const INTEGER ndevs;

struct tty {
  int baud, bits, stop, parity, mode, flow, echo, endline, igncr, driver;
};
struct QsmSciSt {
  int baud, bits, stop, parity, mode, flow, echo, endline, igncr, driver;
};
#define DUART_BASE 0xFFF00000

int ionull();
int ioerr();
int ttyinit(), ttyopen(), ttyclose(), ttyread(), ttywrite(), ttygetc(), ttyputc(), ttycntl();
int QsmSciInit(), QsmSciOpen(), QsmSciClose(), QsmSciRead(), QsmSciWrite(), QsmSciGetc(), QsmSciPutc(),
    QsmSciCntl();
int udpInit(), udpOpen(), udpClose(), udpRead(), udpWrite(), udpGetc(), udpPutc(), udpRecvfrom(), udpSendto(),
    udpCntl();
int tcpInit(), tcpOpen(), tcpClose(), tcpRead(), tcpWrite(), tcpGetc(), tcpPutc(), tcpRecv(), tcpSend(),
    tcpCntl();

/* Device control codes. */
enum {
  TCBAUD = 1,
  TCBITS,
  TCSTOP,
  TCPARITY,
  TCMODE,
  TCFLOW,
  TCECHO,
  TCENDLINE,
  TCIGNCR,
  TCDRIVER,
  TCPROTOCOL,
  TCFLUSH
};
int VURE_devControl(int port, int code, int value, int arg);

/* Remote address and port of every Ethernet port, by port number. */
extern uint32 PentEthPortIP[];
extern int PentEthPortNum[];
int udpUpdate(const struct devsw* dev);
int xudpupdate_WSock(const struct devsw* dev);

/* System-information requests served by CheckSIOControlPrams. */
void update_ee(void);
void SetIOLock(void);
void RestartControl(void);

/* Modbus: the slave and master start-up calls, the master table, the
   supervision loopers, the port lamps and the transmit-delay control. */
struct modtable {
  int* unit;
  int code;
  unsigned int* status;
  int s_address;
  int m_address;
  int count;
  int* timeout;
  int* ip1;
  int* ip2;
  int* ip3;
  int* ip4;
  int* port;
  int index;
};
int modbus(int* port, int* unit, int* format, int* mdflags, VLBOOLEAN* dout, int dout_offset, int dout_length,
           VLBOOLEAN* din, int din_offset, int din_length, short* ain, int ain_offset, int ain_length, short* reg,
           int reg_offset, int reg_length, int* ecnt, int* tcnt, int* ernum, int modnum, int kind, REAL* timeout,
           VLBOOLEAN* bw_en, VLBOOLEAN* aw_en);
int modmstr();
VLOS_PROCESS scan_tcp();
extern int ModbusLooper[];
#ifndef RT_FAULT_STATES
#define RT_FAULT_STATES
enum { NO_FAULT, LIMP, FAULT };
#endif
extern int RS232_Led_Status;
extern int RS485_Led_Status;
enum { TCDELAY = 13 };
#ifndef REGIONSIZE
#define REGIONSIZE 8192
#endif
#ifndef _FREERUN_PRIO
#define _FREERUN_PRIO 10
#endif
#ifndef REAL_ROUND
#define REAL_ROUND(r) ((short)((r) < 0 ? (r) - 0.5 : (r) + 0.5))
#endif

/* The simulation's Modbus set-up tables (the simulation library's interface
   header declares them in a SIMULATION build). */
#ifndef SIMULATION
struct _ModbusSetup {
  int* port;
  int* unit;
  int* format;
  int* mdflags;
  VLBOOLEAN* dout;
  int dout_offset, dout_length;
  VLBOOLEAN* din;
  int din_offset, din_length;
  uint16* ain;
  int ain_offset, ain_length;
  uint16* reg;
  int reg_offset, reg_length;
  int *ecnt, *tcnt, *ernum;
  int modnum;
  char identifier[51];
  const struct devsw* devtab;
  int port_num;
};
struct _ModMstrSetup {
  VLBOOLEAN* dout;
  int dout_offset, dout_length;
  VLBOOLEAN* din;
  int din_offset, din_length;
  uint16* ain;
  int ain_offset, ain_length;
  uint16* reg;
  int reg_offset, reg_length;
  unsigned int* status;
  int cycle;
  int timer;
  int timeout;
  int* s_unit;
  char identifier[51];
  int port_num;
};
struct _ModMstrData {
  char name[51];
  int baseMasterNumber;
  int portNumber;
  int repeatNumber;
  int totalRepeats;
  VLBOOLEAN onlyRepeat;
};
#endif

/* The data-output blocks: port output from their processes. */
int VURE_devOpen(int port);
int VURE_devClose(int port);
int VURE_devPrintf(int port, const char* format, ...);
int VURE_devWrite(int port, const char* text, int length);
#ifndef VLOS_NOTIMELIMIT
#define VLOS_NOTIMELIMIT (-1)
void VLOS_WaitSemaphore(VLOS_SEMAPHORE sem, int timeout);
#endif
extern VLOS_SEMAPHORE app_inited;

/* The data logger's print process: the TCP port's socket object, the
   socket calls of an e-mail and the controller's own address. */
typedef struct {
  int Socket;
  int Timeout;
} VL_Socket;
struct sockaddr_in {
  short sin_family;
  unsigned short sin_port;
  struct {
    uint32 s_addr;
  } sin_addr;
};
enum { VL_CR_SOCKET, VL_CONNECT, VL_WRITE };
#define TCP_5553 108
#define INVALID_SOCKET (-1)
#define SOCKET_ERROR (-1)
#define WSAEISCONN 56
#define PF_INET 2
#define AF_INET 2
#define SOCK_STREAM 1
#define FIONBIO 0x5421
#define IPPROTO_TCP 6
#define TCP_NODELAY 1
int socket(int domain, int type, int protocol);
int ioctl(int s, int request, int* arg);
int setsockopt(int s, int level, int option, const void* value, int length);
int connect(int s, struct sockaddr* address, int length);
unsigned short htons(unsigned short port);
void ShutdownSocket(int s);
void sleepsec(int s);
int VURE_devRead(int port, char* buffer, int size);
int VURE_devSendto(int port, char* buffer, int length, int flags, int a, int b);
/* Eth0, the controller's own address, is declared by rt/platform_io.h. */

#endif
