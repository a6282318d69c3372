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
void Str_ToTosName(const char *host_name, char *tos_name); // tos_name: at least 13 bytes
void Str_ConvertAtariToHost(const char *atari_name, char *out, size_t size, char replacement);
void Str_PrecomposeUtf8(const char *in, char *out); // out: at least strlen(in) + 1 bytes

// Dumps
void Str_HexAsciiDump(const uint8_t *data, int length, int width, const char *prefix, FILE *fp);

// Checksums
void Crc32_Init(uint32_t *crc);
void Crc32_AddByte(uint32_t *crc, uint8_t byte);
void Crc16_Init(uint16_t *crc);
void Crc16_AddByte(uint16_t *crc, uint8_t byte);
