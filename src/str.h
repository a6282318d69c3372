// Strings and checksums: trimming, case, TOS 8.3 names in the Atari
// character set and back, UTF-8 precomposition, hex dumps, and the CRC-32
// variant of the keyboard processor and the CRC-16 of the floppy controller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Text
char *Str_Trim(char *s);
char *Str_ToUpper(char *s);
char *Str_ToLower(char *s);

// Host names and TOS names
// A control character (0-31 or DEL, 127): no name character on either side,
// it becomes '+' in a host name made from a guest name and in a TOS name
// made from a host name.
bool Str_IsControlChar(uint8_t c);
// Host name to 8.3 TOS name: writes at most 12 characters and the NUL, so
// tos_name needs 13 bytes. With bFilenameConversion the name is read in the
// host locale's multibyte encoding and mapped to the Atari character set.
void Str_ToTosName(const char *host_name, char *tos_name);
// Atari name to host name in `size` bytes, always terminated; with
// bFilenameConversion in the host encoding, `replacement` for what it lacks.
void Str_ConvertAtariToHost(const char *atari_name, char *out, size_t size, char replacement);
// Composes letter + combining mark pairs; out needs strlen(in) + 1 bytes.
void Str_PrecomposeUtf8(const char *in, char *out);

// Dumps
void Str_HexAsciiDump(const uint8_t *data, int length, int width, const char *prefix, FILE *fp);

// Checksums
void Crc32_Init(uint32_t *crc);
void Crc32_AddByte(uint32_t *crc, uint8_t byte);
void Crc16_Init(uint16_t *crc);
void Crc16_AddByte(uint16_t *crc, uint8_t byte);
