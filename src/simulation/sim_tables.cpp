/*
 * Declares simulated registers, register arrays and float or int variables, and adds signal-table
 * rows, writing each item's lines into every generated piece in one call so the pieces stay in
 * step. A register or variable gets its header declarations, an allocation in tmp_sim.cpp, a
 * zeroing line in f_sim1, a delete in f_sim2, a restore line in f_simC2 and a save line in
 * f_simC3, and sim_word_count grows by its size in 16-bit words. Restore and save step ss_buffer
 * by the same amounts in the same order, so both sides agree on the snapshot layout.
 */
#include "simulation/sim_tables.h"

#include <cstdio>

#include "core/userblock.h"
#include "simulation/sim_files.h"

namespace {

// The three declarations of one item in tmp_sim.h and its two later branches.
void declare_in_header(const char* type, const std::string& name) {
  // Every item is a pointer: the main header gets a C-linkage extern, f_simH1 the definition and
  // f_simH2 a plain extern.
  f_sim_h.print("extern \"C\" %s *%s;\n", type, name.c_str());
  f_simH1.print("%s *%s;\n", type, name.c_str());
  f_simH2.print("extern %s *%s;\n", type, name.c_str());
}

// The same spelling the other "wx%1lX" prints produce, e.g. address 0x11100200 gives "wx11100200".
std::string reg_name(uint32_t a) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "wx%1lX", ul(a));
  return buf;
}

// A variable takes four snapshot bytes, hence two words; the caller writes its own restore and
// save lines before advancing.
void declare_variable(const char* type, const std::string& name) {
  declare_in_header(type, name);
  f_sim_cpp.print("      %s = new %s;\n", name.c_str(), type);
  f_sim1.print("      *%s = 0;\n", name.c_str());
  f_sim2.print("   delete %s;\n", name.c_str());
  sim_word_count += 2;
}

// A variable's restore and save lines step four bytes on.
void advance_snapshot_variable() {
  // Called after the caller's copy lines, so ss_buffer moves past the value just copied.
  f_simC2.print("   ss_buffer = ss_buffer+4;\n");
  f_simC3.print("   ss_buffer = ss_buffer+4;\n");
}

}  // namespace

// A read register gets a case loading it into ti1 in f_simR, a written one a case storing Val in
// f_simT, and read-write gets both; any other access value gets no switch case but still every
// other line.
void dcl_sim_register(uint32_t a, int access) {
  declare_in_header("uint16", reg_name(a));
  f_sim_cpp.print("      wx%1lX = new uint16;\n", ul(a));
  f_sim1.print("      *wx%1lX = 0;\n", ul(a));
  f_sim2.print("   delete wx%1lX;\n", ul(a));
  auto read_case = [a] {
    f_simR.print("      case 0x%1lX:\n", ul(a));
    f_simR.print("         ti1 = *(Uint16 *)wx%1lX;\n", ul(a));
    f_simR.print("         break;\n");
  };
  auto write_case = [a] {
    f_simT.print("      case 0x%1lX:\n", ul(a));
    f_simT.print("         *(Uint16 *)wx%1lX = Val;\n", ul(a));
    f_simT.print("         break;\n");
  };
  if (access == SIM_READ) {
    read_case();
  } else if (access == SIM_WRITE) {
    write_case();
  } else if (access == SIM_READ_WRITE) {
    write_case();
    read_case();
  }
  // A register occupies two snapshot bytes, so ss_buffer steps by 2 here while variables step by
  // 4.
  f_simC2.print("   *(uint16*)wx%1lX=*(uint16*)ss_buffer;\n", ul(a));
  f_simC2.print("   ss_buffer = ss_buffer+2;\n");
  f_simC3.print("   *(uint16*)ss_buffer=*(uint16*)wx%1lX;\n", ul(a));
  f_simC3.print("   ss_buffer = ss_buffer+2;\n");
  f_simC4.print("   { &wx%1lX, \"wx%1lX\" },\n", ul(a), ul(a));
  sim_word_count += 1;
}

// Allocated with new[] as count words, zeroed over 2 * count bytes (count 8 clears 16 bytes) and
// freed with delete []; no switch cases are written for it.
void dcl_sim_register_array(uint32_t a, int count) {
  declare_in_header("uint16", reg_name(a));
  f_sim_cpp.print("      wx%1lX=new uint16[%d];\n", ul(a), count);
  f_sim1.print("      memset(wx%1lX, 0, %d);\n", ul(a), 2 * count);
  f_sim2.print("   delete [] wx%1lX;\n", ul(a));
  // Each generated loop copies one element and steps ss_buffer by 2 per pass, so the array takes 2
  // * count snapshot bytes.
  auto loop = [count](out_file& f, const std::string& body) {
    f.print("   for (i=0; i<%d; i++)\n", count);
    f.print("      {\n");
    f.put(body);
    f.print("      ss_buffer = ss_buffer+2;\n");
    f.print("      }\n");
  };
  const std::string n = reg_name(a);
  loop(f_simC2, "      " + n + "[i]=*(uint16*)ss_buffer;\n");
  loop(f_simC3, "      *(uint16*)ss_buffer=" + n + "[i];\n");
  f_simC4.print("   { &wx%1lX, \"wx%1lX\" },\n", ul(a), ul(a));
  sim_word_count += count;
}

void add_sim_table_entry(const std::string& copy_var, int access, uint32_t a, int sub_index, const ust_block* block,
                         const std::string& default_text, const std::string& text, int seq_no,
                         const std::string& pin, bool is_boolean) {
  const std::string name = resolve_userblock_name(block->name);
  // With seq_no 3, name PUMP and text "rpm" the description is "3 - PUMP rpm"; seq_no 0 drops the
  // number.
  std::string desc = seq_no != 0 ? std::to_string(seq_no) + " - " + name + " " + text : name + " " + text;
  std::string reg = reg_name(a);
  // sub_index 2 at 0x11300000 names "wx11300000_2"; zero or below keeps the plain register name.
  if (sub_index >= 1) {
    reg += '_';
    reg += std::to_string(sub_index);
  }
  std::string type = block->type();
  if (!pin.empty()) type += "_" + pin;
  // An empty default gives kind 'o', any default 'x'; input rows carry kind and letter (e.g.
  // "xB"), output rows the letter alone.
  const char kind = default_text.empty() ? 'o' : 'x';
  const char letter = is_boolean ? 'B' : 'A';
  // Each input row's copy line reads the next float at pb, so rows and packed values pair up by
  // order; an access other than SIM_READ or SIM_WRITE writes nothing.
  if (access == SIM_READ) {
    f_copy.print("   *%s=*(float *)pb; //%s\n", copy_var.c_str(), name.c_str());
    f_copy.print("   pb = pb + sizeof(float);\n");
    f_itab.print("\"\",\"%s\",\"%s\",\"%s\",\"\",\"%s\",\"%c%c\",\"AI_DEFAULT\",\"%s\",\"\",\"\",\"\"\n", type.c_str(),
                 default_text.c_str(), reg.c_str(), name.c_str(), kind, letter, desc.c_str());
  } else if (access == SIM_WRITE) {
    // Unlike the input side, copy_var is read here as a value, not written through as a pointer.
    f_simC1.print("   *(float *)pb = %s; //%s\n", copy_var.c_str(), name.c_str());
    f_simC1.print("   pb=pb+sizeof(float);\n");
    f_otab.print("\"\",\"%s\",\"%s\",\"%s\",\"\",\"%s\",\"%c\",\"AO_DEFAULT\",\"%s\",\"\",\"\",\"\"\n", type.c_str(),
                 default_text.c_str(), reg.c_str(), name.c_str(), letter, desc.c_str());
  }
}

// E.g. prefix PUMP1 and pin CurFb give "PUMP1_CurFb".
void dcl_sim_real_var(const std::string& prefix, const std::string& pin, std::string& name_out) {
  name_out = prefix + "_" + pin;
  declare_variable("float", name_out);
  f_simC2.print("   *%s=*(float*)ss_buffer;\n", name_out.c_str());
  f_simC3.print("   *(float*)ss_buffer=*%s;\n", name_out.c_str());
  advance_snapshot_variable();
}

// The same as the float variant, with the snapshot copies made through int pointers.
void dcl_sim_int_var(const std::string& prefix, const std::string& pin, std::string& name_out) {
  name_out = prefix + "_" + pin;
  declare_variable("int", name_out);
  f_simC2.print("   *(int*)%s=*(int*)ss_buffer;\n", name_out.c_str());
  f_simC3.print("   *(int*)ss_buffer=*(int*)%s;\n", name_out.c_str());
  advance_snapshot_variable();
}
