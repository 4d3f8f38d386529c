// The whole template table: the vocabulary, its conventions, and that the
// reader takes a block of every type.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "core/templates.h"
#include "gen_fixture.h"

namespace {

// Reads whitespace-separated name and category pairs; a repeated name keeps its last category. A
// missing file yields an empty map, which the 316-entry assertion then catches.
std::map<std::string, std::string> expected_types() {
  std::map<std::string, std::string> m;
  std::ifstream in(std::string(FIXTURE_DIR) + "/../core/template_types.txt");
  for (std::string name, cat; in >> name >> cat;) m[name] = cat;
  return m;
}

// The value lines of one instance of the fields from f on.
void write_fields(std::ostringstream& out, const fld_template* f) {
  // For a repeat group (kind 1) it writes the record count, that is the sub-entries that are
  // groups or have a direction. It then writes one instance of the sub-fields recursively and
  // closes with END_REPEAT. A RATEGRP line gets the last rate the template allows, or "10" if it
  // lists none. Other value lines stay blank for the template default, and fields without a line,
  // such as labels, write nothing.
  for (; f; f = f->next) {
    if (f->kind == 1) {
      int records = 0;
      for (auto* s = f->sub; s; s = s->next)
        if (s->kind == 1 || !s->dir.empty()) ++records;
      out << records << "\n";
      write_fields(out, f->sub);
      out << "END_REPEAT\n";
    } else if (f->has_line()) {
      if (f->name == "RATEGRP")
        out << (f->type.empty() ? "\"10\"" : f->type.back()) << "\n";
      else
        out << "\n";  // the template default
    }
  }
}

}  // namespace

// Every loaded type must appear in the file with the same category and a non-empty description.
// The per-category counts must match the file's, so a type moved between categories is caught even
// when the total stays 316.
TEST(TemplateTable, HoldsEveryTypeInItsCategory) {
  load_template_table();
  auto want = expected_types();
  ASSERT_EQ(want.size(), 316u);
  std::map<std::string, int> cats, want_cats;
  for (const auto& [n, c] : want) ++want_cats[c];
  int n = 0;
  for (auto* t = template_table; t; t = t->next, ++n) {
    ASSERT_TRUE(want.count(t->name)) << t->name;
    EXPECT_EQ(t->category, want[t->name]) << t->name;
    EXPECT_FALSE(t->descr.empty()) << t->name;
    ++cats[t->category];
  }
  EXPECT_EQ(n, 316);
  EXPECT_EQ(cats, want_cats);
  EXPECT_EQ(want_cats["PROCESS"], 125);
  EXPECT_EQ(want_cats["DIST_IO1"], 45);
}

// Checks four rules. Every B_ENABLE is an input with NTCW attributes and default TRUE. Every
// output-direction field carries X in its attributes. Every type outside the list starts with a
// quoted-rate RATEGRP setting. Every named plain field inside a repeat group ends in an
// underscore, so the record index can be appended to it.
TEST(TemplateTable, RateGroupAndEnableConventions) {
  load_template_table();
  const std::set<std::string> without = {
      "A_TUNE", "B_TUNE", "COIL_CNFG", "EGD_A", "EGD_I", "EVENT_STAT", "FBUS_AI", "FBUS_AIO", "FBUS_AO",
      "FBUS_BI", "FBUS_BO", "FBUS_ESTAT", "FBUS_INITA", "FBUS_INITB", "HMI_ENUM", "HMI_PT", "INTERFACE",
      "I_TUNE", "ZEPH", "ZEPH_ANALOG", "ZEPH_AUX", "ZEPH_B_IN", "ZEPH_B_OUT", "ZEPH_EID", "ZEPH_ETH_CFG",
      "ZEPH_MAIN", "ZEPH_TEMPERATURE", "JV_AIO_10C", "JV_BI_16C", "JV_BO_16C", "JV_RTD_8C", "JV_TC_8C",
      "MOD232PORT", "MOD_PORT", "PASSWORD", "QSERV_HDR", "QUICKCONF", "QUICKSERV", "READ_A", "READ_B",
      "READ_BYTE", "READ_I", "RT_CAN_NTW", "SECURE", "SIO232PORT", "SIO_PORT", "S_TUNE", "SYS_INFO", "TCP_P",
      "T_TUNE", "UDP_P", "UDS_DID_ORDER", "VLSPL", "WRITE_A", "WRITE_B", "WRITE_I", "WR_BYTE", "XCP_CAN"};
  // A set drops duplicates, so a name typed twice would make this count fall below 58.
  ASSERT_EQ(without.size(), 58u);
  for (auto* t = template_table; t; t = t->next) {
    bool has = false;
    for (auto* f = t->fields; f; f = f->next) {
      if (f->name == "RATEGRP") has = true;
      if (f->name == "B_ENABLE") {
        EXPECT_EQ(f->dir, "<") << t->name;
        EXPECT_EQ(f->attrs, "NTCW") << t->name;
        EXPECT_EQ(f->dflt, "TRUE") << t->name;
      }
      if (f->dir.find('>') != std::string::npos) {
        EXPECT_NE(f->attrs.find('X'), std::string::npos) << t->name;
      }
    }
    if (without.count(t->name)) {
      EXPECT_FALSE(has) << t->name;
    } else {
      ASSERT_NE(t->fields, nullptr) << t->name;
      EXPECT_EQ(t->fields->name, "RATEGRP") << t->name;
      EXPECT_EQ(t->fields->dir, ":") << t->name;
      EXPECT_EQ(t->fields->type_letter(), '"') << t->name;
    }
    for (auto* f = t->fields; f; f = f->next) {
      if (f->kind != 1) continue;
      for (auto* s = f->sub; s; s = s->next) {
        if (!s->name.empty() && s->kind == 0) {
          EXPECT_EQ(s->name.back(), '_') << t->name << "." << s->name;
        }
      }
    }
  }
  // The 48 records match the field count used by the SYS_INFO block text in the pass tests.
  EXPECT_EQ(template_record_count(find_template(template_table, "SYS_INFO")), 48);
}

// Builds one application holding a block of every type, named BLK_<type> with its position as
// block ID. It reads the application back and checks each block's field count against its
// template. The 316 read blocks confirm that no type was rejected.
TEST(TemplateTable, ReaderTakesABlockOfEveryType) {
  gen_fixture g;
  std::ostringstream app;
  int n = 0;
  for (auto* t = template_table; t; t = t->next, ++n) {
    app << t->name << "\nBLK_" << t->name << "\n" << template_record_count(t) << " field count; Block ID = " << n
        << "\n";
    write_fields(app, t->fields);
  }
  g.read(app.str());
  int read = 0;
  walk_blocks(block_tree, [&](ust_block* b) {
    ++read;
    EXPECT_EQ(b->nflds(), template_record_count(b->tpl)) << b->name;
  });
  EXPECT_EQ(read, 316);
}
