/* The simulator's turbine-speed signals: nothing the library needs here. */
#ifndef SC_TURBINE_SPEED_H
#define SC_TURBINE_SPEED_H
#endif
