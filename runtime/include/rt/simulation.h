/* What the generated code of this family uses from the runtime. */
#ifndef RT_SIMULATION_H
#define RT_SIMULATION_H

/* The configuration identity the simulation library exports. */
extern char ee_ConfigID[];

#ifdef SIMULATION
/* The simulation library's Windows layer and its simulated registers. */
#include <windows.h>

typedef unsigned int VMEADDRESS;
Uint16 VURE_vmeRdUint16(VMEADDRESS addr);
void VURE_vmeWrUint16(VMEADDRESS addr, Uint16 value);
/* A real at addr: its high word in the register addr, its low word at addr + 2. */
REAL VURE_vmeRdReal(VMEADDRESS addr);
void VURE_vmeWrReal(VMEADDRESS addr, REAL value);
INTEGER VURE_vmeRdInt(VMEADDRESS addr);
#endif

#endif
