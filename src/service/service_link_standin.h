// Until the service-link block is built: its initialisation at the end of
// code generation writes nothing.
#pragma once

// True when it wrote the link initialisation.
bool gen_service_link_init();
