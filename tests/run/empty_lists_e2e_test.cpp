// A list written with no entries (the editor writes its count line 0, one
// placeholder entry of empty values and END_REPEAT) holds no entries: where
// its block takes an empty list it is coded as none, and the C compiles;
// where the block needs entries it is refused before anything is written,
// naming block and list.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/app_builder.h"
#include "core/templates.h"
#include "corpus.h"
#include "edit_support.h"
#include "e2e.h"
#include "gen_fixture.h"

namespace {

using namespace run_corpus;
using e2e::contains;
using gen_test::template_block;

const std::string rg10 = "\"10\"";

// The editor's form of a list of no entries, for a group template.
std::string empty_list(const fld_template* group) {
  std::ostringstream s;
  s << "0\n";
  gen_test::template_lines(s, group->sub, {}, {}, "1", nullptr);
  s << "END_REPEAT\n";
  return s.str();
}

// The application text with the lists `groups` of every block of type
// `type` written with no entries.
std::string with_empty_lists(const std::string& text, const std::string& type, const std::set<std::string>& groups) {
  const std::vector<std::string> lines = split_lines(text);
  std::string out;
  size_t i = 0, copied = 0;
  auto advance = [&] {
    ++i;
    while (i < lines.size() && is_comment(lines[i])) ++i;
  };
  std::function<void(const fld_template*, bool)> fields = [&](const fld_template* f, bool target) {
    for (; f && i < lines.size(); f = f->next) {
      if (f->kind == 1) {
        const size_t count_line = i;
        while (i < lines.size() && lines[i] != "END_REPEAT") {
          advance();
          fields(f->sub, false);
        }
        if (target && groups.count(f->name)) {
          for (; copied < count_line; ++copied) out += lines[copied] + "\n";
          out += empty_list(f);
          copied = i + 1;
        }
        advance();
      } else if (f->has_line()) {
        advance();
      }
    }
  };
  while (i < lines.size() && lines[i] != "END_HDR_INFO") ++i;
  advance();
  int found = 0;
  while (i < lines.size()) {
    const blk_template* t = lines[i].empty() ? nullptr : find_template(template_table, lines[i]);
    if (!t) break;
    found += t->name == type;
    advance();  // the name
    advance();  // the field count
    advance();
    fields(t->fields, t->name == type);
  }
  for (; copied < lines.size(); ++copied) out += lines[copied] + "\n";
  EXPECT_GT(found, 0) << "no " << type;
  return out;
}

// Every block type with a list its template lets go empty (a minimum of 0).
std::set<std::string> types_with_lists_that_may_be_empty() {
  load_template_table();
  std::set<std::string> types;
  for (const blk_template* b = template_table; b; b = b->next) {
    std::function<void(const fld_template*)> walk = [&](const fld_template* f) {
      for (; f; f = f->next)
        if (f->kind == 1) {
          if (f->rpt_min == 0) types.insert(b->name);
          walk(f->sub);
        }
    };
    walk(b->fields);
  }
  return types;
}

// Codes every block type whose template lets a list go empty with that list
// empty: in an application of the corpus that holds the type, or in a small
// one built for it. The workdir compiles the C of each run (and builds the
// small ones with the cross toolchain). The shared-memory regions, whose lists may all be
// empty, are coded so in their own tests (they need their transport); the
// model block MATLAB, whose model files are the user's, in its generator's.
TEST(EmptyLists, ListsABlockTakesEmptyCodeAsNone) {
  load_template_table();
  struct empty_case {
    const char* fixture;  // folder under tests/fixtures; none: a ZEPH application of the block alone
    const char* type;
    std::set<std::string> groups;
    std::function<std::string(const std::string&)> edit = nullptr;  // a further change of the text
    const char* console = "";  // what the run says of it
  };
  // The XCP security block of the CAN sessions, with neither resource list.
  auto xcp_security = [](const std::string& text) {
    return with_block(with_value(text, "XCP_CAN.XCP_SECURITY", "S.SEC"),
                      template_block("XCP_SECURITY", "S.SEC", {{"RATEGRP", rg10}}, {{"PGM", 0}, {"DAQ_CAL", 0}}));
  };
  const empty_case cases[] = {
      {"edits/b16_to_a", "B16_TO_A", {"RPT"}},
      {"edits/b32_to_i", "B32_TO_I", {"RPT"}},
      {"edits/b_to_str", "B_TO_STR", {"RPT"}},
      {"edits/i_to_an_a_deadband_b_function", "I_TO_AN", {"RPT"}},
      {"edits/i_to_str", "I_TO_STR", {"RPT"}},
      {"edits/a_name_b_name_i_name", "SAMP_HOLD", {"RPT"}},
      {"edits/j1939_ntw_write_i_j1939_dma", "J1939_DMA", {"RPT"}},
      {"edits/j1939_ntw_uds_can_uds_svc_10", "UDS_SVC_31", {"ROUTINES"}},
      {"edits/j1939_ntw_custom_ntw_xcp_can", "XCP_SECURITY", {}, xcp_security,
       "Warning:  XCP_SECURITY S.SEC leaves programming unprotected.\n"},
      {nullptr, "A_TO_16B", {"RPT"}},
      {nullptr, "B_TO_INT", {"RPT"}},
      {nullptr, "C_TO_F", {"RPT"}},
      {nullptr, "F_TO_C", {"RPT"}},
      {nullptr, "I_TO_32B", {"RPT"}},
  };
  std::set<std::string> covered = {"SH_MEM_PROD", "SH_MEM_CONS", "MATLAB"};
  for (const empty_case& c : cases) {
    SCOPED_TRACE(c.type);
    covered.insert(c.type);
    e2e::workdir w;
    e2e::result r;
    if (c.fixture) {
      const fixture fx{fs::path(FIXTURE_DIR) / c.fixture, "app"};
      const std::string original = e2e::read_file(fx.file());
      std::string text = c.edit ? c.edit(original) : original;
      if (!c.groups.empty()) text = with_empty_lists(text, c.type, c.groups);
      EXPECT_NE(text, original);
      place(w, fx, text);
      r = run_placed(w, fx, run_setup_of(fx));
    } else {
      gen_test::counts none;
      for (const std::string& g : c.groups) none[g] = 0;
      w.write("app.CDR", app::file(std::string(app::zeph) + template_block(c.type, "S.E", {{"RATEGRP", rg10}}, none)));
      r = w.run({"app", "AUTORUN"});
    }
    EXPECT_EQ(r.code, 0) << tail(r.out, 3000);
    EXPECT_TRUE(contains(r.out, c.console)) << tail(r.out, 3000);
  }
  EXPECT_EQ(covered, types_with_lists_that_may_be_empty());
}

// Every list whose template asks for entries (a minimum of 1 or more),
// top-level or inside another list's entry, is refused when written with
// none, naming block and list, before anything is built; the placeholder
// entry is never coded as an entry (an I_ADD of "mr_i[1] = \n + ;").
TEST(EmptyLists, AListTheBlockNeedsIsRefusedEmpty) {
  load_template_table();
  int lists = 0;
  for (const blk_template* b = template_table; b; b = b->next) {
    std::function<void(const fld_template*, bool)> walk = [&](const fld_template* f, bool nested) {
      for (; f; f = f->next) {
        if (f->kind != 1) continue;
        walk(f->sub, true);
        if (f->rpt_min < 1) continue;
        ++lists;
        const std::string list = f->name + (nested ? "1" : "");  // inside the first entry of its list
        SCOPED_TRACE(b->name + "." + list);
        gen_test::values v;
        if (b->fields->name == "RATEGRP") v["RATEGRP"] = rg10;
        e2e::workdir w;
        w.write("app.CDR", app::file(std::string(app::zeph) + template_block(b->name, "S.E", v, {{f->name, 0}})));
        const auto r = w.run({"app", "AUTORUN"}, passwords, password_env);
        EXPECT_EQ(r.code, 2) << tail(r.out, 2000);
        EXPECT_TRUE(contains(r.out, "\n\nERROR:  S.E." + list + ": has no entries: the block needs at least " +
                                        std::to_string(f->rpt_min) + "\n\n"))
            << tail(r.out, 2000);
        EXPECT_FALSE(contains(r.out, "Building the generated application"));
      }
    };
    walk(b->fields, false);
  }
  EXPECT_GT(lists, 150);
}

}  // namespace
