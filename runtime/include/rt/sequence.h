/* What the generated code of this family uses from the runtime: the types,
   process services and macros of compiled sequence programs. */
#ifndef RT_SEQUENCE_H
#define RT_SEQUENCE_H
#include <math.h>
#include <string.h>

/* DIGITAL is one unsigned byte. The DIGIN, DIGOUT and DIGINOUT macros cast to it, and ON and OFF
   are its 1 and 0. */
typedef unsigned char DIGITAL;
typedef DIGITAL DIGITALIN;
typedef DIGITAL DIGITALOUT;
typedef REAL ANALOGIN;
typedef REAL ANALOGOUT;
#define ON 1
#define OFF 0

/* A PROCESSID variable: the identity of a process and its clean-up function. */
typedef struct {
  VLOS_PROCESSID PID;
  /* Clean-up function that takes the process identity. INITPID sets both this and PID to 0. */
  void (*ONEXIT)(VLOS_PROCESSID);
} VL_PROCESS;

#define PROCEDURE void
#define FUNCTION
#ifndef REGIONSIZE
/* The default applies only if nothing defined REGIONSIZE first. rt/serial.h guards its own default
   of 8192 the same way, so the header included first decides the value. */
#define REGIONSIZE 4096
#endif
#ifndef _FREERUN_PRIO
/* Guarded like REGIONSIZE: rt/serial.h's default is 10, and whichever header is included first
   wins. */
#define _FREERUN_PRIO 1
#endif
/* Timeout value meaning "wait without limit", for example in VLOS_WaitSemaphore. */
#define VLOS_NOTIMELIMIT (-1)
#define APPINITED_EVENTNAME "AppInited"

void* VLOS_GetMem(int size);
void VLOS_FreeMem(void* p, int size);
void VLOS_WaitSemaphore(VLOS_SEMAPHORE s, int timeout);
int VLOS_OpenAndWaitEvent(const char* name, int timeout);
VLOS_PROCESSID getpid(void);
int VL_IsActive(VLOS_PROCESSID pid);
void VL_Yield(void);
void VL_WaitTimer(struct time_event t);
struct time_event VL_SysClock(void);
void VL_ERROR(const char* text, const char* routine, int line);
void VL_WARN(const char* text, const char* routine, int line);
int VL_Bounds(int index, int lower, int upper, const char* text, const char* routine, int line);
int VL_Critical(int selector);
int VL_EndCritical(int selector);
void vlspl_fr(void);

#define ACTIVE(pid) VL_IsActive(pid)
#define INACTIVE(pid) (!VL_IsActive(pid))
#define SYSCLOCK VL_SysClock()
#define BOUNDS(i, lo, hi, text, routine, line) VL_Bounds((i), (lo), (hi), (text), (routine), (line))
#define CRITICAL(s) VL_Critical(s)
#define ENDCRITICAL(s) VL_EndCritical(s)
/* LOOP opens a brace that only ENDLOOP closes, so the two must pair. EXITLOOP is a plain break, so
   inside a switch it leaves the switch instead of the loop. */
#define LOOP for (;;) {
#define ENDLOOP }
#define EXITLOOP break
/* Re-evaluates e on every pass and calls VL_Yield between passes until e is true, so e must be
   changed by another process. The do/while(0) lets the macro be used as one statement with a
   trailing semicolon. */
#define WAIT_EXPRESSION(e) \
  do {                     \
    while (!(e)) VL_Yield(); \
  } while (0)
#define WAIT_EXPRESSION_FT(e) WAIT_EXPRESSION(e)
#define WAIT_TIMER(t) VL_WaitTimer(t)
#define INITPID(v) ((v).PID = 0, (v).ONEXIT = 0)
#define VLPID_COPY(a, b) ((a) = (b))
#define ATTACH(d) VURE_devAttach(d)
#define RELEASE(d) VURE_devRelease(d)
#define DIGIN(x) ((DIGITAL)(x))
#define DIGINOUT(x) ((DIGITAL)(x))
#define ANALIN(x) ((REAL)(x))
#define ANALINOUT(x) ((REAL)(x))
#define DIGOUT(x, v) ((x) = (DIGITAL)(v))
#define ANALOUT(x, v) ((x) = (REAL)(v))
/* s needs room for at least two chars: the character and its terminating zero. */
#define CHAR_TO_STRING(s, c) ((s)[0] = (c), (s)[1] = '\0')

/* pow works in double, and the result is narrowed back to REAL. */
#define REAL_PWR(a, b) ((REAL)pow((a), (b)))
#ifndef REAL_TRUNC
/* A C cast truncates toward zero, so 2.7 gives 2 and -2.7 gives -2. */
#define REAL_TRUNC(r) ((INTEGER)(r))
#endif
#ifndef REAL_ROUND
/* Rounds halves away from zero by shifting 0.5 before truncating: 2.5 becomes 3.0 and gives 3,
   -2.5 becomes -3.0 and gives -3, -2.4 becomes -2.9 and gives -2. */
#define REAL_ROUND(r) ((INTEGER)((r) < 0 ? (r) - 0.5 : (r) + 0.5))
#endif

/* Time literals (hours, minutes, seconds, milliseconds) and timer arithmetic. */
struct time_event TC(int h, int m, int s, int ms);
struct time_event timer_add(struct time_event a, struct time_event b);
struct time_event timer_sub(struct time_event a, struct time_event b);
int TIMER_EQU(struct time_event a, struct time_event b);
int TIMER_NEQ(struct time_event a, struct time_event b);
int TIMER_GTR(struct time_event a, struct time_event b);
int TIMER_GEQ(struct time_event a, struct time_event b);
int TIMER_LES(struct time_event a, struct time_event b);
int TIMER_LEQ(struct time_event a, struct time_event b);

/* Devices of the sequence program's statements (VURE_devOpen, VURE_devClose
   and VURE_devPrintf come with the serial ports). */
int VURE_devAttach(int dev);
int VURE_devRelease(int dev);
int VURE_devGet_int(int dev, ...);
REAL VURE_devGet_real(int dev, ...);
int VURE_devGet_bool(int dev, ...);
DIGITAL VURE_devGet_dig(int dev, ...);
int VURE_devGet_wtimer(int dev, ...);
int VURE_devGet_char(int dev, ...);
int VURE_devGet_strn(int dev, char* s, int length);

#endif
