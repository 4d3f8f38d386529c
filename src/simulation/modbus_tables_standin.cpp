// Until the simulation build is built: the Modbus set-up tables that the
// slave and master blocks fill, declared in tmp_init.c before any block
// code.
#include "simulation/modbus_tables_standin.h"

#include "core/files.h"

void declare_modbus_tables_standin() {
  f_init.print("struct _ModbusSetup ModbusSetup[200];\n");
  f_init.print("int * Modbusb_en[200];\n");
  f_init.print("int * Modbusa_en[200];\n");
  f_init.print("int Modbus_AR_code[200];\n");
  f_init.print("int Modbus_BR_code[200];\n");
  f_init.print("int ConstantTRUE = TRUE;\n");
  f_init.print("int ConstantFALSE = FALSE;\n");
  f_init.print("struct _ModMstrSetup ModMstrSetup[200];\n");
  f_init.print("struct _ModMstrData ModMstrData[200];\n");
}
