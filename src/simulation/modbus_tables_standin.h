// Until the simulation build is built: the Modbus set-up tables it declares.
#pragma once

void declare_modbus_tables_standin();
