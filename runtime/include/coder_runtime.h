/* A small stand-in of the controller runtime: just what the generated code
   needs to be compiled and checked. */
#ifndef CODER_RUNTIME_H
#define CODER_RUNTIME_H

typedef float REAL;
typedef int INTEGER;
/* The simulation library keeps a boolean in a word, as its interface
   header declares it. */
#ifdef SIMULATION
typedef unsigned int VLBOOLEAN;
#else
typedef unsigned char VLBOOLEAN;
#endif
/* A string value: 40 characters, its end included. */
typedef char STRNG[40];
typedef unsigned long ADDRESS;

struct time_event {
  long sec;
  long Usec;
};
/* A time value of the EE and tunable tables: four bytes. Block storage
   keeps time values as struct time_event. */
typedef int VLTIMER;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

/* A real constant: its text and its Q16.16 image. */
#define RC(f, q) ((REAL)(f))

#define REAL_ADD(a, b) ((REAL)((a) + (b)))
#define REAL_SUB(a, b) ((REAL)((a) - (b)))
#define REAL_MUL(a, b) ((REAL)((a) * (b)))
#define REAL_DIV(a, b) ((REAL)((a) / (b)))
#define REAL_NEG(a) ((REAL)(-(a)))
#define REAL_LES(a, b) ((a) < (b))
#define REAL_LEQ(a, b) ((a) <= (b))
#define REAL_GTR(a, b) ((a) > (b))
#define REAL_GEQ(a, b) ((a) >= (b))
#define REAL_NEQ(a, b) ((a) != (b))
#define REAL_EQU(a, b) ((a) == (b))
#define REAL_FLOAT(i) ((REAL)(i))
#define REAL_INT(r) ((INTEGER)(r))

int _finite(double x);
extern int _errno;
void disable(int* ps);
void restore(int ps);

#include "rt/all.h"

#endif
