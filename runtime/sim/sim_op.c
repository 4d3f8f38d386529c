/* A stand-in of the simulator's operations library: the real-valued
   register access of the simulated runtime, the CAN value moves, and empty
   start-up hooks for an application that has none of its own. */
#include <string.h>

#include "coder_runtime.h"
#include "windows.h"

typedef unsigned short uint16;

REAL VURE_vmeRdReal(VMEADDRESS addr) {
  unsigned int bits = ((unsigned int)VURE_vmeRdUint16(addr) << 16) | VURE_vmeRdUint16(addr + 2);
  float value;
  memcpy(&value, &bits, sizeof value);
  return value;
}

void VURE_vmeWrReal(VMEADDRESS addr, REAL value) {
  float v = value;
  unsigned int bits;
  memcpy(&bits, &v, sizeof bits);
  VURE_vmeWrUint16(addr, (Uint16)(bits >> 16));
  VURE_vmeWrUint16(addr + 2, (Uint16)(bits & 0xffff));
}

unsigned short MisfireNewSpeed;

/* A value between a pin and two registers, the high word at Hi. */
static void float_to_words(float v, uint16* hi, uint16* lo) {
  unsigned int bits;
  memcpy(&bits, &v, sizeof bits);
  *hi = (uint16)(bits >> 16);
  *lo = (uint16)(bits & 0xffff);
}
static float words_to_float(const uint16* hi, const uint16* lo) {
  unsigned int bits = ((unsigned int)*hi << 16) | *lo;
  float v;
  memcpy(&v, &bits, sizeof v);
  return v;
}
void CanReadA(float* in, uint16* ValAddrLo, uint16* ValAddrHi) { float_to_words(*in, ValAddrHi, ValAddrLo); }
void CanWriteA(float* out1, uint16* ValAddrHi, uint16* ValAddrLo) { *out1 = words_to_float(ValAddrHi, ValAddrLo); }
/* An integer value travels as a 32-bit integer. */
void CanReadI(float* in, uint16* ValAddrLo, uint16* ValAddrHi) {
  int v = (int)*in;
  *ValAddrHi = (uint16)((unsigned int)v >> 16);
  *ValAddrLo = (uint16)((unsigned int)v & 0xffff);
}
void CanWriteI(float* out1, uint16* ValAddrHi, uint16* ValAddrLo) {
  *out1 = (float)(int)(((unsigned int)*ValAddrHi << 16) | *ValAddrLo);
}

__attribute__((weak)) void init_calCurves(void) {}
__attribute__((weak)) void InitZEPHHw(void) {}
__attribute__((weak)) void ShutdownApplicationMemory(void) {}
