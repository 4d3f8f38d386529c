/* What the ZEPH product's I/O and system blocks use from the runtime. */
#ifndef RT_PLATFORM_IO_H
#define RT_PLATFORM_IO_H

/* A signed short, the element type of s_s16ActelTempRegionArr and the type of the temperature
   argument of ATMain_3Stack_Calculation_b. */
typedef short int16_T;

/* Analog inputs: the input types and the channel names of the board. */
#define MA_4_20 1
#define VOLTAGE_0_5 2
#define VOLTAGE_0__1_25 15
#define VOLTAGE_NEG2_5__POS2_5 16
/* Each wide-band sensor has a UA and a UR channel (40/41 and 42/43), matching the ua and ur
   arguments of UpdateUEGO. The RTD/thermocouple input is 50, the cold junction 58, and the two
   output readbacks 60 and 61. */
#define ZEPH_LSU1_UA 40
#define ZEPH_LSU1_UR 41
#define ZEPH_LSU2_UA 42
#define ZEPH_LSU2_UR 43
#define ZEPH_TC_RTD_INPUT_1 50
#define ZEPH_LOCALCOLDJCT 58
#define ZEPH_AO_READBACK_1 60
#define ZEPH_AO_READBACK_2 61
/* The arguments after the channel are untyped here, so the default promotions apply: a float
   arrives as a double, and a char or short as an int. The callee must read them with those
   promoted types. */
void InitAnalogInput(int channel, ...);
int ReadAnalogInput(int channel);
/* It has the same signature as the ZEPH variant below: raw counts, a low/high range, a type and a
   channel go in, and a REAL comes out. */
REAL AninRawToEngUnits(uint16 raw, REAL low, REAL high, int type, int channel);
REAL AninRawToEngUnitsZEPH(uint16 raw, REAL low, REAL high, int type, int channel);
/* One gain and offset pair for the 4-20 mA mode, with eight instances below from AIN1 to AIN8. */
struct AinCalibration {
  REAL MODE4_20_Gain, MODE4_20_Offset;
};
extern struct AinCalibration g_AINCalibrationAIN1_MemoryDefStruct, g_AINCalibrationAIN2_MemoryDefStruct,
    g_AINCalibrationAIN3_MemoryDefStruct, g_AINCalibrationAIN4_MemoryDefStruct, g_AINCalibrationAIN5_MemoryDefStruct,
    g_AINCalibrationAIN6_MemoryDefStruct, g_AINCalibrationAIN7_MemoryDefStruct, g_AINCalibrationAIN8_MemoryDefStruct;
/* VURE_vmeRdReal is declared by rt/can.h. */

/* Interval and duty-cycle inputs. */
void OpenAiInterval(uint8* channels, int count, uint8* filter_sizes, int interval, INTEGER* actual);
void ReadAiInterval(int channel, float* coefficients, REAL* filtered, REAL* raw);
/* Fifteen ints per entry, the last four of them spare. */
typedef struct {
  int Period, Trig_Point, Hysteresis, New_Samp, Last_Sample, Average, Max_Samples, Min_Samples, Max_Sample,
      Min_Sample, Channel, spare1, spare2, spare3, spare4;
} AiEgoDataSt;
/* The set holds exactly 20 entries, so when AiEgo.Data is passed to OpenAiEgo the count must not
   exceed 20. */
struct AiEgoSet {
  AiEgoDataSt Data[20];
};
extern struct AiEgoSet AiEgo;
void OpenAiEgo(int count, AiEgoDataSt* data);

/* Boolean and PWM inputs. */
void InitBooleanInput(long channel);
VLBOOLEAN ReadBooleanInput(long channel);
void InitPwmInputDiscrete(long channel, REAL period_us);
void InitPwmInputSpeed(long channel, REAL period_us, INTEGER type);
void ReadPwmDutyFreqDiscrete(long channel, REAL* duty, REAL* freq);
void ReadPwmDutyFreqSpeed(long channel, REAL* duty, REAL* freq);
/* Unlike the long channels above, this reader takes an int chan and returns its results through
   float and int pointers. */
void ReadPWMInput(int chan, float Frequency, float* MeasuredFrequency, float* DutyCycle, int* Fault);

/* Speed inputs; the target build's header defines the same names. */
#define TCR1 1
/* C accepts a second #define of a name only if its replacement is identical, so these values must
   match the target header's. The codes are 1 for new, 0 for old, and -1 and -2 for the error
   cases. */
#define SS_SPEED_NEW 1
#define SS_SPEED_OLD 0
#define SS_SPEED_ERROR -1
#define SS_SPEED_NEW_ERROR -2
#define NUM_SMPL_MAX 50
/* Is24BitPeriod is a byte flag. The same five parameters appear again in TriggerMisfireActivation,
   while deactivation needs only the channel. */
void MisfireInit(uint16 TeethPerCycle, uint16 CylCount, float TPUTimerFreq, uint8 Is24BitPeriod, uint8 channel);
uint8 MisfireUpdate(float* MisfirePtr, float* SpeedPtr, float* SpdDeltaPtr, uint8 MisfireEnable, uint8 BEnable,
                    uint8 channel);
void TriggerMisfireActivation(uint16 TeethPerCycle, uint16 CylCount, float TPUTimerFreq, uint8 Is24BitPeriod,
                              uint8 channel);
void TriggerMisfireDeActivation(uint8 channel);
int InitSpeedInput(short, int, int, int, int, int, int, int, int);
int IsSpeedNew(int);
REAL ReadSpeedInput(int);
REAL ReadDerivativeInput(int);
void UpdateTPUCount(int, int);
void AdaptiveAlgorythmUpdate(int, REAL);

/* Wide-band oxygen sensor. */
void OpenUEGO(int sensor, int type);
/* Every result comes back through the pointer arguments; cold, start_cal and range are flags
   passed in. */
void UpdateUEGO(int sensor, VLBOOLEAN cold, VLBOOLEAN start_cal, REAL ua, REAL ur, REAL* amp_offset, REAL* ri_offset,
                REAL* ri_gain, uint8* cal_in_progress, int* fault, int* version, int* ic, REAL* ua_volts,
                REAL* ur_volts, VLBOOLEAN range);

/* Temperature inputs. */
#define PT100 1
#define PT1000 3
#define TC_TYPE_J 4
#define TC_TYPE_K 5
#define RTD_MAX_TEMP 999.0f
#define MAX_J_TEMP 1200.0f
#define MAX_K_TEMP 1372.0f
void OpenTemp(int channel, INTEGER type);
REAL ReadTempInput(INTEGER raw, INTEGER type, REAL cold_junction, int channel);
/* Both arrays have eight entries, so valid indices run from 0 to 7. */
extern int TempUpdate[8];
extern int TempGoodCount[8];

/* Outputs. */
void InitDOTrigOutput(int channel, INTEGER type);
void UpdateTriggerStatus(void);
void WriteRawTrigOutput(int channel, REAL freq, REAL duty, VLBOOLEAN reset, INTEGER* fault);
void InitDOPwmOutput(int channel);
/* duty_count and freq_count return by address. The rest of the arguments are variadic, as for
   WriteRawPWMOutput and the trailing arguments of the boolean-output routines, so the same
   promotions apply. */
void PwmEngUnitsToRaw(REAL duty, REAL freq, INTEGER* duty_count, INTEGER* freq_count, ...);
void WriteRawPWMOutput(int channel, ...);
void GetBoolOutStatus(long channel, VLBOOLEAN on, VLBOOLEAN* open, VLBOOLEAN* shorted, REAL* current, ...);
void InitBooleanOutput(long channel);
void WriteBooleanOutput(long channel, VLBOOLEAN value, ...);
void WriteStatusOutput(int channel, VLBOOLEAN value);
void InitPwmOutput(long channel);
void PwmOutputZEPH(long channel, INTEGER raw);

/* The status block. */
#define ZEPH_SENSE_V_BAT 0
#define ZEPH_SENSE_5V 1
#define ZEPH_SENSE_3_3V 2
#define ZEPH_SENSE_15V 3
#define ZEPH_SENSE_NEG_15V 4
#define ZEPH_5V_SENSOR 5
#define ZEPH_24V_SENSOR 6
#define ZEPH_PRE_VDD_SENSE 7
#define ZEPH_ELEC_TEMP 8
#define BIOS_ST_KEY_GET_RESET_STATUS 1
#define SYS_24_OUT 1
#define SYS_20_SELECT 2
#define HV_TRIG 3
/* uint32 is unsigned long in the SIMULATION build (rt/frame.h), so this field can be wider there
   than in the target build. */
struct ip_addr {
  uint32 addr;
};
struct netif {
  struct ip_addr ip_addr;
  const char* hostname;
};
extern struct netif Eth0;
/* The text fields take 73 chars before SN_VAR, so the compiler may insert padding after them to
   align the ints. */
struct ProductIdentification {
  char SN[13], PN[13], REV[3], DateCode[4], MfgLocation[10], AddDescr[30];
  int SN_VAR, PN_VAR, REV_VAR;
};
extern struct ProductIdentification g_ProductIdentificationModuleId_MemoryDefStruct,
    g_ProductIdentificationStackId_MemoryDefStruct;
void EolCalibrationOpen(void);
void ReadModuleConfig(void);
/* The controller's identity in EE, filled by GetPnSn. */
extern uint8 ee_mac_id_msb_1, ee_mac_id_2, ee_mac_id_3, ee_mac_id_4, ee_mac_id_5, ee_mac_id_6;
/* Both arrays have ten entries. */
extern int Exception_Reset[10];
extern int Exception_ResetRAM[10];
int BiosGetStatus(int key);
REAL ReadAninZEPH(int signal);
VLBOOLEAN ReadZEPHKeyswitch(void);
VLBOOLEAN GetExtKeepAliveState(void);
VLBOOLEAN GetExtForceBootState(void);
extern VLBOOLEAN UpdateEeOneshot;
extern int EEPromError;
extern int EE_Pri_Sec_Failed;
void eTpuZEPHGpioState(int pin, int state);
void OFF5Vxdcr(void);
void ON5Vxdcr(void);
/* It has the same shape as GetClockTime_diff_uS of rt/platform.h: the previous reading is passed
   by address. */
unsigned int GetClockTime_diff_ticks(uint32* last);

/* The FPGA information block. */
void Fpga_FROM_Read(uint32 offset, uint8* data, int bytes);
void Fpga_FROM_Read_FixString(uint8* text, int bytes);
typedef struct {
  REAL PassOutput;
} rtB_Calculation_ATMain_3Stack;
typedef struct {
  REAL PassPercent;
} rtB_Calculation_ATMain_3Stack_g;
/* The modifier and region arrays both have 13 entries. ATMain_3Stack_Calculation_b takes both
   along with the histogram, while ATMain_3Stack_Calculation takes only the modifiers. */
extern const float s_r32TempModifierArr[13];
extern const float s_r32ActelTotalLife;
extern const int16_T s_s16ActelTempRegionArr[13];
void ATMain_3Stack_Calculation(VLBOOLEAN enable, const uint32_T* hist, const float* modifiers, float life,
                               rtB_Calculation_ATMain_3Stack* out, int pass);
void ATMain_3Stack_Calculation_b(VLBOOLEAN enable, const uint32_T* hist, int16_T temperature, const int16_T* regions,
                                 const float* modifiers, float life, rtB_Calculation_ATMain_3Stack_g* out, int pass);

/* Register access of the SPI devices. */
void Fpga_Reg_Read(uint16 reg, uint8* data, INTEGER bytes);
void Aux_C_Reg_Read(uint16 reg, uint8* data, INTEGER bytes);
void Aux_D_Reg_Read(uint16 reg, uint8* data, INTEGER bytes);
void Uego1_Reg_Read(uint8* reg, uint8* data, INTEGER bytes);
void Uego2_Reg_Read(uint8* reg, uint8* data, INTEGER bytes);
void RTD_TC_Reg_Read(uint8* reg, uint8* data, INTEGER bytes);
INTEGER Fpga_Reg_Write(uint16 reg, uint8* data, INTEGER bytes);
INTEGER Aux_C_Reg_Write(uint16 reg, uint8* data, INTEGER bytes);
INTEGER Aux_D_Reg_Write(uint16 reg, uint8* data, INTEGER bytes);
INTEGER Uego1_Reg_Write(uint8* data, INTEGER bytes);
INTEGER Uego2_Reg_Write(uint8* data, INTEGER bytes);
INTEGER RTD_TC_Reg_Write(uint8* data, INTEGER bytes);

/* Speed-sensor digital filters. */
void UpdateAuxSpeedFilter1(INTEGER type, VLBOOLEAN polarity, INTEGER window);
void UpdateAuxSpeedFilter2(INTEGER type, VLBOOLEAN polarity, INTEGER window);
void UpdateMainSpeedFilter1(INTEGER type, VLBOOLEAN polarity, INTEGER window);
void UpdateMainSpeedFilter2(INTEGER type, VLBOOLEAN polarity, INTEGER window);
void UpdateMainSpeedFilter3(INTEGER type, VLBOOLEAN polarity, INTEGER window);
void UpdateMainSpeedFilter4(INTEGER type, VLBOOLEAN polarity, INTEGER window);

#endif
