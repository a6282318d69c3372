// Placeholder bodies; being implemented.
#include "str.h"


char * Str_Trim(char *s) { return nullptr; }
char * Str_ToUpper(char *s) { return nullptr; }
char * Str_ToLower(char *s) { return nullptr; }
void Str_ToTosName(const char *host_name, char *tos_name) {}
void Str_ConvertAtariToHost(const char *atari_name, char *out, size_t size, char replacement) {}
void Str_PrecomposeUtf8(const char *in, char *out) {}
void Str_HexAsciiDump(const uint8_t *data, int length, int width, const char *prefix, FILE *fp) {}
void Crc32_Init(uint32_t *crc) {}
void Crc32_AddByte(uint32_t *crc, uint8_t byte) {}
void Crc16_Init(uint16_t *crc) {}
void Crc16_AddByte(uint16_t *crc, uint8_t byte) {}
