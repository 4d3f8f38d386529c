/* The ISO 15765 (UDS) engine of the runtime as the generated UDS code uses
   it: the engine instance and its channels, the response setters and codes,
   the security state, and the routines the generated code provides to it. */
#ifndef RT_UDS_H
#define RT_UDS_H

#define SUCCESS_OK 0
#define ERROR_FAIL (-1)

typedef struct {
  uint8_T use_channel;
  uint8_T session_id;
} S_ISO15765_Instance;
extern S_ISO15765_Instance ISO15765Handler;
enum {
  E_ISO15765_CHANNEL_CAN_01 = 1, E_ISO15765_CHANNEL_CAN_02, E_ISO15765_CHANNEL_CAN_03, E_ISO15765_CHANNEL_CAN_04,
  E_ISO15765_CHANNEL_CAN_05, E_ISO15765_CHANNEL_CAN_06, E_ISO15765_CHANNEL_CAN_07, E_ISO15765_CHANNEL_CAN_08,
  E_ISO15765_CHANNEL_CAN_09, E_ISO15765_CHANNEL_CAN_10, E_ISO15765_CHANNEL_CAN_11, E_ISO15765_CHANNEL_CAN_12,
  E_ISO15765_CHANNEL_CAN_13, E_ISO15765_CHANNEL_CAN_14, E_ISO15765_CHANNEL_CAN_15, E_ISO15765_CHANNEL_CAN_16,
  E_ISO15765_CHANNEL_CAN_17, E_ISO15765_CHANNEL_CAN_18, E_ISO15765_CHANNEL_CAN_19, E_ISO15765_CHANNEL_CAN_20,
  E_ISO15765_CHANNEL_CAN_21, E_ISO15765_CHANNEL_CAN_22, E_ISO15765_CHANNEL_CAN_23, E_ISO15765_CHANNEL_CAN_24,
  E_ISO15765_CHANNEL_CAN_25, E_ISO15765_CHANNEL_CAN_26
};
void ISO15765Service_Open(void);
void ISO15765Service_RefreshPeriodicTimer(void);

/* Negative response codes and routine control types. */
enum {
  E_ISO15765_NEG_RESPCODE_SERVICE_NOT_SUPPORTED = 0x11,
  E_ISO15765_NEG_RESPCODE_SUB_FUNC_NOT_SUPPORTED = 0x12,
  E_ISO15765_NEG_RESPCODE_COND_NOT_CORRECT = 0x22,
  E_ISO15765_NEG_RESPCODE_REQ_OUT_OF_RANGE = 0x31,
  E_ISO15765_NEG_RESPCODE_SECURITY_ACCESS_DENIED = 0x33,
  E_ISO15765_NEG_RESPCODE_INVALID_KEY_MAX_ATTEMPTS = 0x36,
  E_ISO15765_NEG_RESPCODE_RESPONSE_PENDING = 0x78
};
enum { E_ISO15765_ROUTINE_CONT_START = 1, E_ISO15765_ROUTINE_CONT_STOP = 2, E_ISO15765_ROUTINE_CONT_RESULT = 3 };
void ISO15765_Session_Start_Response_Set(uint8_T resp);
void ISO15765_Reset_Response_Set(uint8_T resp);
void ISO15765_Service0x27_SeedResponse_Set(uint8_T resp);
void ISO15765_Routine_Control_Response_Set(uint8_T resp);

/* Security access: the engine's check of an unlocked level, its attempt
   counter, and the lock routines the generated code provides. */
boolean_T Security_Active_Check(uint8_T security_level);
extern uint8_T current_num_attempts;
void UDS_lockSecurity(void);
void UDS_initSecurity(void);
int UDS_checkSecurity(void);
int UDS_SecurityTimer(int Timeout);
extern uint8 UDS_Temp_security;
extern uint8 UDS_Security_Request;

/* The boot loader's version query and the jump to it. */
#define PV1 1
#define HWB_PV1_PFN_BRELHOFTRUNTIMEQUERY 1
#define BRTQ_BOOT_ISO15765_VERSION_REQUEST 0x15
typedef void (*PFNBRELHOFTHARDBOOTQUERY)(uint32_T request, uint32_T* out_pValue);
void** GetHardwareBootStrapPointerArr(void);
typedef void (*pfnModuleSupportCloseCBack)(uint32_T parameter);
void ModuleSupport_Close(pfnModuleSupportCloseCBack callback, uint32_T parameter);
void BrelHoftBoot_ISO15765Version_GetFromHardBoot(uint32_T* const out_pVersion);
NativeError_S ISO15765_Version_GetFromBoot(uint32_T* in_pu32Version, boolean_T* in_pbUseCustomerBoot);
NativeError_S ISO15765_GotoBoot(const uint32_T* in_pu32Version);
void ISO15765_GotoBoot_OnModuleSupportClose(uint32_T in_u32UseCustomerBoot);
uint32_T Timer_FreeRunningCounter_GetDeltaUpdateReference_us(uint32_T* pReference_lower32Bits,
                                                             uint32_T* pReference_upper32Bits);

/* The boot object is the XCP transport's (rt/xcp.h). */
void CAN_FillBrelHoftBootObj(S_BrelHoftBootObj_V3* pObj, uint32_T port, uint32_T baud);

#endif
