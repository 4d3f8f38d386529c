// The service interface definition compressed with gzip: embedded in the
// generated code as SidZipBuffer, and kept as the .sid file with its header.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The header bytes before the gzip stream in the compressed .sid file.
extern const unsigned char sid_zip_header[10];

// The bytes as the words of SidZipBuffer: most significant byte first on the
// target (a short last word padded with zero bytes at its end), least
// significant first for the simulation (a short last word has no higher
// bytes). Either way the array's bytes in memory are the stream.
std::vector<uint32_t> sid_zip_words(std::string_view bytes, bool simulate);
// The definition of SidZipBuffer and SidZipBufferSize holding the bytes.
std::string sid_zip_array(std::string_view bytes, bool simulate);
// Compresses "<stamped name>.sid", declares and defines SidZipBuffer (empty
// with FLASH_OPT 2 or 3), keeps the plain text as ".unzipped.sid" and
// rewrites the .sid file as the header and the gzip stream.
void embed_sid_zip();
