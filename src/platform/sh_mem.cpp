// Shared-memory region blocks: the element counts, the description file
// UVKSharedMemoryRegion.xml, and each region's start-up and per-cycle code.
#include "platform/sh_mem.h"

#include <cstdio>
#include <string>
#include <unordered_map>

#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/host.h"
#include "core/model.h"
#include "core/rategroups.h"
#include "core/rc.h"
#include "core/util.h"
#include "platform/io_blocks.h"

namespace {

// The first region of a run creates this file fresh; later regions patch it in place (see
// describe_region).
constexpr const char* description_file = "UVKSharedMemoryRegion.xml";
// Text colours for the missing-transport error and for restoring normal output.
constexpr int colour_transport_error = 0x4E;
constexpr int colour_normal = 0x0F;

// One element type: its repeat group, the consumer's switch, the access
// suffix of the region component, and the variables of its writer and
// reader (none for the types copied in place).
struct element_type {
  // Name of the repeat group that holds this type's entries.
  const char* group;
  // Consumer field that must read TRUE for the group to be counted.
  const char* enable;
  // Appended to WriteIndex, ReadIndex and ReadAge in the generated call names.
  const char* suffix;
  const char* temp;   // the producer's variable ("" none)
  const char* value;  // the consumer's variable ("" none)
  // C type of the temporaries; empty for timer and string, which declare their own locals.
  const char* c_type;
};
// Indexed by the e_ enum below, as are element_counts and the reader table in gen_sh_mem_cons, so
// the three orders must agree. Int32 and float32 have no consumer variable and read straight into
// the output.
const element_type element_types[region_element_types] = {
    {"BOOL_RPT", "BOOL_ENABLE", "Boolean", "bTemp", "bValue", "boolean_T"},
    {"UINT8_RPT", "UINT8_ENABLE", "UInt8", "u8Temp", "u8Value", "uint8_T"},
    {"INT8_RPT", "INT8_ENABLE", "Int8", "i8Temp", "i8Value", "int8_T"},
    {"UINT16_RPT", "UINT16_ENABLE", "UInt16", "u16Temp", "u16Value", "uint16_T"},
    {"INT16_RPT", "INT16_ENABLE", "Int16", "i16Temp", "i16Value", "int16_T"},
    {"UINT32_RPT", "UINT32_ENABLE", "UInt32", "u32Temp", "u32Value", "uint32_T"},
    {"INT_RPT", "INT_ENABLE", "Int32", "i32Temp", "", "int32_T"},
    {"ANALOG_RPT", "ANALOG_ENABLE", "Float32", "r32Temp", "", "real32_T"},
    {"TIMER_RPT", "TIMER_ENABLE", "Timer", "", "", ""},
    {"STRING_RPT", "STRING_ENABLE", "String", "", "", ""},
};
// The positions must follow the rows of element_types.
enum { e_bool, e_uint8, e_int8, e_uint16, e_int16, e_uint32, e_int32, e_float32, e_timer, e_string };

// Producer entries are (input, comment); consumer entries (value, default,
// age, comment).
constexpr int prod_stride = 2, cons_stride = 4;

// False until the first region of the run writes the description file.
bool xml_created = false;
// Offset just after the last definition line, where the next region's line overwrites the closing
// lines.
long insertion_point = 0;
// Lets region_transports build the map from the CAN_PORT blocks only once per run.
bool transports_indexed = false;
// Region cname to the ports that list it, in visiting order, with one entry per listing.
std::unordered_map<std::string, std::vector<ust_block*>> transports;


// Matches only fields whose template has kind 1 and the given name; null when the block has no
// such group.
ust_fld* group_of(ust_block* b, const char* name) {
  for (ust_fld& f : b->flds)
    if (f.tpl && f.tpl->kind == 1 && f.tpl->name == name) return &f;
  return nullptr;
}

// The entries of a group: the first record of each.
std::vector<ust_fld*> entries(ust_block* b, int type, int stride) {
  // Steps through the sub-fields by stride and drops a trailing partial record; for example, 9
  // sub-fields with stride 4 give entries at 0 and 4.
  std::vector<ust_fld*> v;
  if (ust_fld* g = group_of(b, element_types[type].group))
    for (size_t i = 0; i + static_cast<size_t>(stride) <= g->sub.size(); i += static_cast<size_t>(stride))
      v.push_back(&g->sub[i]);
  return v;
}

// A string entry holding only an empty quoted pair also counts as blank.
bool blank(const ust_fld& f, int type) { return f.value.empty() || (type == e_string && f.value == "\"\""); }

// Names the offending entry and ends the run with exit code 2.
[[noreturn]] void not_consecutive(const ust_fld& entry, ust_block* b) {
  con("The %s input for block %s is blank, please specify only memory regions with consecutive non-blank repeat "
      "fields.",
      entry.name.c_str(), b->name.c_str());
  coder_exit(2);
}

// The non-blank entries of one group; every blank one before or after them
// ends the run, so that a counted group holds its elements at 0 to count - 1.
int count_group(ust_block* b, int type, int stride) {
  // Any blank after a non-blank, or any non-blank after a blank, exits. So a group passes only
  // when all its entries are blank (count 0) or none are: [x, y] gives 2, while [x, blank] and
  // [blank, x] both exit.
  int count = 0;
  const ust_fld* first_blank = nullptr;
  for (ust_fld* e : entries(b, type, stride)) {
    if (blank(*e, type)) {
      if (count > 0) not_consecutive(*e, b);
      if (!first_blank) first_blank = e;
    } else {
      if (first_blank) not_consecutive(*first_blank, b);
      ++count;
    }
  }
  return count;
}

void index_transports(const std::string&, ust_block* port, void*) {
  // Callback for for_each_block_of_type. It files this CAN port under every region that its
  // RPT_SH_MEM groups name, and a port that names a region twice is filed twice.
  for (ust_fld& g : port->flds) {
    if (!g.tpl || g.tpl->kind != 1 || g.tpl->name != "RPT_SH_MEM") continue;
    for (ust_fld& s : g.sub)
      if (ust_block* region = s.value.empty() ? nullptr : find_block(block_tree, s.value))
        transports[region->cname].push_back(port);
  }
}

// The group period of a block in milliseconds.
int period_ms(ust_block* b) { return static_cast<int>(base_tick) * rate_group_table[block_rg(b)].period; }

// Escapes the four characters that would break a double-quoted XML attribute; for example, a<b
// becomes a&lt;b.
std::string xml_attribute(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Counts are written in enum order; REG_NMBR and VERSION go in as the block holds them, after
// escaping.
void definition_line(out_file& f, ust_block* b, bool producer, const element_counts& n) {
  f.print("\t\t<MemRegionDefinition name=\"%s\" isProducer=\"%s\" regionNumber=\"%s\" version=\"%s\" "
          "boolElements=\"%d\" uInt8Elements=\"%d\" int8Elements=\"%d\" uInt16Elements=\"%d\" int16Elements=\"%d\" "
          "uInt32Elements=\"%d\" int32Elements=\"%d\" float32Elements=\"%d\" timerElements=\"%d\" "
          "stringElements=\"%d\"/>\n",
          xml_attribute(b->cname).c_str(), producer ? "true" : "false", xml_attribute(fv(b, "REG_NMBR")).c_str(),
          xml_attribute(fv(b, "VERSION")).c_str(), n[e_bool], n[e_uint8], n[e_int8], n[e_uint16], n[e_int16],
          n[e_uint32], n[e_int32], n[e_float32], n[e_timer], n[e_string]);
}

// Written after every definition, so the file is complete after each region; the next region
// overwrites these lines from insertion_point.
void closing_lines(out_file& f) {
  f.print("\t</InterboardSharedMemoryRegionService>\n");
  f.print("</Application>");
}

[[noreturn]] void description_unwritable() {
  con("Unable to open output file %s\n", description_file);
  coder_exit(2);
}

// Adds the block's definition to the description file: the first region
// creates it, every later one goes in before the closing lines.
void describe_region(ust_block* b, bool producer, const element_counts& n) {
  out_file f;
  // The first region truncates any file left from an earlier run and adds the region object to the
  // link list. Later regions reopen the file for update and seek to insertion_point.
  if (!xml_created) {
    if (!f.open(description_file, "w")) description_unwritable();
    f_ld.print("UVK_SharedMemoryRegion.o\n");
    xml_created = true;
    f.print("<Application>\n");
    f.print("\t<InterboardSharedMemoryRegionService isBrelCoder=\"false\" version=\"2.0.0\">\n");
  } else {
    if (!f.open(description_file, "r+") || std::fseek(f.fp(), insertion_point, SEEK_SET) != 0)
      description_unwritable();
  }
  definition_line(f, b, producer, n);
  f.flush();
  // Taken after the flush, this offset lies between the new definition and the closing lines,
  // where the next region's line will start.
  insertion_point = std::ftell(f.fp());
  closing_lines(f);
  f.close();
}

// The checks and the description every region block starts with.
void region_head(ust_block* b, bool producer, element_counts& n) {
  // A region that no CAN_PORT lists ends the run with exit code 2 before anything is counted or
  // described.
  if (count_region_transports(b->cname) == 0) {
    host::set_text_colour(colour_transport_error);
    con("\n\n\n\n");
    con(producer ? "Error:  SH_MEM_PROD block %s must reference at least one physical transport block.\n"
                 : "Error:  SH_MEM_CONS block %s must reference at least one physical transport block.\n",
        b->name.c_str());
    con("\n\n\n\n");
    host::set_text_colour(colour_normal);
    coder_exit(2);
  }
  // Counting comes before describing because the definition line needs the counts; counting can
  // itself exit on non-consecutive entries.
  if (producer)
    count_prod_elements(b, n);
  else
    count_cons_elements(b, n);
  describe_region(b, producer, n);
}

// The connection of the region to its active bus while ENABLE holds.
void connect_lines(ust_block* b, const char* n) {
  // The connected branch is left open, so callers can add lines inside it before closing the
  // brace.
  f_code->print("     if ( %s == TRUE )\n", fv(b, "ENABLE"));
  f_code->print("     {\n");
  f_code->print("          sUVK_SharedMemoryRegion_%s_ActiveBus=%s;\n", n, fv(b, "ACTIVE_PORT"));
  f_code->print("          UVK_SharedMemoryRegion_%s_SetConnectivity( (uint8_T)UVK_SHAREDMEMORYREGION_CONNECTIVITY_"
                "CONNECTED );\n",
                n);
}
void disconnect_line(const char* n) {
  f_code->print("          UVK_SharedMemoryRegion_%s_SetConnectivity( (uint8_T)UVK_SHAREDMEMORYREGION_CONNECTIVITY_"
                "DISCONNECTED );\n",
                n);
}

void write_region(ust_block* b, int type) {
  const std::vector<ust_fld*> list = entries(b, type, prod_stride);
  // A group whose entries are all blank emits nothing, not even braces.
  bool any = false;
  for (ust_fld* e : list) any = any || !blank(*e, type);
  if (!any) return;
  const element_type& t = element_types[type];
  // The cname's quotes are dropped to form the generated function names.
  const std::string n = unquote(b->cname);
  out_file& f = *f_code;
  f.print("{\n");
  if (type == e_timer) {
    f.print("     uint32_T u32Seconds;\n");
    f.print("     int32_T i32Microseconds;\n");
  } else if (type != e_string) {
    f.print("     %s %s;\n", t.c_type, t.temp);
  }
  int j = 0;
  for (ust_fld* e : list) {
    // The index also advances past skipped uint8 entries, so each entry keeps its position in the
    // region.
    const int index = j++;
    const char* v = e->value.c_str();
    // Uint8 is the only type whose blank entries are skipped here.
    if (type == e_uint8 && blank(*e, type)) continue;
    if (type == e_timer) {
      // A linked timer input is copied field by field; a constant text is split by time_parts into
      // seconds and microseconds.
      if (e->src) {
        f.print("     u32Seconds = (uint32_T)%s.sec;\n", v);
        f.print("     i32Microseconds = (int32_T)%s.Usec;\n", v);
      } else {
        long sec = 0, usec = 0;
        time_parts(e->value, sec, usec);
        f.print("     u32Seconds = %ld;\n", sec);
        f.print("     i32Microseconds = %ld;\n", usec);
      }
      f.print("     UVK_SharedMemoryRegion_%s_WriteIndexTimer( (uint16_T)%dU, &u32Seconds, &i32Microseconds );\n\n",
              n.c_str(), index);
    } else if (type == e_string) {
      // Strings are written with a fixed length of 40.
      f.print("     UVK_SharedMemoryRegion_%s_WriteIndexString( (uint16_T)%dU, (uint8_T const* const)&%s, "
              "(uint8_T)40U );\n\n",
              n.c_str(), index, v);
    } else {
      f.print("     %s = (%s)%s;\n", t.temp, t.c_type, v);
      f.print("     UVK_SharedMemoryRegion_%s_WriteIndex%s( (uint16_T)%dU, &%s );\n\n", n.c_str(), t.suffix, index,
              t.temp);
    }
  }
  f.print("}\n");
}

// A consumer group: the defaults while the data is too old, the layout does
// not match or the region is off; else the region's values; and each age.
void read_region(ust_block* b, int type) {
  const element_type& t = element_types[type];
  const std::string n = unquote(b->cname);
  out_file& f = *f_code;
  ust_fld* g = group_of(b, t.group);
  // Called only for types whose count is nonzero (see gen_sh_mem_cons), so the group exists in
  // practice.
  if (!g) return;
  // Page counters are initialised at start-up only for regions that read a timer group.
  if (type == e_timer) f_init.print("UVK_SharedMemoryRegion_%s_InitializePageCounters( );\n", n.c_str());
  f.print("{\n");
  f.print("     uint32_T u32Age;\n");
  if (type == e_timer) {
    f.print("     uint32_T u32Seconds;\n");
    f.print("     int32_T i32Microseconds;\n");
  } else if (*t.value) {
    f.print("     %s %s;\n", t.c_type, t.value);
  }
  // Timeout, a configuration fault or a disabled region each select the defaults for every element
  // in this group.
  f.print("     boolean_T bUseDefaultValues = ( %s == TRUE ) || ( %s == TRUE ) || ( %s == FALSE );\n", fv(b, "TO"),
          fv(b, "CONFIG_FLT"), fv(b, "ENABLE"));
  int i = 0;
  // Each consumer record is four sub-fields; the fourth, the comment, is not used here. i is the
  // element index, so sub-fields 8..11 are element 2.
  for (size_t k = 0; k + cons_stride <= g->sub.size(); k += cons_stride) {
    const ust_fld& out = g->sub[k];
    const ust_fld& dflt = g->sub[k + 1];
    const ust_fld& age = g->sub[k + 2];
    const char* o = out.value.c_str();
    const char* d = dflt.value.c_str();
    f.print("     if ( bUseDefaultValues )\n");
    f.print("     {\n");
    if (type == e_timer) {
      // A blank timer default gives zero seconds and microseconds.
      if (dflt.value.empty()) {
        f.print("          %s.sec = 0U;\n", o);
        f.print("          %s.Usec = 0;\n", o);
      } else if (dflt.src) {
        f.print("          %s = %s;\n", o, d);
      } else {
        long sec = 0, usec = 0;
        time_parts(dflt.value, sec, usec);
        f.print("          %s.sec = %ld;\n", o, sec);
        f.print("          %s.Usec = %ld;\n", o, usec);
      }
    } else if (type == e_string) {
      f.print("          strcpy(%s, %s);\n", o, d);
    } else if (*t.value) {
      // For typed temporaries the default also lands in the temporary, so the copy after the if
      // covers both branches.
      f.print("          %s = (%s)%s;\n", t.value, t.c_type, d);
    } else {
      f.print("          %s = %s;\n", o, d);
    }
    f.print("     }\n");
    f.print("     else\n");
    f.print("     {\n");
    if (type == e_timer) {
      f.print("          UVK_SharedMemoryRegion_%s_ReadIndexTimer( (uint16_T)%dU, &u32Seconds, &i32Microseconds );\n\n",
              n.c_str(), i);
      f.print("          %s.sec = u32Seconds;\n", o);
      f.print("          %s.Usec = i32Microseconds;\n", o);
    } else if (type == e_string) {
      f.print("          UVK_SharedMemoryRegion_%s_ReadIndexString( (uint16_T)%dU, (uint8_T* const)&%s, (uint8_T)40U "
              ");\n\n",
              n.c_str(), i, o);
    } else if (*t.value) {
      f.print("          UVK_SharedMemoryRegion_%s_ReadIndex%s( (uint16_T)%dU, &%s );\n\n", n.c_str(), t.suffix, i,
              t.value);
    } else {
      f.print("          UVK_SharedMemoryRegion_%s_ReadIndex%s( (uint16_T)%dU, &%s );\n\n", n.c_str(), t.suffix, i, o);
    }
    f.print("     }\n");
    // Bool and the smaller integer types go from their temporary to the output; int32 and float32
    // were read straight into it.
    if (type == e_bool)
      f.print("     %s = (VLBOOLEAN)bValue;\n", o);
    else if (*t.value)
      f.print("     %s = (int)%s;\n", o, t.value);
    // The age is read for every element, whether defaults or region values were used.
    f.print("     UVK_SharedMemoryRegion_%s_ReadAge%s( (uint16_T)%dU, &u32Age );\n\n", n.c_str(), t.suffix, i);
    f.print("     %s = (int)u32Age;\n", age.value.c_str());
    ++i;
  }
  f.print("}\n");
}

}  // namespace

// Clears the per-run state, so the next run recreates the description file and rebuilds the
// transport index.
void reset_sh_mem() {
  xml_created = false;
  insertion_point = 0;
  transports_indexed = false;
  transports.clear();
}

// Builds the index on the first call of a run. A region that no port lists gets a shared static
// empty vector, so the returned reference stays valid.
const std::vector<ust_block*>& region_transports(const std::string& region_cname) {
  if (!transports_indexed) {
    for_each_block_of_type(block_tree, "CAN_PORT", index_transports, nullptr);
    transports_indexed = true;
  }
  static const std::vector<ust_block*> none;
  auto it = transports.find(region_cname);
  return it == transports.end() ? none : it->second;
}

int count_region_transports(const std::string& region_cname) {
  return static_cast<int>(region_transports(region_cname).size());
}

// Every type is counted for a producer.
void count_prod_elements(ust_block* b, element_counts& counts) {
  for (int t = 0; t < region_element_types; ++t) counts[static_cast<size_t>(t)] = count_group(b, t, prod_stride);
}

void count_cons_elements(ust_block* b, element_counts& counts) {
  // A consumer type whose enable field is not TRUE counts 0 and skips the consecutiveness check.
  for (int t = 0; t < region_element_types; ++t)
    counts[static_cast<size_t>(t)] =
        std::string(fv(b, element_types[t].enable)) == "TRUE" ? count_group(b, t, cons_stride) : 0;
}

void gen_sh_mem_active_bus_case(ust_block* port, ust_block* region) {
  // A bus that carries the region clears PORT_FLT; the case label is the CAN port's index plus
  // one.
  f_code->print("             case SH_MEM_REG_CAN_%d:\n", port->can_port_index() + 1);
  f_code->print("                %s=FALSE;\n", fv(region, "PORT_FLT"));
  f_code->print("                break;\n");
  f_code->print("\n");
}

void write_region_bool(ust_block* b) { write_region(b, e_bool); }
void write_region_uint8(ust_block* b) { write_region(b, e_uint8); }
void write_region_int8(ust_block* b) { write_region(b, e_int8); }
void write_region_uint16(ust_block* b) { write_region(b, e_uint16); }
void write_region_int16(ust_block* b) { write_region(b, e_int16); }
void write_region_uint32(ust_block* b) { write_region(b, e_uint32); }
void write_region_int32(ust_block* b) { write_region(b, e_int32); }
void write_region_float32(ust_block* b) { write_region(b, e_float32); }
void write_region_timer(ust_block* b) { write_region(b, e_timer); }
void write_region_string(ust_block* b) { write_region(b, e_string); }
void read_region_bool(ust_block* b) { read_region(b, e_bool); }
void read_region_uint8(ust_block* b) { read_region(b, e_uint8); }
void read_region_int8(ust_block* b) { read_region(b, e_int8); }
void read_region_uint16(ust_block* b) { read_region(b, e_uint16); }
void read_region_int16(ust_block* b) { read_region(b, e_int16); }
void read_region_uint32(ust_block* b) { read_region(b, e_uint32); }
void read_region_int32(ust_block* b) { read_region(b, e_int32); }
void read_region_float32(ust_block* b) { read_region(b, e_float32); }
void read_region_timer(ust_block* b) { read_region(b, e_timer); }
void read_region_string(ust_block* b) { read_region(b, e_string); }

void gen_sh_mem_prod(ust_block* b) {
  // The region starts disconnected. The generated code connects while ENABLE is TRUE and then
  // writes every non-blank group, in enum order.
  element_counts counts{};
  region_head(b, true, counts);
  const std::string n = unquote(b->cname);
  const char* c = n.c_str();
  f_init.print("UVK_SharedMemoryRegion_%s_SetConnectivity( (uint8_T)UVK_SHAREDMEMORYREGION_CONNECTIVITY_DISCONNECTED "
               ");\n",
               c);
  f_init.print("%s = 0;\n", fv(b, "VERSION_Z"));

  f_code->print("\n{\n");
  connect_lines(b, c);
  f_code->print("     }\n");
  f_code->print("     else\n");
  f_code->print("     {\n");
  disconnect_line(c);
  f_code->print("     }\n");
  f_code->print("}\n");
  for (auto writer : {write_region_bool, write_region_uint8, write_region_int8, write_region_uint16,
                      write_region_int16, write_region_uint32, write_region_int32, write_region_float32,
                      write_region_timer, write_region_string})
    writer(b);
}

void gen_sh_mem_cons(ust_block* b) {
  element_counts counts{};
  region_head(b, false, counts);
  const int period = period_ms(b);
  const std::string n = unquote(b->cname);
  const char* c = n.c_str();
  ust_fld* enable = find_block_field(b, "ENABLE");
  // A linked ENABLE drives ENABLED inside the generated branches; a constant one sets ENABLED once
  // at start-up.
  const bool enable_linked = enable && enable->src;
  f_init.print("UVK_SharedMemoryRegion_%s_SetConnectivity( (uint8_T)UVK_SHAREDMEMORYREGION_CONNECTIVITY_DISCONNECTED "
               ");\n",
               c);
  if (!enable_linked) f_init.print("%s = %s;\n", fv(b, "ENABLED"), fv(b, "ENABLE"));

  // A new SOURCE_ID is passed on once; one above 127 becomes 0.
  out_file& f = *f_code;
  const char* sid_z = fv(b, "SOURCE_ID_Z");
  f.print("\n{\n");
  // SOURCE_ID_Z keeps the last id seen, so the source address is set only when the id changes; a
  // new id of 200 sets address 0.
  f.print("     if(%s!=%s)\n", sid_z, fv(b, "SOURCE_ID"));
  f.print("     {\n");
  f.print("        %s=%s;\n", sid_z, fv(b, "SOURCE_ID"));
  f.print("        if(REAL_LEQ(%s,127))\n", sid_z);
  f.print("        {\n");
  f.print("           UVK_SharedMemoryRegion_%s_SetSourceAddress( %s);\n", c, sid_z);
  f.print("        }\n");
  f.print("        else\n");
  f.print("        {\n");
  f.print("           UVK_SharedMemoryRegion_%s_SetSourceAddress(0);\n", c);
  f.print("        }\n");
  f.print("     }\n");

  // PORT_FLT: ACTIVE_PORT names a bus that does not carry the region.
  connect_lines(b, c);
  if (enable_linked) f.print("          %s = TRUE;\n", fv(b, "ENABLED"));
  f.print("           switch (sUVK_SharedMemoryRegion_%s_ActiveBus)\n", c);
  f.print("           {\n");
  // One case per listing, in the order the CAN_PORT blocks were visited.
  for (ust_block* port : region_transports(b->cname)) gen_sh_mem_active_bus_case(port, b);
  f.print("             default:\n");
  f.print("                %s = TRUE;\n", fv(b, "PORT_FLT"));
  f.print("          }\n");
  f.print("     }\n");
  f.print("     else\n");
  f.print("     {\n");
  disconnect_line(c);
  if (enable_linked) f.print("          %s = FALSE;\n", fv(b, "ENABLED"));
  f.print("     }\n");

  // Page counters advance by the block's group period in milliseconds. The base tick is truncated
  // first, so 2.5 with period 4 gives 8.
  f.print("     UVK_SharedMemoryRegion_%s_IncrementPageCounters( %dU );\n", c, period);
  f.print("     %s = (int)UVK_SharedMemoryRegion_%s_GetMaximumAge( );\n", fv(b, "DATA_AGE"), c);
  // TO feeds bUseDefaultValues in every reader emitted below.
  f.print("     %s = ( %s > %s );\n", fv(b, "TO"), fv(b, "DATA_AGE"), fv(b, "TIMEOUT"));
  // RESET clears the version configuration error flag before CONFIG_FLT copies it.
  f.print("     if ( %s == TRUE )\n", fv(b, "RESET"));
  f.print("     {\n");
  f.print("          sUVK_SharedMemoryRegion_%s_VersionConfigErrorFlag = FALSE;\n", c);
  f.print("     }\n");
  f.print("     %s = sUVK_SharedMemoryRegion_%s_VersionConfigErrorFlag;\n", fv(b, "CONFIG_FLT"), c);
  f.print("}\n");

  void (*const readers[region_element_types])(ust_block*) = {
      read_region_bool,  read_region_uint8, read_region_int8,    read_region_uint16, read_region_int16,
      read_region_uint32, read_region_int32, read_region_float32, read_region_timer,  read_region_string};
  // Only types with a nonzero count are read, so disabled or empty groups emit no code.
  for (int t = 0; t < region_element_types; ++t)
    if (counts[static_cast<size_t>(t)] != 0) readers[t](b);
}
