// Shared-memory regions: typed lists of values that one controller produces
// and others consume over CAN. The coder describes every region in
// UVKSharedMemoryRegion.xml, for the build's region component, and writes
// the call side: start-up, per-cycle copies and the CAN transport.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "core/model.h"

// The region blocks (SH_MEM_PROD, SH_MEM_CONS), in the target build.
void gen_sh_mem_prod(ust_block* b);
void gen_sh_mem_cons(ust_block* b);

// The element types of a region, in their fixed order: boolean, unsigned
// and signed 8, 16 and 32 bits, float, timer, string.
constexpr int region_element_types = 10;
using element_counts = std::array<int, region_element_types>;
// The non-blank entries of each group; a blank entry between or after
// non-blank ones ends the run. A consumer group switched off counts 0.
void count_prod_elements(ust_block* b, element_counts& counts);
void count_cons_elements(ust_block* b, element_counts& counts);

// The CAN ports that carry a region, once per RPT_SH_MEM entry naming it,
// in the block tree's order (indexed once per run).
const std::vector<ust_block*>& region_transports(const std::string& region_cname);
int count_region_transports(const std::string& region_cname);

// The consumer's switch case of the ports that carry it.
void gen_sh_mem_active_bus_case(ust_block* port, ust_block* region);

// The producer writers and the consumer readers, one per element type.
void write_region_bool(ust_block* b);
void write_region_uint8(ust_block* b);
void write_region_int8(ust_block* b);
void write_region_uint16(ust_block* b);
void write_region_int16(ust_block* b);
void write_region_uint32(ust_block* b);
void write_region_int32(ust_block* b);
void write_region_float32(ust_block* b);
void write_region_timer(ust_block* b);
void write_region_string(ust_block* b);
void read_region_bool(ust_block* b);
void read_region_uint8(ust_block* b);
void read_region_int8(ust_block* b);
void read_region_uint16(ust_block* b);
void read_region_int16(ust_block* b);
void read_region_uint32(ust_block* b);
void read_region_int32(ust_block* b);
void read_region_float32(ust_block* b);
void read_region_timer(ust_block* b);
void read_region_string(ust_block* b);

// The CAN transport of a region: a producer's pages sent by one port that
// carries it, and a consumer's receive call in a port's receive handler.
void gen_sh_mem_can_tx(ust_block* producer, ust_block* port);
void gen_sh_mem_can_rx(ust_block* consumer, int port_index);
// One guard term per entry of a port that names the region.
void gen_sh_mem_bus_guard(ust_block* port, ust_block* region);

// Forgets the description file and the transport index of a run.
void reset_sh_mem();
