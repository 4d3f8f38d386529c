/*
 * Declares coder_main, which takes argc and argv and returns an int.
 */
#pragma once
int coder_main(int argc, char** argv);
