// The service tasks of targets without a ZEPH block (and of simulation
// builds): the service-port support, the service process with its
// passwords and identification strings, and the service-port check.
#pragma once
#include "core/model.h"
#include "service/service.h"

// Service tasks of the generated program: 1 in simulation, 1 plus one per
// connected service port of the INTERFACE block otherwise, 0 on ZEPH.
extern int service_task_count;

// The generated init_service and set_service_pwds with n service tasks.
void gen_service_process(int n);
// The default password of service level 0 to 5 (service, debug, configure,
// fault, actuator correction, EE download).
unsigned service_default_password(int level);
// Forgets the ports and the count (a fresh run).
void reset_service_process();
