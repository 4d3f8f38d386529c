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
/* The J1939 gas valve's values travel as reals. */
void J1939Read(float* in, uint16* ValAddrLo, uint16* ValAddrHi) { float_to_words(*in, ValAddrHi, ValAddrLo); }
void J1939Write(float* out1, uint16* ValAddrHi, uint16* ValAddrLo) { *out1 = words_to_float(ValAddrHi, ValAddrLo); }

__attribute__((weak)) void init_calCurves(void) {}
__attribute__((weak)) void InitZEPHHw(void) {}
__attribute__((weak)) void ShutdownApplicationMemory(void) {}

/* The channel conversions of the simulated ZEPH platform and field bus: a
   real value travels as a float split into a high and a low register, a
   boolean or a count as one register. */
static void put_real(float v, uint16* hi, uint16* lo) { float_to_words(v, hi, lo); }
static void put_word(float v, uint16* r) { *r = (uint16)(int)v; }

void Ai_Temp_ZEPH(float* in, uint16* TemperatureLo, uint16* TemperatureHi) {
  put_real(*in, TemperatureHi, TemperatureLo);
}
void An_In_ZEPH(float* in, float type, float gain, float offset, float val_lo, float val_hi, uint16* ValAddrHi,
                uint16* ValAddrLo, int Chan) {
  (void)type, (void)gain, (void)offset, (void)val_lo, (void)val_hi, (void)Chan;
  put_real(*in, ValAddrHi, ValAddrLo);
}
void Ai_Mpu_Eng(float* in1, float* in2, float* in3, float* in4, float teeth, int hz_rpm, uint16* FreqAddrHi,
                uint16* FreqAddrLo, uint16* DerivAddrHi, uint16* DerivAddrLo, uint16* NewSpeedAddr,
                uint16* MisfireAddrHi, uint16* MisfireAddrLo, int modFault) {
  (void)teeth, (void)hz_rpm, (void)modFault;
  put_real(*in1, FreqAddrHi, FreqAddrLo);
  put_real(*in2, DerivAddrHi, DerivAddrLo);
  put_word(*in3, NewSpeedAddr);
  put_real(*in4, MisfireAddrHi, MisfireAddrLo);
}
void Ai_Pwm(float* in1, float* in2, float* in3, int type, uint16* FreqAddrLo, uint16* FreqAddrHi, uint16* DCAddrLo,
            uint16* DCAddrHi, uint16* FaultAddr) {
  (void)type;
  put_real(*in1, FreqAddrHi, FreqAddrLo);
  put_real(*in2, DCAddrHi, DCAddrLo);
  put_word(*in3, FaultAddr);
}
void Ao_Pwm(float* out1, float* out2, uint16* DCAddrHi, uint16* DCAddrLo, uint16* FreqAddrHi, uint16* FreqAddrLo) {
  *out1 = words_to_float(DCAddrHi, DCAddrLo);
  *out2 = words_to_float(FreqAddrHi, FreqAddrLo);
}
void Bo_W_Sts(int* ShortFlt, int* OpenFlt, float* CurFb, float* out1, uint16* Addr, uint16* ShortFault,
              uint16* OpenFault, uint16* Curr_fb_hi, uint16* Curr_fb_lo) {
  *out1 = (float)*Addr;
  *ShortFault = (uint16)*ShortFlt;
  *OpenFault = (uint16)*OpenFlt;
  put_real(*CurFb, Curr_fb_hi, Curr_fb_lo);
}
void Ai_Intrvl(float* in1, float* in2, uint16* IntrvlAddrLo, uint16* IntrvlAddrHi, uint16* FiltAddrLo,
               uint16* FiltAddrHi) {
  put_real(*in1, IntrvlAddrHi, IntrvlAddrLo);
  put_real(*in2, FiltAddrHi, FiltAddrLo);
}
void Ai_Ego(float* in1, float* in2, float* in3, float* in4, float* in5, float* in6, float* in7, uint16* DutyCycleLo,
            uint16* DutyCycleHi, uint16* AiEgoLo, uint16* AiEgoHi, uint16* HiPeakLo, uint16* HiPeakHi,
            uint16* LoPeakLo, uint16* LoPeakHi, uint16* SamplesLo, uint16* SamplesHi, uint16* AvgLo, uint16* AvgHi,
            uint16* NewSamp) {
  put_real(*in1, DutyCycleHi, DutyCycleLo);
  put_real(*in2, AiEgoHi, AiEgoLo);
  put_real(*in3, HiPeakHi, HiPeakLo);
  put_real(*in4, LoPeakHi, LoPeakLo);
  put_real(*in5, SamplesHi, SamplesLo);
  put_real(*in6, AvgHi, AvgLo);
  put_word(*in7, NewSamp);
}
void Ai_Uego(float* UAVolts, float* URVolts, float* AmpOffset, float* RI_Offset, float* RI_Gain, int* CalProg,
             int* FltNum, int* Version, int* ICNum, float* out1, float* out2, float* out3, float* out4,
             uint16* RangeAddr, uint16* SensorColdAddr, uint16* StartCalAddr, uint16* SnsrTypeAddr, uint16* UAAddrHi,
             uint16* UAAddrLo, uint16* URAddrHi, uint16* URAddrLo, uint16* AmpOffsetAddrHi, uint16* AmpOffsetAddrLo,
             uint16* RiOffsetAddrHi, uint16* RiOffsetAddrLo, uint16* RiGainAddrHi, uint16* RiGainAddrLo,
             uint16* CalProgAddr, uint16* FltNumAddr, uint16* VersionAddr, uint16* ICNumAddr) {
  *out1 = (float)*RangeAddr;
  *out2 = (float)*SensorColdAddr;
  *out3 = (float)*StartCalAddr;
  *out4 = (float)*SnsrTypeAddr;
  put_real(*UAVolts, UAAddrHi, UAAddrLo);
  put_real(*URVolts, URAddrHi, URAddrLo);
  put_real(*AmpOffset, AmpOffsetAddrHi, AmpOffsetAddrLo);
  put_real(*RI_Offset, RiOffsetAddrHi, RiOffsetAddrLo);
  put_real(*RI_Gain, RiGainAddrHi, RiGainAddrLo);
  *CalProgAddr = (uint16)*CalProg;
  *FltNumAddr = (uint16)*FltNum;
  *VersionAddr = (uint16)*Version;
  *ICNumAddr = (uint16)*ICNum;
}
void Status_ZEPH(float* in1, float* in2, float* in3, float* in4, float* in5, float* in6, float* in7, float* in8,
                 float* in9, float* in10, float* in11, float* in12, uint16* r1, uint16* r2, uint16* r3, uint16* r4,
                 uint16* r5, uint16* r6, uint16* r7, uint16* r8, uint16* r9, uint16* r10, uint16* r11, uint16* r12) {
  put_word(*in1, r1), put_word(*in2, r2), put_word(*in3, r3), put_word(*in4, r4), put_word(*in5, r5);
  put_word(*in6, r6), put_word(*in7, r7), put_word(*in8, r8), put_word(*in9, r9), put_word(*in10, r10);
  put_word(*in11, r11), put_word(*in12, r12);
}
void An_Out_420(float* out1, float gain, float offset, float val_4, float val_20, float fail, uint16* OutAddrHi,
                uint16* OutAddrLo, uint16* ReadBack) {
  (void)gain, (void)offset, (void)val_4, (void)val_20;
  *out1 = words_to_float(OutAddrHi, OutAddrLo);
  *ReadBack = fail != 0.0f;
}

/* A field-bus register holds the raw value of the engineering range. */
static float to_raw(float v, float eng_hi, float eng_lo, float raw_hi, float raw_lo) {
  if (eng_hi == eng_lo) return v;
  return raw_lo + (v - eng_lo) * (raw_hi - raw_lo) / (eng_hi - eng_lo);
}
void FbusAi(float* val, float gain, float offset, float eng_hi, float eng_lo, float raw_hi, float raw_lo, int type,
            uint16* vmeAddr) {
  float raw = to_raw((*val - offset) / (gain != 0.0f ? gain : 1.0f), eng_hi, eng_lo, raw_hi, raw_lo);
  *vmeAddr = type ? (uint16)(short)raw : (uint16)(unsigned int)raw;
}
void FbusAo(float* val, float gain, float offset, float eng_hi, float eng_lo, float raw_hi, float raw_lo,
            uint16* vmeAddr) {
  float eng = to_raw((float)*vmeAddr, raw_hi, raw_lo, eng_hi, eng_lo);
  *val = eng * gain + offset;
}
