/* The image header of the library: its section table. GCC places nothing in
   a ".StateData" section, so the table reports that section empty. */
#ifndef SIM_DBGHELP_H
#define SIM_DBGHELP_H

#include <windows.h>

typedef struct {
  BYTE Name[8];
  union {
    DWORD PhysicalAddress;
    DWORD VirtualSize;
  } Misc;
  DWORD VirtualAddress;
  DWORD SizeOfRawData;
} IMAGE_SECTION_HEADER, *PIMAGE_SECTION_HEADER;

typedef struct {
  unsigned short NumberOfSections;
} IMAGE_FILE_HEADER;

typedef struct {
  DWORD Signature;
  IMAGE_FILE_HEADER FileHeader;
  IMAGE_SECTION_HEADER Sections[1];
} IMAGE_NT_HEADERS, *PIMAGE_NT_HEADERS;

#define IMAGE_FIRST_SECTION(h) ((h)->Sections)

#ifdef __cplusplus
extern "C" {
#endif
PIMAGE_NT_HEADERS ImageNtHeader(void* base);
#ifdef __cplusplus
}
#endif

#endif
