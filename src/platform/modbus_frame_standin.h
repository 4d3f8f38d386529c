// Until the application-system frame is built: its Modbus pieces.
#pragma once

void modbus_frame_standin();
