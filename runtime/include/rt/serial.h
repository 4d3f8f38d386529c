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

#endif
