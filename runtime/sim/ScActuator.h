/* The simulator's actuator signals: nothing the library needs here. */
#ifndef SC_ACTUATOR_H
#define SC_ACTUATOR_H
#endif
