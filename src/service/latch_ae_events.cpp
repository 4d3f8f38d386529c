#include "service/latch_ae_events.h"

#include "core/coder.h"
#include "core/userblock.h"
#include "core/util.h"

namespace {

// Positions of the records a description reads.
enum { EV_IN = 0, EV_COM_1 = 3, EV_COM_2 = 4, EV_SEV = 5 };
enum { BLK_BASE_SEV = 10, BLK_COM_SEP = 11 };

const ust_fld& event_field(const std::vector<ust_fld>& rpt, int k, int f) {
  return rpt.at(static_cast<size_t>(k * latch_ae_event_fields + f));
}

// The reference name of an output: its block's name, a point, its name.
std::string output_reference(const ust_fld& out) {
  if (!out.refname.empty()) return out.refname;
  if (out.blk) return out.blk->name + "." + out.name;
  return out.name;
}

}  // namespace

std::string latch_ae_event_text(const std::vector<ust_fld>& rpt, int k, const std::vector<ust_fld>& flds,
                                const ust_block* b) {
  const ust_fld& sep_fld = flds.at(BLK_COM_SEP);
  std::string sep = unquote(sep_fld.used_default && sep_fld.tpl ? sep_fld.tpl->dflt : sep_fld.value);
  std::string com1 = unquote(event_field(rpt, k, EV_COM_1).value);
  std::string com2 = unquote(event_field(rpt, k, EV_COM_2).value);
  std::string text;
  if (!com1.empty() && !com2.empty()) {
    text = com1 + sep + com2;
  } else if (!com1.empty() || !com2.empty()) {
    text = com1.empty() ? com2 : com1;
  } else {
    const ust_fld& in = event_field(rpt, k, EV_IN);
    if (in.src)
      text = resolve_userblock_name(output_reference(*in.src));
    else if (!in.refname.empty())
      text = in.refname;
    else
      text = b->name + "." + in.name;
  }
  if (static_cast<int>(text.size()) > latch_ae_description_max) {
    con("\n\n\n\n");
    con("ERROR:  LATCH_AE Event descriptions may not exceed %d characters in length \n\n", latch_ae_description_max);
    con("        \"%s\"\n", text.c_str());
    con("        is too long (%d characters)\n", static_cast<int>(text.size()));
    con("\n\n\n\n");
    coder_exit(2);
  }
  return text;
}

std::string latch_ae_event_line(const std::vector<ust_fld>& rpt, int k, const std::vector<ust_fld>& flds,
                                const ust_block* b) {
  std::string description = latch_ae_event_text(rpt, k, flds, b);
  const std::string& sev = event_field(rpt, k, EV_SEV).value;
  const std::string& base = flds.at(BLK_BASE_SEV).value;
  std::string severity = sev != "0" ? sev : base != "0" ? base : "500";
  return b->name + ".SEL_" + std::to_string(k + 1) + "," + description + ",," + severity;
}
