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

/* The channels of the remote I/O nodes. An input register holds a 15-bit
   two's-complement count with the channel's fault in bit 15; the simulator
   gives a value in its model's units, the count is what the channel code
   turns back into that value after its scaling, gain and offset. */
static float undo_gain(float v, float gain, float offset) { return gain != 0.0f ? (v - offset) / gain : 0.0f; }
static int rounded(float v) { return (int)(v < 0.0f ? v - 0.5f : v + 0.5f); }
static uint16 signed_count(float counts, int fault) {
  int n = rounded(counts);
  if (n > 16383) n = 16383;
  if (n < -16384) n = -16384;
  return (uint16)(((unsigned int)n & 0x7fff) | (fault ? 0x8000 : 0));
}
static uint16 unsigned_count(float counts, int fault) {
  int n = rounded(counts);
  if (n > 0x7fff) n = 0x7fff;
  if (n < 0) n = 0;
  return (uint16)(n | (fault ? 0x8000 : 0));
}

/* Temperatures: units 0 degrees C, 1 degrees F. */
static float to_celsius(float v, int units) { return units == 1 ? (v - 32.0f) / 1.8f : v; }
static float from_celsius(float c, int units) { return units == 1 ? c * 1.8f + 32.0f : c; }

/* units and model_units: 0 C, 1 F, 2 ohms; ohms 1 for a 100-ohm element,
   else 200; curve 1 American, else European. Between ohms and degrees the
   element is taken as linear. */
void JV_RTD(float* in, float* fault, float gain, float offset, int units, int model_units, int ohms, int curve,
            uint16* ValAddr, uint16* FltAddr) {
  const float r0 = ohms == 1 ? 100.0f : 200.0f;
  const float alpha = curve == 1 ? 0.00392f : 0.00385f;
  float v = *in;
  if ((model_units == 2) != (units == 2))
    v = units == 2 ? r0 * (1.0f + alpha * to_celsius(v, model_units)) : from_celsius((v / r0 - 1.0f) / alpha, units);
  else if (units != 2)
    v = from_celsius(to_celsius(v, model_units), units);
  v = undo_gain(v, gain, offset);
  const float counts = units == 2 ? v * (ohms == 1 ? 32.0f : 16.0f) : to_celsius(v, units) * 16.0f;
  *ValAddr = signed_count(counts, *fault != 0.0f);
  *FltAddr = *fault != 0.0f;
}

/* type 0..7: K, J, T, B, E, N, R, S; units 0 C, 1 F, 2 mV; model_units
   0 C, 1 F, 2 V. Between volts and degrees the value passes unchanged. The
   cold junction's count is 128 per degree. */
void JV_TC(float* in, float* cj, float* fault, float gain, float offset, int units, int type, int model_units,
           uint16* RawAddr, uint16* FltAddr, uint16* CjAddr) {
  static const int shift[8] = {18, 17, 19, 20, 17, 18, 19, 19};
  const int t = type >= 0 && type < 8 ? type : 0;
  float v = *in;
  if (units == 2 && model_units == 2)
    v *= 1000.0f;
  else if (units != 2 && model_units != 2)
    v = from_celsius(to_celsius(v, model_units), units);
  v = undo_gain(v, gain, offset);
  float counts;
  if (units == 2)
    counts = v / 1000.0f * (float)(1 << shift[t]);
  else
    counts = to_celsius(v, units) * (t == 2 || t == 4 ? 16.0f : 8.0f);
  *RawAddr = signed_count(counts, *fault != 0.0f);
  *FltAddr = *fault != 0.0f;
  *CjAddr = (uint16)(short)rounded(*cj * 128.0f);
}

/* type 1 current (1024 counts per mA, val_min at 4 mA, val_max at 20 mA),
   else voltage (2048 counts per volt, val_min at 0 V, val_max at 10 V). */
void JV_AI(float* in, float* fault, float gain, float offset, int type, float val_min, float val_max,
           uint16* RawAddr, uint16* FltAddr) {
  const int current = type == 1;
  const float slope = (val_max - val_min) / (current ? 16.0f : 10.0f);
  const float base = val_max - slope * (current ? 20.0f : 10.0f);
  const float v = undo_gain(*in, gain, offset);
  const float signal = slope != 0.0f ? (v - base) / slope : 0.0f;
  *RawAddr = unsigned_count(signal * (current ? 1024.0f : 2048.0f), *fault != 0.0f);
  *FltAddr = *fault != 0.0f;
}

/* The output's count is 1024 per mA; the simulator sees the demand that
   gives it (val_4 at 4 mA, val_20 at 20 mA, before gain and offset). The
   read-back follows the output unless the simulator sets the fault. */
void JV_AO_420(float* out1, float gain, float offset, float val_4, float val_20, float sd, float fault,
               uint16* OutAddr, uint16* ReadBack, uint16* FltAddr) {
  (void)sd;
  const float ma = (float)*OutAddr / 1024.0f;
  const float slope = val_20 != val_4 ? 16.0f / (val_20 - val_4) : 0.0f;
  const float base = 4.0f - slope * val_4;
  const float shown = slope != 0.0f ? (ma - base) / slope : 0.0f;
  *out1 = gain != 0.0f ? (shown - offset) / gain : shown;
  *ReadBack = fault != 0.0f ? 0 : *OutAddr;
  *FltAddr = fault != 0.0f;
}

/* A binary input node's channel chan (from 0) is bit chan of its register. */
void JV_BI(float* out, int chan, uint16* ReadBack) {
  const uint16 bit = (uint16)(1u << (chan & 15));
  if (*out != 0.0f)
    *ReadBack |= bit;
  else
    *ReadBack &= (uint16)~bit;
}

/* The channel reads its state back inverted; a read-back error shows the
   opposite state. */
void JV_BO(float* out, uint16* outAddr, uint16* ReadBack, uint16 ReadBackError) {
  const int state = *outAddr != 0;
  const int shown = ReadBackError ? !state : state;
  *out = (float)state;
  *ReadBack = (uint16)!shown;
}
