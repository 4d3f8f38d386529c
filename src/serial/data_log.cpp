// The RAM data logger DATA_LOG of the ZEPH target: analog and boolean
// signals sampled into a ring buffer every so many cycles of the block's
// group between a start and a stop input, and a process of the block's own
// that prints the buffer as text over a port or mails it over SMTP as an
// attachment.
#include <string>

#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/pieces.h"
#include "core/platform.h"
#include "core/rategroups.h"
#include "core/rc.h"
#include "core/util.h"
#include "core/value_checks.h"
#include "serial/serial.h"

// The number of DATA_LOG blocks generated so far; it numbers DLogLocationVal and limits other
// platforms to one block.
int data_log_count = 0;

void reset_data_log_state() {
  data_log_count = 0;
  data_log_declared = 0;
}

namespace {

// Field slots of the DATA_LOG block, numbered from 1 in field order; v(), f() and val() take these
// numbers.
enum {
  S_ENABLE = 1, S_START_LOG, S_START_TEMP, S_PAUSE_LOG, S_STOP_LOG, S_STOP_TEMP, S_RAM_DRIVE, S_G_MEM, S_MEM_SEL,
  S_MEM_SIZE, S_MEM_SIZE_KB, S_FILE_INDEX, S_P_DELAY, S_PORT_FILE, S_PRINT, S_PRINT_TEMP, S_STOP_PRINT, S_PSTOP_TEMP,
  S_REAL_TIME, S_PORT_SEL, S_P_TEMP, S_F_PORT, S_T_PORT, S_MAC_TEXT, S_RTU_TEMP, S_NET_ADDR, S_LOG_RATE, S_T_RATE1,
  S_T_RATE2, S_EMAIL_TO, S_EMAIL_FROM, S_EMAIL_SBJ, S_EMAIL_SEL, S_EMAIL_PORT, S_EMAIL_STS, S_P_ERROR, S_PRINTING,
  S_PRINTING_T, S_BUF_FULL, S_BUF_TEMP, S_COLLECTING, S_MAX_SEC, S_SEC_TEMP, S_EDGE, S_TIME_SAV, S_RPTB, S_RPTA
};
// Each entry of the two groups: its tag, then its signal.
enum { R_STR, R_IN, PER_ENTRY };

// Shows the two message lines between blank lines on the console and stops the coder with exit
// code 2.
[[noreturn]] void framed_error(const char* first, const char* second) {
  con("\n\n\n\n");
  con("%s", first);
  con("%s", second);
  con("\n\n\n\n");
  coder_exit(2);
}

// The sizes of one block's buffer.
struct layout {
  int na = 0, nb = 0;  // analog and logged boolean columns
  long words = 0;      // W
  long lines = 0;      // L
  // Seconds per cycle of the block's group, from block_dt.
  double dt = 0;
  long per_second = 0; // S
  double seconds = 0;  // the history the buffer holds at one line per cycle
  // One slot per column; booleans are stored as int in a REAL-sized slot.
  long line_length() const { return na + nb; }
};

// The block, its buffer sizes and its C name, which prefixes every generated variable of the log.
struct data_log {
  ust_block* b;
  layout s;
  const char* c;

  const char* v(int slot) const { return val(b, slot); }
  const ust_fld& f(int slot) const { return fld(b, slot); }
  // The rec-th record of entry i in a group field. sub holds PER_ENTRY records per entry, so
  // analog entry 2's signal is sub[2*2+1] = sub[5]; at() throws past the end.
  const ust_fld& entry(int group, int i, int rec) const {
    return fld(b, group).sub.at(static_cast<size_t>(i * PER_ENTRY + rec));
  }

  void declarations() const;
  void startup() const;
  void sampling() const;
  void process() const;
  void email_start() const;
  void email_end() const;
  void text_print() const;
  void value_calls(out_file& o, bool analog) const;
};

// The buffer's bookkeeping variables, with externs in the header and definitions in f_rt_v;
// data_log_declared records that this was done.
void data_log::declarations() const {
  f_hdr.print("extern int  %s_NumLines,%s_LineLength;\n", c, c);
  f_hdr.print("extern int  %s_ArraySize,%s_Line;\n", c, c);
  f_hdr.print("extern int  *%s_LineOn;\n", c);
  f_hdr.print("extern VLBOOLEAN using_data_log;\n");
  f_hdr.print("extern REAL *%s_Aptr,*%s_SAptr;\n", c, c);
  f_hdr.print("\n");
  f_rt_v.print("REAL *%s_Aptr,*%s_SAptr;\n", c, c);
  f_rt_v.print("int  %s_NumLines,%s_LineLength;\n", c, c);
  f_rt_v.print("int  %s_ArraySize,%s_Line;\n", c, c);
  f_rt_v.print("int  *%s_LineOn;\n", c);
  f_rt_v.print("VLBOOLEAN using_data_log;\n");
  data_log_declared = 1;
}

// The log divider of the start-up and of a collection's first cycle: a
// linked LOG_RATE is taken when above 1, else 1.
void log_divider(out_file& o, const char* in, const ust_fld& rate, const char* t_rate2) {
  // The linked case is tested at run time, so a linked LOG_RATE of 0 gives a divider of 1. An
  // unlinked one is copied as written.
  if (rate.src) {
    o.print("%sif (%s > 1)\n", in, rate.value.c_str());
    o.print("%s   %s = %s;\n", in, t_rate2, rate.value.c_str());
    o.print("%selse\n", in);
    o.print("%s   %s = 1;\n", in, t_rate2);
  } else {
    o.print("%s%s = %s;\n", in, t_rate2, rate.value.c_str());
  }
}

// Start-up code: the divider, the line count and width, a zero line index, then the buffer of
// s.words REAL slots, the pointers into it and a pass that zeroes it.
void data_log::startup() const {
  log_divider(f_init, "   ", f(S_LOG_RATE), v(S_T_RATE2));
  f_init.print("   %s_NumLines = %ld;\n", c, s.lines);
  f_init.print("   %s_LineLength = %ld;\n", c, s.line_length());
  f_init.print("   *%s_LineOn = 0;\n", c);

  // The line index at the last stop is declared in the header and defined
  // once, beside the buffer.
  f_hdr.print("extern int  %s_TLineOn;\n", c);
  f_hdr.print("   extern REAL %s_Array[];\n", c);
  f_rt_v.print("int  %s_TLineOn;\n", c);
  f_rt_v.print("REAL %s_Array[%ld];\n", c, s.words);
  f_rtx.print("   %s_SAptr = &%s_Array[0];\n", c, c);
  f_rtx.print("   %s_LineOn = (int *)&%s_TLineOn;\n", c, c);
  f_rtx.print("   %s_Aptr = %s_SAptr;\n", c, c);

  // The emitted loop clears lines*line_length slots, which is at most s.words. For example, 256
  // words with 3 columns give 85 lines and 255 slots.
  f_rtx.print("for (ti1=0;ti1<%ld; %s_Aptr++,ti1++)\n", s.lines * s.line_length(), c);
  f_rtx.print("   *%s_Aptr = %s;\n", c, rclookup(0.0).c_str());
  f_rtx.print("%s_Aptr = %s_SAptr;\n", c, c);
  f_init.print("   using_data_log = TRUE;\n");
  f_hdr.print("extern int local_ram_end;\n");
}

// Per-cycle code in the group's code file. STOP_LOG takes precedence; a START_LOG while not
// printing, or an ongoing collection, logs. EDGE marks the first cycle of each so its setup runs
// once.
void data_log::sampling() const {
  out_file& o = *f_code;
  const char* edge = v(S_EDGE);
  const char* collecting = v(S_COLLECTING);
  const char* buf_full = v(S_BUF_FULL);
  const char* t_rate1 = v(S_T_RATE1);
  const char* t_rate2 = v(S_T_RATE2);
  o.print("if (%s == TRUE)\n", v(S_STOP_LOG));
  o.print("   {\n");
  o.print("   if (%s == TRUE)\n", edge);
  o.print("      {\n");
  // On the first stop cycle the line index is saved, collecting ends, and the time stamp is taken
  // from REAL_TIME when linked, else zeroed.
  o.print("      *%s_LineOn = %s_Line;\n", c, c);
  o.print("      %s = FALSE;\n", edge);
  o.print("      %s = FALSE;\n", collecting);
  if (f(S_REAL_TIME).src)
    o.print("      %s = %s;\n", v(S_TIME_SAV), v(S_REAL_TIME));
  else
    o.print("      %s.sec = %s.Usec = 0;\n", v(S_TIME_SAV), v(S_TIME_SAV));
  o.print("      }\n");
  o.print("   }\n");
  o.print("else if((%s == TRUE) || ((%s == TRUE) && (%s == FALSE)))\n", collecting, v(S_START_LOG), v(S_PRINTING));
  o.print("   {\n");
  o.print("   if (%s == FALSE)\n", edge);
  o.print("      {\n");
  // On the first cycle of a collection: back to the buffer start, buffer not full, the divider
  // taken again and MAX_SEC set.
  o.print("      %s_Line = 0;\n", c);
  o.print("      %s_Aptr = %s_SAptr;\n", c, c);
  o.print("      %s = FALSE;\n", buf_full);
  o.print("      %s = TRUE;\n", edge);
  o.print("      %s = TRUE;\n", collecting);
  log_divider(o, "      ", f(S_LOG_RATE), t_rate2);
  o.print("      %s = 0;\n", t_rate1);
  // MAX_SEC is the divider times the seconds that one line per cycle would fill; 100 s and a
  // divider of 5 give 500.
  o.print("      %s =(int)((float)%s * (float)%lf);\n", v(S_MAX_SEC), t_rate2, s.seconds);
  o.print("      }\n");
  // While PAUSE_LOG is TRUE nothing is sampled and the divider counter stands still.
  o.print("   if(%s==FALSE) /*pause log*/ \n", v(S_PAUSE_LOG));
  o.print("   {\n");
  // Every T_RATE2-th cycle one line is stored: the analog values, then the booleans written as int
  // into the following slots.
  o.print("   if (++%s >= %s)\n", t_rate1, t_rate2);
  o.print("      {\n");
  o.print("      %s = 0;\n", t_rate1);
  for (int i = 0; i < s.na; ++i) o.print("      *%s_Aptr++ = %s;\n", c, entry(S_RPTA, i, R_IN).value.c_str());
  for (int i = 0; i < s.nb; ++i) o.print("      *(int *)%s_Aptr++ = %s;\n", c, entry(S_RPTB, i, R_IN).value.c_str());
  o.print("      %s_Line++;\n", c);
  // At NumLines the index and pointer wrap to the start and BUF_FULL is set, so older lines are
  // overwritten from then on.
  o.print("      if (%s_Line >= %s_NumLines)\n", c, c);
  o.print("         {\n");
  o.print("         %s_Line = 0;\n", c);
  o.print("         %s_Aptr = %s_SAptr;\n", c, c);
  o.print("         %s = TRUE;\n", buf_full);
  o.print("         }\n");
  o.print("      }\n");
  o.print("   }\n");
  o.print("}\n");
}

// ---------------------------------------------------------------------
// The print process.

// The reply test after an SMTP command. Any answer but the expected code is
// an error: the dialogue stops and the step's text stays in the status.
void gen_smtp_reply_check(out_file& o, int kind, const char* code, const char* status, const char* ok_text,
                          const char* error_text, const char* timeout_text, const char* size_name) {
  // kind 1, 2 or anything else selects an indentation of 26, 17 or 3 spaces.
  const std::string pad(kind == 1 ? 26 : kind == 2 ? 17 : 3, ' ');
  const char* in = pad.c_str();
  // The emitted check is skipped once t_error is set, so one failed step silences the later ones.
  o.print("%s if(t_error==0)\n", in);
  o.print("%s {\n", in);
  o.print("%s    pTCP->Timeout=MAX_RETRY;\n", in);
  o.print("%s    ti3 = VURE_devRead(ti1, receive,sizeof(receive));\n", in);
  // Only the first size_name characters are compared, so with okcodesize 2 the code "25" accepts
  // both 250 and 251.
  o.print("%s    if (strncmp(receive,\"%s\",%s)==0)\n", in, code, size_name);
  o.print("%s    {\n", in);
  o.print("%s       strncpy(%s,\"%s\",sizeof(STRNG));\n", in, status, ok_text);
  o.print("%s       strncpy(receive,\" \",sizeof(STRNG));\n", in);
  o.print("%s       t_error=0;\n", in);
  o.print("%s    }\n", in);
  o.print("%s    else\n", in);
  o.print("%s    {\n", in);
  o.print("%s       strncpy(%s,\"%s\",sizeof(STRNG));\n", in, status, error_text);
  o.print("%s       t_error=-1;\n", in);
  o.print("%s    }\n", in);
  o.print("%s }\n", in);
  // The read timeout is tested after the comparison; it sets the timeout text and the error.
  o.print("%s if(ti3==READTIMEOUT)\n", in);
  o.print("%s {\n", in);
  o.print("%s    strncpy(%s,\"%s\",sizeof(STRNG));\n", in, status, timeout_text);
  o.print("%s    t_error=-1;\n", in);
  o.print("%s }\n", in);
}

// A socket that cannot be set up is closed and the port starts over.
void drop_socket(out_file& o, const char* in, bool restart) {
  o.print("%s{\n", in);
  o.print("%s   ShutdownSocket(pTCP->Socket);\n", in);
  o.print("%s   pTCP->Socket = INVALID_SOCKET;\n", in);
  // With restart, the status goes back to VL_CR_SOCKET and the emitted break leaves the current
  // case.
  if (restart) {
    o.print("%s   *(devptr->dvstatus) = VL_CR_SOCKET;\n", in);
    o.print("%s   break;\n", in);
  }
  o.print("%s}\n", in);
}

// One line sent to the server with CR LF; the answer to a header line is
// read and dropped.
void send_line(out_file& o, const char* in, const std::string& format_and_args) {
  // format_and_args is the C argument text after chart: a quoted format and its arguments.
  o.print("%sVURE_sprintf(chart, %s);\n", in, format_and_args.c_str());
  o.print("%sVURE_devSendto(ti1, chart, strlen(chart), 0, 0, 0);\n", in);
}

// Copies a text input into a local buffer, keeping only the characters a
// test accepts, so that no input text can end a command or header line.
void copy_text(out_file& o, const char* in, const char* from, const char* to, const char* keep) {
  // At most sizeof(to)-1 characters are kept and the copy is always terminated; a 250-byte buffer
  // keeps 249.
  o.print("%sfor (i=0,ti2=0; (%s[i] != 0) && (ti2 < (int)sizeof(%s)-1); i++)\n", in, from, to);
  o.print("%s   if (%s)\n", in, keep);
  o.print("%s      %s[ti2++] = %s[i];\n", in, to, from);
  o.print("%s%s[ti2] = 0;\n", in, to);
}

// The start of an e-mail, emitted into the print process. Inputs are copied without line ends and
// a file stem is made from the subject. On a TCP_5553 port a socket state machine follows, whose
// cases fall through from socket creation to connect to the SMTP dialogue.
void data_log::email_start() const {
  out_file& o = f_vlsp;
  const char* sts = v(S_EMAIL_STS);
  o.print("               t_email_sel =%s;\n", v(S_EMAIL_SEL));
  o.print("                  devptr = (struct devsw *) &devtab[ti1];/*tunable port*/\n");
  o.print("               if( t_email_sel==TRUE)\n");
  o.print("               {\n");
  o.print("                  /*zeph start of email*/\n");
  o.print("                  t_data_section=0;\n");
  const char* in = "                  ";
  // The test for one input: any character but CR and LF.
  auto keep_of = [](const char* text) {
    return std::string("(") + text + "[i] != '\\r') && (" + text + "[i] != '\\n')";
  };
  copy_text(o, in, v(S_EMAIL_TO), "email_to", keep_of(v(S_EMAIL_TO)).c_str());
  copy_text(o, in, v(S_EMAIL_FROM), "email_from", keep_of(v(S_EMAIL_FROM)).c_str());
  copy_text(o, in, v(S_EMAIL_SBJ), "email_sbj", keep_of(v(S_EMAIL_SBJ)).c_str());
  // The stem keeps only letters, digits, '-', '_' and '.'; a subject "Tank 1: log" gives
  // "Tank1log".
  copy_text(o, in, "email_sbj", "email_file",
            "((email_sbj[i] >= 'a') && (email_sbj[i] <= 'z')) || ((email_sbj[i] >= 'A') && (email_sbj[i] <= 'Z')) || "
            "((email_sbj[i] >= '0') && (email_sbj[i] <= '9')) || (email_sbj[i] == '-') || (email_sbj[i] == '_') || "
            "(email_sbj[i] == '.')");
  o.print("                  if(devptr->dvtype==TCP_5553)\n");
  o.print("                  {\n");
  const char* in1 = "                     ";
  o.print("%spTCP = *(VL_Socket **) devptr->dvram; // Use existing object\n", in1);
  o.print("%sif (pTCP->Socket != INVALID_SOCKET)\n", in1);
  drop_socket(o, in1, false);
  // The status is forced to VL_CR_SOCKET, so the switch always starts by creating a fresh socket.
  o.print("%s*(devptr->dvstatus) = VL_CR_SOCKET;\n", in1);
  o.print("%sswitch (*(devptr->dvstatus))\n", in1);
  o.print("%s{\n", in1);
  o.print("%scase VL_CR_SOCKET:\n", in1);
  o.print("%s{\n", in1);
  const char* in2 = "                        ";
  o.print("%sif (pTCP->Socket != INVALID_SOCKET)\n", in2);
  drop_socket(o, in2, false);
  o.print("%s// Create socket\n", in2);
  o.print("%sif ((pTCP->Socket = socket(PF_INET, SOCK_STREAM, 0)) == INVALID_SOCKET)\n", in2);
  drop_socket(o, in2, true);
  o.print("%slen = 1;\n", in2);
  o.print("%siError = ioctl(pTCP->Socket, FIONBIO, &len); // Set socket to nonblocking.\n", in2);
  o.print("%sif (iError == SOCKET_ERROR)\n", in2);
  drop_socket(o, in2, true);
  o.print("%slen = TRUE; // Disable Nagle algorithm (see RFC 896).\n", in2);
  o.print("%siError = setsockopt(pTCP->Socket, IPPROTO_TCP, TCP_NODELAY,(char *) &len, sizeof(int));\n", in2);
  o.print("%sif (iError == SOCKET_ERROR)\n", in2);
  drop_socket(o, in2, true);
  o.print("%s*(devptr->dvstatus) = VL_CONNECT;\n", in2);
  o.print("%s}// Go straight to connect\n", in1);
  o.print("%scase VL_CONNECT:\n", in1);
  o.print("%s{\n", in1);
  o.print("%sIP.sin_family = AF_INET;\n", in2);
  o.print("%sIP.sin_addr.s_addr = PentEthPortIP[ti1];/*tunable port*/\n", in2);
  o.print("%sIP.sin_port = htons(%s);//smtp port to use\n", in2, v(S_EMAIL_PORT));
  o.print("%sError = 0;\n", in2);
  o.print("%swhile (1)\n", in2);
  o.print("%s{\n", in2);
  const char* in3 = "                           ";
  // connect is retried every 100 ms. When Error passes 200, the socket is closed, the status reset
  // and the loop left, and the test after the loop then leaves the switch.
  o.print("%siError = connect(pTCP->Socket, (struct sockaddr *) &IP, sizeof(IP));\n", in3);
  o.print("%sif (iError == OK)\n", in3);
  o.print("%s   break;\n", in3);
  o.print("%sif (iError == WSAEISCONN)\n", in3);
  o.print("%s   break;\n", in3);
  o.print("%sif (Error++ > 200) //20 seconds\n", in3);
  o.print("%s{\n", in3);
  o.print("%s   *(devptr->dvstatus) = VL_CR_SOCKET;\n", in3);
  o.print("%s   ShutdownSocket(pTCP->Socket);\n", in3);
  o.print("%s   pTCP->Socket = INVALID_SOCKET;\n", in3);
  o.print("%s   break;\n", in3);
  o.print("%s}\n", in3);
  o.print("%sVLOS_SleepMillisec(100);\n", in3);
  o.print("%s}\n", in2);
  o.print("%sif (pTCP->Socket == INVALID_SOCKET)\n", in2);
  o.print("%s   break;\n", in2);
  o.print("%s*(devptr->dvstatus) = VL_WRITE;\n", in2);
  o.print("%s}// Go straight to write\n", in1);
  o.print("%scase VL_WRITE:\n", in1);
  o.print("%st_error=0;\n", in2);
  o.print("%sti3=0;\n", in2);

  // The dialogue: the greeting, then HELO with the controller's own address,
  // the sender, the recipient and DATA.
  const char* d = "                          ";
  // The server's greeting must start with 220, compared on returncodesize characters.
  gen_smtp_reply_check(o, 1, "220", sts, "SMTP- SERVICE READY", "ERROR FINDING SMTP SERVICE", "CONNECTION TIMEOUT",
                       "returncodesize");
  const struct {
    const char* command;
    const char* code;
    const char* size;
    const char* ok;
    const char* error;
  } steps[] = {
      {"\"HELO %d.%d.%d.%d\\r\\n\",(int)((Eth0.ip_addr.addr>>24)&0xff),(int)((Eth0.ip_addr.addr>>16)&0xff),"
       "(int)((Eth0.ip_addr.addr>>8)&0xff),(int)(Eth0.ip_addr.addr&0xff)",
       "25", "okcodesize", "SMTP CONVERSATION STARTED", "ERROR STARTING SMTP CONVERATION"},
      {"\"MAIL FROM:<%s>\\r\\n\",email_from", "25", "okcodesize", "FROM: ADDRESS - OK", "INVALID FROM: ADDRESS"},
      {"\"RCPT TO:<%s>\\r\\n\",email_to", "25", "okcodesize", "TO: ADDRESS - OK", "INVALID TO: ADDRESS"},
      {"\"DATA\\r\\n\"", "354", "returncodesize", "TRANSMITTING DATA", "ERROR TRANSMITTING DATA"},
  };
  // Each command is sent only while t_error is 0, and its answer is checked. HELO, MAIL FROM and
  // RCPT TO expect 25x; DATA expects 354.
  for (const auto& st : steps) {
    o.print("%s if (t_error==0)\n", d);
    o.print("%s {\n", d);
    send_line(o, (std::string(d) + "    ").c_str(), st.command);
    o.print("%s }\n", d);
    gen_smtp_reply_check(o, 1, st.code, sts, st.ok, st.error, "TRANSFER TIMEOUT", st.size);
  }

  // The message head and the text part, then the attachment's head; the
  // text print that follows is the attachment.
  o.print("%s if (t_error==0)\n", d);
  o.print("%s {\n", d);
  const std::string h = std::string(d) + "    ";
  const char* hi = h.c_str();
  // t_data_section marks the data phase for email_end's error text. The header lines are read with
  // pTCP->Timeout set to 0.
  o.print("%st_data_section=1;\n", hi);
  o.print("%spTCP->Timeout=0;\n", hi);
  // A header line is sent, then one read takes any answer and drops it.
  auto header = [&](const std::string& format_and_args) {
    send_line(o, hi, format_and_args);
    o.print("%sti3 = VURE_devRead(ti1, receive, sizeof(receive));\n", hi);
  };
  header("\"MIME-Version: 1.0\\r\\n\"");
  header("\"Content-Type: multipart/mixed; boundary=\\\"XXXXboundary\\\"\\r\\n\"");
  header("\"Content-Transfer-Encoding: 7bit\\r\\n\"");
  header("\"To: %s\\r\\n\",email_to");
  header("\"From: %s\\r\\n\",email_from");
  header("\"Subject: %s\\r\\n\",email_sbj");
  header("\"\\r\\n\"");
  header("\"--XXXXboundary\\r\\n\"");
  header("\"Content-Type: text/plain; charset=\\\"utf-8\\\"\\r\\n\"");
  header("\"Content-Transfer-Encoding: quoted-printable\\r\\n\\r\\n\"");
  header("\"You are receiving the following data from an ZEPH control at IP %d.%d.%d.%d\\r\\n\","
         "(int)((Eth0.ip_addr.addr>>24)&0xff),(int)((Eth0.ip_addr.addr>>16)&0xff),"
         "(int)((Eth0.ip_addr.addr>>8)&0xff),(int)(Eth0.ip_addr.addr&0xff)");
  header("\"\\r\\n--XXXXboundary\\r\\n\"");
  // The attachment is named by the subject and the time stamp.
  long sec = 0, usec = 0;
  // sec is used only for an unlinked REAL_TIME; a linked one is converted at run time.
  time_parts(v(S_REAL_TIME), sec, usec);
  auto named = [&](const char* head, const char* tail) {
    o.print("%s{\n", hi);
    o.print("%sstruct hms time;\n", hi);
    if (f(S_REAL_TIME).src)
      o.print("%stohms(%s.sec,&time);\n", hi, v(S_REAL_TIME));
    else
      o.print("%stohms(%ld,&time);\n", hi, sec);
    // The name is email_file, then year-month-day and hour.minute.second of the time stamp, then
    // ".log".
    send_line(o, hi,
              std::string("\"") + head + "%s_%d-%02d-%02d_%02d.%02d.%02d.log\\\"" + tail +
                  "\\r\\n\",email_file,time.year,time.month,time.day,time.hour,time.min,time.sec");
    o.print("%sti3 = VURE_devRead(ti1, receive, sizeof(receive));\n", hi);
    o.print("%s}\n", hi);
  };
  named("Content-Type: text/plain; name=\\\"", " charset=\\\"utf-8\\\"");
  header("\"Content-Transfer-Encoding: quoted-printable\\r\\n\"");
  named("Content-Disposition: attachment; filename=\\\"", "\\r\\n");
  o.print("%s }\n", d);
  // The write case ends here; any other status does nothing.
  o.print("%sbreak;\n", in2);
  o.print("%sdefault: // Error Handeling -- Bad BlockState.\n", in1);
  o.print("%s   break;\n", in1);
  o.print("%s}\n", in1);
  o.print("                     /*zeph start of email*/\n");
  o.print("                  }\n");
  o.print("               }\n");
}

// The end of an e-mail, only when the socket reached VL_WRITE. It sends the closing boundary and
// the "." line, checks for 25x, sends QUIT, then closes the socket after 2 s and resets the status
// to VL_CR_SOCKET for the next print.
void data_log::email_end() const {
  out_file& o = f_vlsp;
  const char* sts = v(S_EMAIL_STS);
  const char* in = "                 ";
  o.print("               if(( t_email_sel==TRUE)&&(*(devptr->dvstatus) == VL_WRITE))\n");
  o.print("               {\n");
  o.print("               /*zeph END of email*/\n");
  o.print("%sif (t_error==0)\n", in);
  o.print("%s{\n", in);
  const std::string i2 = std::string(in) + "   ";
  send_line(o, i2.c_str(), "\"\\r\\n--XXXXboundary--\\r\\n\"");
  o.print("%sti3 = VURE_devRead(ti1, receive, sizeof(receive));\n", i2.c_str());
  send_line(o, i2.c_str(), "\"\\r\\n.\\r\\n\"");
  o.print("%s}\n", in);
  gen_smtp_reply_check(o, 2, "25", sts, "Queued mail for delivery", "ERROR IN SMTP DAT", "TRANSFER TIMEOUT",
                       "okcodesize");
  o.print("%sVURE_sprintf(chart, \"QUIT\\r\\n\");\n", in);
  // 6 is the length of "QUIT\r\n".
  o.print("%sVURE_devSendto(ti1, chart, 6, 0, 0, 0);\n", in);
  o.print("%spTCP->Timeout=MAX_RETRY;\n", in);
  o.print("%sstrncpy(receive,\" \",sizeof(STRNG));\n", in);
  o.print("%sti3 = VURE_devRead(ti1, receive,sizeof(receive) );\n", in);
  // 221 marks success only when no error came before. An answer starting with 5 counts as an error
  // only in the data phase.
  o.print("%sif (strncmp(receive,\"221\",returncodesize)==0)\n", in);
  o.print("%s{\n", in);
  o.print("%s   if (t_error==0)\n", in);
  o.print("%s      strncpy(%s,\"SMTP TRANSMISSION - OK\",sizeof(STRNG));\n", in, sts);
  o.print("%s}\n", in);
  o.print("%selse if (strncmp(receive,\"5\",errorcodesize)==0)\n", in);
  o.print("%s{\n", in);
  o.print("%s   if (t_data_section==1)\n", in);
  o.print("%s   {\n", in);
  o.print("%s      strncpy(%s,\"ERROR IN SMTP DATA\",sizeof(STRNG));\n", in, sts);
  o.print("%s      t_error=-1;\n", in);
  o.print("%s   }\n", in);
  o.print("%s}\n", in);
  o.print("%sif(ti3==READTIMEOUT)\n", in);
  o.print("%s{\n", in);
  o.print("%s   strncpy(%s,\"TRANSFER TIMEOUT\",sizeof(STRNG));\n", in, sts);
  o.print("%s   t_error=-1;\n", in);
  o.print("%s}\n", in);
  o.print("%sstrncpy(receive,\" \",sizeof(STRNG));\n", in);
  o.print("%sVLOS_SleepMillisec(2000);\n", in);
  o.print("%sShutdownSocket(pTCP->Socket);\n", in);
  o.print("%spTCP->Socket = INVALID_SOCKET;\n", in);
  o.print("%s*(devptr->dvstatus) = VL_CR_SOCKET;\n", in);
  o.print("               }\n");
}

// One line's values in calls of up to 8 analog or 20 boolean values; the
// call that holds the line's last value ends the line.
void data_log::value_calls(out_file& o, bool analog) const {
  // For example, 10 analog and 3 boolean columns give analog calls for columns 0 to 7 and 8 to 9,
  // each value followed by a comma. One boolean call for columns 10 to 12 follows, ending in a
  // newline.
  const int n = analog ? s.na : s.nb;
  const int per_call = analog ? 8 : 20;
  const int first_column = analog ? 0 : s.na;
  // The booleans end the line; the analog call ends it only when there are no booleans.
  const bool holds_last = analog ? s.nb == 0 : true;
  for (int start = 0; start < n; start += per_call) {
    const int end = start + per_call < n ? start + per_call : n;
    o.print("               VURE_devPrintf(ti1,\"");
    for (int k = start; k < end; ++k) {
      const bool last_of_line = holds_last && k == n - 1;
      o.print("%s%s", analog ? "%6.3f" : "%1d", last_of_line ? "" : ",");
    }
    o.print(holds_last && end == n ? "\\n\"\n" : "\"\n");
    for (int k = start; k < end; ++k)
      o.print("                                    ,*(%s+%d)\n", analog ? "t_array_ptr" : "b_array_ptr",
              first_column + k);
    o.print(");\n");
  }
}

void data_log::text_print() const {
  out_file& o = f_vlsp;
  // REAL_DIV of this rate by T_RATE2 is the lines per second; dt 0.1 and a divider of 5 give 2.
  const std::string rate = rclookup(1.0 / s.dt);
  const ust_fld& delay = f(S_P_DELAY);
  // A linked or non-zero P_DELAY sleeps after each name line and each value line.
  const bool pause = delay.src || rc_value(delay.value) != 0.0;
  const char* buf_full = v(S_BUF_FULL);
  const char* t_rate2 = v(S_T_RATE2);
  // The heading line holds the column counts, then the line count (NumLines when the buffer is
  // full, else the current line), then the line rate.
  o.print("            if (%s == TRUE)\n", buf_full);
  o.print("                     VURE_devPrintf(ti1,\"%d,%d,%ld,%%11.9f\\n\"\n", s.na, s.nb, s.lines);
  o.print(",REAL_DIV(%s,REAL_FLOAT(%s)));\n", rate.c_str(), t_rate2);
  o.print("            else\n");
  o.print("                    VURE_devPrintf(ti1,\"%d,%d,%%d,%%11.9f\\n\"\n", s.na, s.nb);
  o.print(",%s_Line,REAL_DIV(%s,REAL_FLOAT(%s)));\n", c, rate.c_str(), t_rate2);

  // The variable lines: the feeding block's name ("NA" for a constant) and
  // the tag.
  auto name_line = [&](const char* indent, const ust_fld& in, const ust_fld& tag) {
    // A signal with no feeding block is named "NA".
    const std::string source = in.src && in.src->blk ? in.src->blk->name : std::string("NA");
    o.print("%sVURE_devPrintf(ti1,\"%%s,%%s\\n\",%s,%s);\n", indent, c_string_literal(source).c_str(), tag.value.c_str());
    if (pause) o.print("                  VLOS_SleepMillisec(%s);\n", delay.value.c_str());
  };
  for (int i = 0; i < s.na; ++i) name_line("                  ", entry(S_RPTA, i, R_IN), entry(S_RPTA, i, R_STR));
  for (int i = 0; i < s.nb; ++i) name_line("                 ", entry(S_RPTB, i, R_IN), entry(S_RPTB, i, R_STR));
  o.print("                  VURE_devPrintf(ti1,\"%%t\\n\",%s);\n", v(S_TIME_SAV));

  // The lines, newest first.
  const long ll = s.line_length();
  // The copy starts at the current line and pointer. ti2 limits the lines to NumLines+1 when the
  // buffer is full, else to Line.
  o.print("                  t_line = %s_Line;\n", c);
  o.print("                  t_array_ptr = %s_Aptr;\n", c);
  o.print("                  b_array_ptr = (int *)%s_Aptr;\n", c);
  o.print("                  if (%s == TRUE)\n", buf_full);
  o.print("                     ti2 = %s_NumLines + 1;\n", c);
  o.print("                  else\n");
  o.print("                     ti2 = %s_Line;\n", c);
  o.print("                  while ((--t_line != %s_Line) && (ti2-- > 0))\n", c);
  o.print("                  {\n");
  o.print("                     t_array_ptr -= %ld;\n", ll);
  o.print("                     b_array_ptr -= %ld;\n", ll);
  o.print("                     if (t_line < 0)\n");
  o.print("                     {\n");
  o.print("                          t_line = %s_NumLines;\n", c);
  o.print("                          t_array_ptr += (%s_NumLines * %ld);\n", c, ll);
  o.print("                          b_array_ptr += (%s_NumLines * %ld);\n", c, ll);
  o.print("                     }\n");
  value_calls(o, true);
  value_calls(o, false);
  // STOP_PRINT ends the walk after the current line.
  o.print("               if (%s)\n", v(S_STOP_PRINT));
  o.print("               {\n");
  o.print("                  break;\n");
  o.print("               }\n");
  if (pause) o.print("                     VLOS_SleepMillisec(%s);\n", delay.value.c_str());
  o.print("               }\n");
}

// The print process body: locals, a wait for app_inited and a 1 s delay, then a loop every 100 ms.
// Each pass picks the port and, on PRINT while not collecting, prints once until PRINT drops
// again.
void data_log::process() const {
  out_file& o = f_vlsp;
  f_hdr.print("extern unsigned char  log_buf[];\n");
  f_hdr.print("extern unsigned char  log_buf1[];\n");
  f_rt_v.print("unsigned char  log_buf[900];\n");
  f_rt_v.print("unsigned char  log_buf1[900];\n");
  o.print("int i,t_line,done,ti1,ti2,ti3;\n");
  o.print("VLBOOLEAN tb1;\n");
  o.print("REAL * t_array_ptr;\n");
  o.print("int * b_array_ptr;\n");
  o.print("unsigned char *so, *si;\n");
  o.print("int lrc;\n");
  o.print("\n");
  o.print("VL_Socket *pTCP=0;\n");
  o.print("struct sockaddr_in IP;\n");
  o.print("int len, iError, Error;\n");
  o.print("struct devsw *devptr=0;\n");
  o.print("extern int      errnoGet ();\n");
  o.print("char receive[250];\n");
  o.print("uint8 chartoreceive=1;\n");
  o.print("uint8 returncodesize=3;\n");
  o.print("uint8 okcodesize=2;\n");
  o.print("uint8 errorcodesize=1;\n");
  o.print("uint8 tempdelay=5;\n");
  o.print("uint8 t_error=0;\n");
  o.print("char chart[250];\n");
  o.print("uint8 t_data_section=0;\n");
  o.print("uint8 t_email_sel;\n");
  // The e-mail texts as sent: without line ends, and the attachment's stem.
  o.print("char email_to[250], email_from[250], email_sbj[250], email_file[250];\n");
  o.print("#define MAX_RETRY 2000  /*ms*/\n");
  o.print("ti3=0;\n");
  o.print("done = FALSE;\n");
  o.print("\n");
  o.print("VLOS_WaitSemaphore(app_inited,VLOS_NOTIMELIMIT);\n");
  o.print("sleepsec(1);  /*  Delay For System Startup  */\n");

  // An unlinked F_PORT is fatal at generation time.
  if (!f(S_F_PORT).src)
    framed_error("ERROR:  When using the DATA_LOG block, the F_PORT must be\n", "        connected to a valid port.\n");
  o.print("   VURE_devWrite(%s,\"\",0); /* dummy write for ethernet F Port*/\n", v(S_F_PORT));
  const ust_fld& sel = f(S_PORT_SEL);
  if (sel.src) o.print("   VURE_devWrite(%s,\"\",0); /* dummy write for Eth T Port*/\n", v(S_T_PORT));
  o.print("while(1)\n");
  o.print("   {\n");
  o.print("   VLOS_SleepMillisec(100);\n");
  // A linked PORT_SEL picks T_PORT or F_PORT at run time; an unlinked one picks at generation time
  // by its constant.
  if (sel.src) {
    o.print("   if (%s)\n", sel.value.c_str());
    o.print("      {\n");
    o.print("      ti1 = %s;\n", v(S_T_PORT));
    o.print("      }\n");
    o.print("   else\n");
    o.print("      {\n");
    o.print("      ti1 = %s;\n", v(S_F_PORT));
    o.print("      }\n");
  } else {
    o.print("   ti1 = %s;\n", v(is_true_text(sel.value) ? S_T_PORT : S_F_PORT));
  }
  o.print("   if(%s == TRUE)\n", v(S_PRINT));
  o.print("      {/*do_print*/\n");
  o.print("      if(%s == FALSE)\n", v(S_COLLECTING));
  o.print("         {/*collecting==false*/\n");
  const ust_fld& mac = f(S_MAC_TEXT);
  // MAC_TEXT must be an unlinked TRUE, checked while generating.
  if (mac.src || !is_true_text(mac.value))
    framed_error("ERROR:  When using the DATA_LOG block in this platform,\n",
                 "        MAC_TEXT must be a constant TRUE (TEXT).\n");
  o.print("         if(!%s && !done)\n", v(S_STOP_PRINT));
  o.print("            /* do the ASC data out stuff */\n");
  o.print("            {\n");
  o.print("            %s = TRUE;\n", v(S_PRINTING));
  email_start();
  o.print("               if(( t_email_sel==TRUE)&&(*(devptr->dvstatus) != VL_WRITE))\n");
  o.print("               {\n");
  o.print("                  VURE_sprintf(%s, \"NO CONNECTION TO PORT %%d\\0\",%s);\n", v(S_EMAIL_STS), v(S_EMAIL_PORT));
  o.print("               }\n");
  // The text goes out over a connected e-mail socket without error, or over any non-TCP_5553 port
  // when e-mail is off.
  o.print("               else if(((t_email_sel==TRUE)&&(*(devptr->dvstatus) == VL_WRITE)&&(t_error==0))||"
          "((t_email_sel==FALSE)&&(devptr->dvtype!=TCP_5553)))\n");
  o.print("               {\n");
  text_print();
  o.print("            VURE_devPrintf(ti1,\"END\\n\");\n");
  o.print("               }\n");
  email_end();
  // done stays TRUE until PRINT is FALSE, so one PRINT gives one printout.
  o.print("            done = TRUE;\n");
  o.print("               %s = FALSE;\n", v(S_PRINTING));
  o.print("            }\n");
  o.print("         }\n");
  o.print("      }\n");
  o.print("   else\n");
  o.print("      {\n");
  o.print("      done = FALSE;\n");
  o.print("   }\n");
  o.print("   }\n");
}

}  // namespace

void gen_data_log(ust_block* b) {
  const ust_fld& email = fld(b, S_EMAIL_SEL);
  // Outside ZEPH, e-mail is fatal when EMAIL_SEL is linked or TRUE.
  if (!pf_zeph && (email.src || is_true_text(email.value))) {
    con("\n\n\n\n");
    con("ERROR:  DATA_LOG -%s- SMTP Mail Client is not implemented for this\n", b->name.c_str());
    con("        platform.  Please remove any connection to the EMAIL_SEL\n");
    con("        input and run the coder again.\n");
    con("\n\n\n\n");
    coder_exit(2);
  }
  // Simulation writes only a note, and the block is not counted.
  if (simulate_mode) {
    f_init.print("   //Don't create DATA_LOG for simulation: %s\n", b->name.c_str());
    return;
  }
  const int n = ++data_log_count;
  if (!pf_zeph && n > 1) {
    con("\n\n\n\n\n\nError in DATA_LOG - ");
    con("block may only be used once per application with this CPU\n");
    coder_exit(2);
  }
  data_log d{b, {}, b->cname.c_str()};
  layout& s = d.s;
  s.dt = block_dt(b);
  // Truncated: dt 0.05 gives 20 and dt 0.3 gives 3.
  s.per_second = static_cast<long>(1.0 / s.dt);

  const ust_fld& en = fld(b, S_ENABLE);
  if (!enable_open(b, en)) return;
  if (!pf_zeph) {
    con("Error in DATA_LOG-This block is supported in the - \n");
    con("                    EC096, CPU_073,CPU_058 and VED_IDU");
    coder_exit(2);
  }
  s.na = instances(fld(b, S_RPTA), PER_ENTRY);
  const ust_fld& bools = fld(b, S_RPTB);
  s.nb = instances(bools, PER_ENTRY);
  // A single boolean entry without a linked signal gives no boolean columns.
  if (s.nb == 1 && !bools.sub.at(R_IN).src) s.nb = 0;
  require_inputs(b, {"START_LOG", "STOP_LOG", "PRINT"});
  // The buffer's size: an integer out of the template's range is refused, a
  // real that leaves no whole line too.
  if (integer_text(field_text(fld(b, S_MEM_SIZE_KB)))) require_in_range(b, fld(b, S_MEM_SIZE_KB));
  // MEM_SIZE_KB is counted in 4-byte slots, so 64 KB gives 16384 slots. With 6 analog and 2
  // boolean columns that is 2048 lines, and at 10 cycles per second 204.8 s.
  s.words = static_cast<long>(rc_value(val(b, S_MEM_SIZE_KB))) * 1024 / 4;
  s.lines = s.words / s.line_length();
  if (s.lines <= 0) {
    con("\n\n\n\n");
    con("ERROR:  DATA_LOG -%s- MEM_SIZE_KB is too small for one line of its variables.\n", b->name.c_str());
    con("\n\n\n\n");
    coder_exit(2);
  }
  // Computed in float and then widened.
  s.seconds = static_cast<double>(static_cast<float>(s.lines) / static_cast<float>(s.per_second));
  const ust_fld& sel = fld(b, S_PORT_SEL);
  // T_PORT must be linked whenever PORT_SEL may select it.
  if ((sel.src || is_true_text(sel.value)) && !fld(b, S_T_PORT).src)
    framed_error("ERROR:  When using the DATA_LOG block, the T_PORT must be\n", "        connected to a valid port.\n");

  // Declarations, start-up and the per-cycle sampling are written before the print process.
  d.declarations();
  d.startup();
  d.sampling();

  const char* c = d.c;
  f_hdr.print("extern VLOS_PROCESSID _%spid;\n", c);
  f_ram.print("VLOS_PROCESSID _%spid;\n", c);
  // The print process is created and resumed at start-up with twice REGIONSIZE and priority
  // _FREERUN_PRIO+2; its id is kept for the shutdown.
  f_init.print("   VLOS_ResumeProcess(_%spid=VLOS_CreateProcess((VLOS_PROCESS)%s,REGIONSIZE+REGIONSIZE,_FREERUN_PRIO+2,"
               "\"%s\",0));\n",
               c, c, c);
  // The buffer is a static array: the shutdown frees nothing.
  f_kill.print("   if (_%spid != 0)\n", c);
  f_kill.print("      VLOS_KillProcess(_%spid);\n", c);
  f_hdr.print("\nextern VLOS_PROCESS   %s(void *pParam);\n", c);
  f_vlsp.print("int DLogLocationVal%d=0;\n", n);
  f_vlsp.print("VLOS_PROCESS %s(void *pParam)\n", c);
  f_vlsp.print("{\n");
  d.process();
  f_vlsp.print("}\n");
  // Closes what enable_open opened; the early return above happens only when enable_open refused.
  enable_close(en);
}
