/*
 * Exercises the text helpers, the password prompts that read standard input, and the host
 * functions for running processes and deleting files. Tests that change the global autorun and
 * simulate flags set them back to false before they finish.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "core/coder.h"
#include "core/host.h"
#include "core/util.h"
#include "service/strings.h"

// literal_length counts an escaped quote as one character. unquote drops a quote at either end
// independently. path_up removes the given number of trailing path parts and returns text without
// separators unchanged. strip_quotes removes every quote, while strip_enclosing_quotes removes
// only a matching pair and turns a single quote into empty text. extract_number returns 0 when the
// text has no digits.
TEST(Util, TextRoutines) {
  EXPECT_EQ(literal_length("\"ab\""), 2);
  EXPECT_EQ(literal_length("\"a\\\"b\""), 3);
  EXPECT_EQ(unquote("\"abc"), "abc");
  EXPECT_EQ(unquote("abc\""), "abc");
  EXPECT_EQ(unquote("\"abc\""), "abc");
  EXPECT_EQ(unquote("\"\""), "");
  EXPECT_EQ(path_up("C:\\a\\b\\c.exe", 2), "C:\\a");
  EXPECT_EQ(path_up("noslash", 3), "noslash");
  EXPECT_EQ(ltrim("   "), "");
  EXPECT_EQ(ltrim(" \t x "), "x ");
  EXPECT_EQ(rtrim(" x \r\n"), " x");
  EXPECT_EQ(strip_quotes("\"a\"b\""), "ab");
  EXPECT_EQ(dots_to_underscores("A.B.C"), "A_B_C");
  EXPECT_EQ(c_string_literal("a\"b'c\\d"), "\"a\\\"b\\'c\\\\d\"");
  EXPECT_EQ(strip_enclosing_quotes("\"x y\""), "x y");
  EXPECT_EQ(strip_enclosing_quotes("\"x"), "\"x");
  EXPECT_EQ(strip_enclosing_quotes("\""), "");
  EXPECT_EQ(extract_number("mr_r[123]"), 123);
  EXPECT_EQ(extract_number("none"), 0);
  EXPECT_TRUE(is_ident_start('_'));
  EXPECT_FALSE(is_ident_start('1'));
  EXPECT_TRUE(is_ident_char('1'));
  EXPECT_FALSE(is_ident_char('-'));
  std::string d, t;
  // The date text is 12 characters and the time text 8.
  get_translation_time(d, t);
  EXPECT_EQ(d.size(), 12u);  // "Dec 12, 2026"
  EXPECT_EQ(t.size(), 8u);
}

namespace {
// Runs f with standard input read from text.
template <typename F>
void with_stdin(const std::string& text, F f) {
  auto path = std::filesystem::temp_directory_path() / "coder_stdin_test.txt";
  FILE* fp = std::fopen(path.c_str(), "w");
  std::fputs(text.c_str(), fp);
  std::fclose(fp);
  ASSERT_NE(std::freopen(path.c_str(), "r", stdin), nullptr);
  f();
  std::remove(path.c_str());
}
}  // namespace

// A correct block password returns 1. A wrong line, an empty line or end of input throws
// coder_exit_exception with code 1057. ask_password returns 0 or 1 without ending the run. With
// autorun and simulate on, a block password is accepted without reading input. A
// CODER_PASSWORD_<type> environment variable replaces the built-in password.
TEST(Util, BlockPasswords) {
  autorun_mode = simulate_mode = false;
  with_stdin("K_RV_MOPK_RV_MOP\n", [] { EXPECT_EQ(ask_block_password("I_TO_NAN", "B1", block_password("I_TO_NAN")), 1); });
  for (const char* wrong : {"wrong\n", "\n", ""}) {
    with_stdin(wrong, [] {
      try {
        ask_block_password("I_TO_NAN", "B1", block_password("I_TO_NAN"));
        FAIL();
      } catch (const coder_exit_exception& e) {
        EXPECT_EQ(e.code, 1057);
      }
    });
  }
  with_stdin("nope\n", [] { EXPECT_EQ(ask_password("Enter it", "secret"), 0); });
  with_stdin("secret\n", [] { EXPECT_EQ(ask_password("Enter it", "secret"), 1); });
  autorun_mode = simulate_mode = true;
  EXPECT_EQ(ask_block_password("SPI_RD", "B1", "x"), 1);
  autorun_mode = simulate_mode = false;

  EXPECT_EQ(block_password("SPI_RD"), "VOL_MTVOL_MT");
  EXPECT_EQ(block_password("SPI_WR"), "GEH_TAGEH_TA");
  EXPECT_EQ(block_password("UDS_CAN"), "QEX_WIBQEX_WIB");
  host::set_env("CODER_PASSWORD_SPI_RD", "other");
  EXPECT_EQ(block_password("SPI_RD"), "other");
  host::unset_env("CODER_PASSWORD_SPI_RD");
}

// A program that cannot be started gives -1. An exit status of 3 is returned when the second
// argument is true and comes back as 0 when it is false. delete_files takes the folder with or
// without a trailing slash, removes only names matching the pattern, and accepts a pattern that
// matches nothing.
TEST(Host, RunProcessAndDeleteFiles) {
  EXPECT_EQ(host::run_process({"/definitely/not/here"}, true, false), -1);
  EXPECT_EQ(host::run_process({"sh", "-c", "exit 3"}, true, true), 3);
  EXPECT_EQ(host::run_process({"sh", "-c", "exit 3"}, false, true), 0);
  auto dir = std::filesystem::temp_directory_path() / "coder_delete_test";
  std::filesystem::create_directories(dir);
  for (const char* n : {"a.o", "b.o", "c.txt"}) std::fclose(std::fopen((dir / n).c_str(), "w"));
  host::delete_files(dir.string() + "/", "*.o");
  EXPECT_FALSE(std::filesystem::exists(dir / "a.o"));
  EXPECT_TRUE(std::filesystem::exists(dir / "c.txt"));
  host::delete_files(dir.string(), "*.none");
  std::filesystem::remove_all(dir);
}
