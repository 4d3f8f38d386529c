// What the J1939 diagnostic-message generators share: the lookup of a DM
// block's manager, network and event manager, and the frame of its task
// code and request handler.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/model.h"
#include "core/outfile.h"

// A DM block with everything it reports on.
struct dm_context {
  ust_block* block = nullptr;
  ust_block* mgr = nullptr;  // the port's DM_MANGR
  ust_block* net = nullptr;  // the J1939_NTW that names the manager
  ust_block* em = nullptr;   // the manager's EVENT_MGR
  char port = 'A';
  int tx = 0;     // transmit slot
  int rx = 0;     // receive slot
  int image = 0;  // the network's J1939 image index
  const char* d() const { return block->cname.c_str(); }
  const char* m() const { return mgr->cname.c_str(); }
};

// Linked, an output or internal record (never a constant), or the constant
// TRUE in any letter case.
bool dm_enabled(const ust_fld& f);
// The value text of a field.
const char* dm_text(ust_block* b, const char* field);
// The J1939_NTW whose DM_MANGR names mgr; ends the run when there is none.
ust_block* dm_network_of(ust_block* mgr);
// Steps 1 to 5 of the lookup; false when a constant switches the block off
// (nothing may be written for it then). Ends the run on the errors.
bool dm_lookup(ust_block* d, dm_context& c);
// As dm_lookup, without the enable checks and the platform check.
void dm_find(ust_block* d, dm_context& c);
// The enable condition of the block's task code.
std::string dm_enable_condition(const dm_context& c);
// " J1939%cPgnTxTable[%d]" of the block's transmit slot, without the blank.
std::string dm_tx_row(const dm_context& c);
// The four-branch frame of the task code: the enable condition, the
// event-memory size test (when ram_test), the block's own ENABLE test with
// the enabled body, and what each else branch writes (inner, middle, outer).
struct dm_task_frame {
  const char* label;  // "DM2"
  bool ram_test = true;
  const char* inner_else = "else";
  const char* outer_else = "else";
  std::function<void(out_file&)> body, off_inner, off_middle, off_outer;
};
void dm_write_task(const dm_context& c, const dm_task_frame& frame);
// The handler's head up to the buffer choice: its prototype, the locals
// given and the DataLength reset; buffer names the local that points at the
// transport buffer.
void dm_handler_head(const dm_context& c, const char* type_no, const std::string& buffer,
                     const std::vector<std::string>& locals, const char* prototype_end = "",
                     const char* length_reset = "DataLength=0;");
// The DTC of event-memory record i in buffer at j (j advanced), with the
// occurrence count capped at 126 or fixed at 127.
void dm_write_dtc(const dm_context& c, const std::string& buffer, bool fixed_count, const char* indent);
// Pads a list of fewer than two DTCs to 8 bytes; also, when given, is one
// more line of both padding branches.
void dm_pad_list(const dm_context& c, const std::string& buffer, const char* indent, const char* also = nullptr);
// The memory-record expression "J1939DmMgr<m>.pEventMgrRam[i]".
std::string dm_ram(const dm_context& c);
// An event flag of record i through the manager's Eventrpt pointer.
std::string dm_rpt(const dm_context& c, const char* member);

// The first event of the event manager whose ID_ equals id, or -1.
int dm_event_of_id(ust_block* em, long long id);
// A record's value text, "0" when it is empty.
std::string dm_value(const ust_fld& f);
// The WRITE_I block a field names, or null.
ust_block* dm_write_i(const ust_fld& f);
// The bytes a WRITE_I value takes: BITS / 8, one more for a partial byte.
int dm_write_i_bytes(ust_block* w);
// The value of a WRITE_I into "TempInt<dm>" in the block's task code: the
// not-available and error patterns (tested at run time when NOT_SUP or
// ERROR is linked) for whole bytes, then the mask of the unused bits; a
// constant IIN outside BITS bits ends the run.
void dm_write_i_value(out_file& f, const dm_context& c, ust_block* w);
// The current IIN into "TempInt<dm>", masked in the same way, at indent in.
void dm_write_i_current(out_file& f, const dm_context& c, ust_block* w, const char* in);
// "\n\n\n\n\n\n\n", the lines, the same again; exit 2.
[[noreturn]] void dm_refuse(const std::string& lines);
// Ends the run unless the block's port has a DM_MANGR (the DM24 writer and
// the free-running calls).
ust_block* dm_port_manager(ust_block* d);
// Whether the thread pieces are written for the block: the manager's and
// the block's ENABLE and the network's ACTIVE are not constants other than
// TRUE.
bool dm_thread_enabled(ust_block* d);

// The SPNs a port's DM24 message lists: those of its DM24 block, the data
// elements of its DM25 block and the SPNs of the events its DM7_30 block
// tests, each once, in order of first appearance.
struct dm_spn {
  int spn = 0;
  unsigned char flags = 0;     // 1 DM25 element, 2 DM24 list, 4 DM7_30 test
  unsigned char length = 255;  // bytes of the DM25 element
};
std::vector<dm_spn> build_dm_spn_table(ust_block* mgr, bool with_dm25, bool with_dm7_30);
// The first block of a type on the manager's list, or null.
ust_block* dm_listed(ust_block* mgr, const char* type);
// The bytes of a DM25 message: one frame's data bytes and five, times the
// listed events in multiple mode.
int dm25_message_size(ust_block* b);
// Closes a block at indent in and writes its else branch, whose body off
// writes one level deeper.
void dm_close_with_else(out_file& f, const char* in, const std::function<void(out_file&, const char*)>& off);
// The EE routine "<routine><dm>()" of a DM block: it loads the EE copy once
// (EE_Init) and saves it whenever EE_Update is raised, under the EE
// semaphore on ZEPH without SIMULATE; UpdateEventEE saves it once loaded.
// call gives the runtime call with its Init argument.
void dm_write_ee_routine(const char* routine, const char* dm, const std::function<std::string(const char*)>& call);
