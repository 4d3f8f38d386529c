// XCP seed and key: the routines of an XCP_SECURITY block that hand the
// application's seeds to the master and check its keys, and the block's code.
#include <algorithm>
#include <cctype>
#include <vector>

#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/pieces.h"
#include "core/platform.h"
#include "core/rc.h"
#include "core/util.h"
#include "diagnostics/xcp.h"
#include "diagnostics/xcp_kit.h"

using namespace xcp_kit;

namespace {

// What read_security takes from an XCP_SECURITY block: the instances of the PGM group, the
// instances of the DAQ_CAL group, and those of every SEC_KEY_ record inside DAQ_CAL gathered into
// one keys list. pgm_on and cal_on hold whether the first instance's enable text reads true.
struct security {
  std::vector<instance> pgm, cal, keys;
  bool pgm_on = false, cal_on = false;
};

security read_security(ust_block* b) {
  security s;
  if (ust_fld* g = group(b, "PGM")) s.pgm = instances(g->sub, "P_ENABLE_");
  if (ust_fld* g = group(b, "DAQ_CAL")) {
    s.cal = instances(g->sub, "ENABLE_");
    // Each SEC_KEY_ record in DAQ_CAL has its own sub list. The instances of all of them are
    // appended in record order, so keys is one list for the whole block.
    for (const ust_fld& f : g->sub)
      if (f.tpl && f.tpl->name == "SEC_KEY_") {
        std::vector<instance> k = instances(f.sub, "KEY_SZ_");
        s.keys.insert(s.keys.end(), k.begin(), k.end());
      }
  }
  // Only the first instance decides. An empty group leaves the flag false, and the generated
  // routines then give that resource no seed branch and refuse its unlock.
  s.pgm_on = !s.pgm.empty() && is_true_text(s.pgm[0].text("P_ENABLE_"));
  s.cal_on = !s.cal.empty() && is_true_text(s.cal[0].text("ENABLE_"));
  return s;
}

const ust_fld* out_field(ust_block* b, const char* name) { return find_block_field(b, name); }

// Writes XcpApp_GetSeed into f_XCP_Slave. The generated routine copies the application's seed for
// the requested resource into the session's row of g_u8Xcp_SeedBuffer. At the same moment it
// copies the matching expected key into <key>buf[sessionId], which is what XcpApp_UnlockResource
// later compares against.
void write_get_seed(ust_block* b, const security& s) {
  out_file& o = f_XCP_Slave;
  o.print("void XcpApp_GetSeed( NativeVar_U sessionId, uint8 resource, Xcp_Seed_t* XCP_STATE_TYPE * ppSeed, "
          "Xcp_StatePtr8 pSeedLen )\n");
  o.print("{\n");
  o.print("    NativeVar_U uSeedLength = XCP_MAX_SEED_LENGTH;\n");
  o.print("    uint8_T current_app_seedbuffer[XCP_MAX_SEED_LENGTH];\n");
  o.print("    NativeVar_U i;\n\n");
  o.print("    for (i = 0; i < XCP_MAX_SEED_LENGTH; i++)\n");
  o.print("       current_app_seedbuffer[i] = 0;\n");
  // A session number out of range gets a zero-length seed that points at row 0, and no buffer is
  // written.
  o.print("    if (sessionId >= g_u8XCPSessionCount)\n");
  o.print("    {\n");
  o.print("       *ppSeed = g_u8Xcp_SeedBuffer[0];\n");
  o.print("       *pSeedLen = (uint8_T)0;\n");
  o.print("       return;\n");
  o.print("    }\n");
  // A resource with no branch below keeps length 0, so the master receives an empty seed.
  o.print("    uSeedLength = 0;\n");
  if (s.pgm_on) {
    const instance& p = s.pgm[0];
    o.print("    if (resource == XCP_RESOURCE_PGM)\n");
    o.print("    {\n");
    o.print("       uSeedLength = %d;\n", p.number("P_SEED_SZ_"));
    o.print("       for (i = 0; i < %d; i++)\n", p.number("P_SEED_SZ_"));
    o.print("          current_app_seedbuffer[i] = %s[i];\n", p.array("P_SEED_NM_").c_str());
    o.print("       for (i = 0; i < %d; i++)\n", p.number("P_KEY_SZ_"));
    o.print("          %sbuf[sessionId][i] = %s[i];\n", p.array("P_KEY_NM_").c_str(), p.array("P_KEY_NM_").c_str());
    o.print("    }\n");
  }
  if (s.cal_on) {
    const instance& q = s.cal[0];
    o.print("    if ((resource == XCP_RESOURCE_CAL_PAG) || (resource == XCP_RESOURCE_DAQ)) \n");
    o.print("    {\n");
    o.print("       uSeedLength = %d;\n", q.number("SEED_SZ_"));
    o.print("       for (i = 0; i < %d; i++)\n", q.number("SEED_SZ_"));
    o.print("          current_app_seedbuffer[i] = %s[i];\n", q.array("SEED_NAME_").c_str());
    // For a CAL/PAG or DAQ request every level's key is copied, because the level the master wants
    // is only known when its key arrives.
    for (const instance& k : s.keys) {
      o.print("       for (i = 0; i < %d; i++)\n", k.number("KEY_SZ_"));
      o.print("          %sbuf[sessionId][i] = %s[i];\n", k.array("KEY_NAME_").c_str(), k.array("KEY_NAME_").c_str());
    }
    o.print("    }\n");
  }
  o.print("    for (i = 0; i < XCP_MAX_SEED_LENGTH; i++)\n");
  o.print("       g_u8Xcp_SeedBuffer[sessionId][i] = current_app_seedbuffer[i];\n");
  o.print("    *ppSeed = g_u8Xcp_SeedBuffer[sessionId];\n");
  o.print("    *pSeedLen = (uint8_T)uSeedLength;\n");
  // When the block has a REQST_TMP field, the routine also sets that signal, and gen_xcp_security
  // turns it into a one-cycle REQUEST.
  if (const ust_fld* t = out_field(b, "REQST_TMP")) o.print("    %s= TRUE;\n", t->value.c_str());
  o.print("}\n\n");
}

// Writes XcpApp_GetKeyBuffer and the per-session key lengths. The generated routine gives the
// master's key bytes the session's row of g_u8Xcp_KeyBuffer and records the announced length,
// which XcpApp_UnlockResource compares with the expected one; a returned 0 refuses a key longer
// than XCP_MAX_KEY_LENGTH.
void write_get_key_buffer() {
  out_file& o = f_XCP_Slave;
  f_hdr.print(
      "extern NativeVar_S  XcpApp_GetKeyBuffer( NativeVar_U sessionId, uint8 resource, Xcp_Key_t* XCP_STATE_TYPE * "
      "ppKey, uint8 keyLen );\n");
  f_hdr.print("extern uint8_T g_u8Xcp_KeyLength[XCP_TCP_SESSION_COUNT + XCP_CAN_SESSION_COUNT];\n");
  f_ram.print("uint8_T g_u8Xcp_KeyLength[XCP_TCP_SESSION_COUNT + XCP_CAN_SESSION_COUNT];\n");
  o.print("NativeVar_S  XcpApp_GetKeyBuffer( NativeVar_U sessionId, uint8 resource, Xcp_Key_t* XCP_STATE_TYPE * ppKey, "
          "uint8 keyLen )\n");
  o.print("{\n");
  o.print("    /* 0 means that a key of this length cannot be supported */\n");
  o.print("    if ((keyLen > XCP_MAX_KEY_LENGTH) || (sessionId >= g_u8XCPSessionCount))\n");
  o.print("       return 0;\n");
  o.print("    g_u8Xcp_KeyLength[sessionId] = keyLen;\n");
  o.print("    *ppKey = g_u8Xcp_KeyBuffer[sessionId];\n");
  o.print("    return 1;\n");
  o.print("}\n\n");
}

// Writes XcpApp_UnlockResource, which compares the received key with the copy taken when the seed
// was handed out. For PGM the comparison starts at byte 0. For CAL/PAG and DAQ the first received
// byte is the requested level, so the comparison starts at byte 1 and the received length must be
// one more than that level's KEY_SZ_; for example, KEY_SZ_ 4 needs keyLen 5.
void write_unlock(const security& s) {
  out_file& o = f_XCP_Slave;
  // The expected-key buffer is file static in the generated code, so all sessions share it; it
  // holds XCP_MAX_KEY_LENGTH bytes.
  o.print("static uint8_T current_app_keybuffer[XCP_MAX_KEY_LENGTH];\n");
  o.print("NativeVar_S XcpApp_UnlockResource( NativeVar_U sessionId, uint8 resource, uint8 accessLevel, Xcp_StatePtr8 "
          "newAccessLevel  )\n");
  o.print("{\n");
  o.print("    NativeVar_U i;\n");
  o.print("    NativeVar_U j;\n");
  o.print("    NativeVar_U validationStart = 0;\n");
  o.print("    NativeVar_U uKeyLength = XCP_MAX_KEY_LENGTH;\n");
  o.print("    NativeBool bCanUnlock = TRUE;\n");
  o.print("    NativeVar_U uReceived;\n\n");
  o.print("    if (sessionId >= g_u8XCPSessionCount)\n");
  o.print("       return FALSE;\n");
  o.print("    uReceived = g_u8Xcp_KeyLength[sessionId];\n");
  o.print("    if (resource == XCP_RESOURCE_PGM)\n");
  o.print("    {\n");
  if (s.pgm_on) {
    const instance& p = s.pgm[0];
    o.print("       uKeyLength = %d;\n", p.number("P_KEY_SZ_"));
    o.print("       for (i = 0; i < uKeyLength; i++)\n");
    o.print("          current_app_keybuffer[i] = %sbuf[sessionId][i];\n", p.array("P_KEY_NM_").c_str());
    o.print("       if (uReceived != uKeyLength)\n");
    o.print("          bCanUnlock = FALSE;\n");
  } else {
    o.print("       return FALSE; /*programming security is not enabled in this application*/\n");
  }
  o.print("    }\n");
  o.print("    else if ((resource == XCP_RESOURCE_CAL_PAG) || (resource == XCP_RESOURCE_DAQ))\n");
  o.print("    {\n");
  if (s.cal_on) {
    // The requested level is reported back first. A request at or below the current access level
    // is a lowering: it clears the received key and is granted only for level 0 or a configured
    // LEVEL_.
    o.print("       *newAccessLevel = g_u8Xcp_KeyBuffer[sessionId][0];\n");
    o.print("       /* Allow lowering of access if the lower level is defined*/\n");
    o.print("       if (g_u8Xcp_KeyBuffer[sessionId][0] <= accessLevel)\n");
    o.print("       {\n");
    o.print("          for (i = 0; i < XCP_MAX_KEY_LENGTH; i++)\n");
    o.print("             g_u8Xcp_KeyBuffer[sessionId][i] = 0;\n");
    o.print("          if (*newAccessLevel == 0)\n");
    o.print("             return TRUE;\n");
    for (const instance& k : s.keys) {
      o.print("          if (*newAccessLevel == %d)\n", k.number("LEVEL_"));
      o.print("             return TRUE;\n");
    }
    o.print("          return FALSE;\n");
    o.print("       }\n");
    o.print("       switch(g_u8Xcp_KeyBuffer[sessionId][0])\n");
    o.print("       {\n");
    // One case per configured level. gen_xcp_seed_key has already refused duplicate levels, so no
    // case label repeats.
    for (const instance& k : s.keys) {
      o.print("          case %d:\n", k.number("LEVEL_"));
      o.print("             uKeyLength = %d;\n", k.number("KEY_SZ_"));
      o.print("             for (i = 0; i < uKeyLength; i++)\n");
      o.print("                current_app_keybuffer[i] = %sbuf[sessionId][i];\n", k.array("KEY_NAME_").c_str());
      o.print("             break;\n");
    }
    o.print("          default:\n");
    o.print("             bCanUnlock = FALSE;\n");
    o.print("             break;\n");
    o.print("       }\n");
    o.print("       if (uReceived != uKeyLength + 1)\n");
    o.print("          bCanUnlock = FALSE;\n");
    o.print("       /* the first byte of the key is the requested level */\n");
    o.print("       validationStart = 1;\n");
  } else {
    o.print("       return FALSE; /*daq/cal security is not enabled in this application*/\n");
    o.print("       /* the first byte of the key is the requested level */\n");
    o.print("       validationStart = 1;\n");
  }
  o.print("    }\n");
  o.print("    else\n");
  o.print("    {\n");
  o.print("       bCanUnlock = FALSE; /* unknown or unsupported resource */\n");
  o.print("    }\n");
  o.print("    if (bCanUnlock == TRUE)\n");
  o.print("    {\n");
  o.print("       /* every byte is compared, whatever the first difference */\n");
  o.print("       for (i = validationStart, j = 0; j < uKeyLength; i++, j++)\n");
  o.print("          if (g_u8Xcp_KeyBuffer[sessionId][i] != current_app_keybuffer[j])\n");
  o.print("             bCanUnlock = FALSE;\n");
  o.print("    }\n");
  // The received key is wiped whatever the outcome, so the same bytes cannot unlock a second time.
  o.print("    for (i = 0; i < XCP_MAX_KEY_LENGTH; i++)\n");
  o.print("       g_u8Xcp_KeyBuffer[sessionId][i] = 0;\n");
  o.print("    return bCanUnlock;\n");
  o.print("}\n\n");
}

}  // namespace

// Emits the security buffers and the three XcpApp routines for the one allowed XCP_SECURITY block.
// The checks come first: one block, at most one PGM and one DAQ_CAL instance, at most 15 keys, and
// unique levels from 0 to 15. Each failed check prints a framed message and exits with code 2.
void gen_xcp_seed_key(const std::string&, ust_block* b, void*) {
  if (++xcp_security_block_count > 1) framed_error(fmt("Error:  Only %d XCP_SECURITY definitions are allowed on this platform.\n", 1));
  const security s = read_security(b);
  if (s.pgm.size() > 1) framed_error(fmt("Error:  Only %d XCP_SECURITY PRGM_SEC definitions are allowed on this platform.\n", 1));
  if (s.cal.size() > 1)
    framed_error(fmt("Error:  Only %d XCP_SECURITY DAQ_CAL_SEC definitions are allowed on this platform.\n", 1));
  if (s.keys.size() > 15)
    framed_error(fmt("Error:  Only %d XCP_SECURITY SEC_KEY definitions are allowed on this platform.\n", 15));
  bool used[16] = {};
  for (const instance& k : s.keys) {
    const int level = k.number("LEVEL_");
    // used marks the levels already seen. A level outside 0..15 is caught before it indexes used,
    // and it is reported with the same duplicate message.
    if (level < 0 || level > 15 || used[level]) {
      con("\n\n\n\n");
      con("Error:  Each SEC_KEY Level definition in XCP_SECURITY.DAQ_CAL_SEC.SEC_KEY_ must be unique.\n");
      con("Error:  Level %d has been defined more than once.\n", level);
      con("\n\n\n\n");
      coder_exit(2);
    }
    used[level] = true;
  }
  // Both buffers take the largest configured size, with a floor of 6. For example, P_SEED_SZ_ 4
  // and SEED_SZ_ 8 give XCP_MAX_SEED_LENGTH 8. Key sizes 4 and 10 give XCP_MAX_KEY_LENGTH (10 +
  // 1), where the extra byte carries the level that leads a CAL/DAQ key. PGM sizes count even when
  // PGM is not enabled.
  int seed = 6, key = 6;
  if (!s.pgm.empty()) {
    seed = std::max(seed, s.pgm[0].number("P_SEED_SZ_"));
    key = std::max(key, s.pgm[0].number("P_KEY_SZ_"));
  }
  if (!s.cal.empty()) seed = std::max(seed, s.cal[0].number("SEED_SZ_"));
  for (const instance& k : s.keys) key = std::max(key, k.number("KEY_SZ_"));
  f_hdr.print("#define XCP_MAX_SEED_LENGTH %d\n", seed);
  f_hdr.print("extern uint8_T g_u8Xcp_SeedBuffer[XCP_TCP_SESSION_COUNT + XCP_CAN_SESSION_COUNT][XCP_MAX_SEED_LENGTH];\n");
  f_ram.print("uint8_T g_u8Xcp_SeedBuffer[XCP_TCP_SESSION_COUNT + XCP_CAN_SESSION_COUNT][XCP_MAX_SEED_LENGTH];\n");
  f_hdr.print("#define XCP_MAX_KEY_LENGTH (%d + 1)\n", key);
  f_hdr.print("extern uint8_T g_u8Xcp_KeyBuffer[XCP_TCP_SESSION_COUNT + XCP_CAN_SESSION_COUNT][XCP_MAX_KEY_LENGTH];\n");
  f_ram.print("uint8_T g_u8Xcp_KeyBuffer[XCP_TCP_SESSION_COUNT + XCP_CAN_SESSION_COUNT][XCP_MAX_KEY_LENGTH];\n");
  // snapshot declares the per-session copy <name>buf, which XcpApp_GetSeed fills and
  // XcpApp_UnlockResource reads. Its second size is the key's own size, not the maximum.
  auto snapshot = [](const std::string& name, int size) {
    f_hdr.print("extern uint8 %sbuf[XCP_TCP_SESSION_COUNT + XCP_CAN_SESSION_COUNT][%d];\n", name.c_str(), size);
    f_ram.print("uint8 %sbuf[XCP_TCP_SESSION_COUNT + XCP_CAN_SESSION_COUNT][%d];\n", name.c_str(), size);
  };
  if (s.pgm_on) {
    const instance& p = s.pgm[0];
    // For the application's seed and key arrays only extern declarations are written; nothing for
    // them goes to f_ram.
    f_hdr.print("extern uint8 %s[%d];\n", p.array("P_SEED_NM_").c_str(), p.number("P_SEED_SZ_"));
    f_hdr.print("extern uint8 %s[%d];\n", p.array("P_KEY_NM_").c_str(), p.number("P_KEY_SZ_"));
    snapshot(p.array("P_KEY_NM_"), p.number("P_KEY_SZ_"));
  }
  if (s.cal_on) {
    const instance& q = s.cal[0];
    f_hdr.print("extern uint8 %s[%d];\n", q.array("SEED_NAME_").c_str(), q.number("SEED_SZ_"));
    for (const instance& k : s.keys) {
      f_hdr.print("extern uint8 %s[%d];\n", k.array("KEY_NAME_").c_str(), k.number("KEY_SZ_"));
      snapshot(k.array("KEY_NAME_"), k.number("KEY_SZ_"));
    }
  }
  // The routines come after the macros and buffers they name. write_get_seed and write_unlock read
  // the same security record, so the <key>buf names they use agree.
  write_get_seed(b, s);
  write_get_key_buffer();
  write_unlock(s);
}

// Writes the block's per-cycle code into f_code. REQUEST is TRUE for one cycle after
// XcpApp_GetSeed set REQST_TMP. Then each session's access level sets that level's TACCESS_, which
// is copied into ACCESS_ and cleared. Without pf_xcp the run stops; in simulation, or before the
// XCP frame exists, nothing is written.
void gen_xcp_security(ust_block* b) {
  if (!pf_xcp) {
    con("\n\n\n\n");
    con("Error:  XCP_SECURITY is not supported on this platform.\n");
    con("\n\n\n\n");
    coder_exit(2);
  }
  if (simulate_mode || !xcp_frame_written()) return;
  out_file& c = *f_code;
  const char* request = find_block_field(b, "REQUEST")->value.c_str();
  const char* tmp = find_block_field(b, "REQST_TMP")->value.c_str();
  c.print("if (%s)\n", tmp);
  c.print("{\n");
  c.print("   %s=TRUE;\n", request);
  c.print("   %s=FALSE;\n", tmp);
  c.print("}\n");
  c.print("else\n");
  c.print("   %s=FALSE;\n", request);
  const security s = read_security(b);
  // A level held by any session sets its TACCESS_. A level with no SEC_KEY_ falls to default and
  // sets nothing.
  c.print("for(ti1=0;ti1<g_u8XCPSessionCount;ti1++)\n");
  c.print("   switch(Xcp_Sessions[ti1].accessLevel)\n");
  c.print("   {\n");
  for (const instance& k : s.keys) {
    c.print("      case %d:\n", k.number("LEVEL_"));
    c.print("         %s=TRUE;\n", k.get("TACCESS_")->value.c_str());
    c.print("         break;\n");
  }
  c.print("      default:\n");
  c.print("         break;\n");
  c.print("   }\n");
  // TACCESS_ is cleared after it is copied, so ACCESS_ reflects only this cycle's sessions and
  // drops to FALSE once no session holds the level.
  for (const instance& k : s.keys) {
    const char* t = k.get("TACCESS_")->value.c_str();
    c.print("if(%s==TRUE)\n", t);
    c.print("{\n");
    c.print("   %s=%s;\n", k.get("ACCESS_")->value.c_str(), t);
    c.print("   %s=FALSE;\n", t);
    c.print("}\n");
    c.print("else\n");
    c.print("   %s=FALSE;\n", k.get("ACCESS_")->value.c_str());
  }
}
