/* What the shared-memory regions' call side uses from the runtime; the
   region component's own functions, named after each region, come from
   the build's generated component. */
#ifndef RT_SH_MEM_H
#define RT_SH_MEM_H

typedef unsigned char boolean_T;
typedef signed char int8_T;
typedef unsigned short uint16_T;
typedef int int32_T;
typedef float real32_T;

#define SH_MEM_REG_CAN_1 1
#define SH_MEM_REG_CAN_2 2
#define SH_MEM_REG_CAN_3 3
#define SH_MEM_REG_CAN_4 4
#define UVK_SHAREDMEMORYREGION_CONNECTIVITY_DISCONNECTED 0
#define UVK_SHAREDMEMORYREGION_CONNECTIVITY_CONNECTED 1
#define UVK_SHAREDMEMORYREGION_VERSION_PAGE_NUMBER 0xFF

int16_T UvkSharedMemoryRegionOnCanOpenSendMsgNow(int port, uint32 identifier, CanOpenMessageSt* message);
int16_T UvkSharedMemoryRegionOnJ1939SendMsgNow(int port, uint32 identifier, J1939Message_t* message);
int16_T UvkSharedMemoryRegionOnCustomSendMsgNow(int port, uint32 identifier, CustomMessage_t* message);

#endif
