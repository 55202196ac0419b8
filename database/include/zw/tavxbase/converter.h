#pragma once
/* A converter module is a shared library that lets OpenDataBase read a foreign
 * collection. It exports TAVX_CONVERTER_ENTRY, returning a static description.
 * A database opened through a converter is read into memory and is read-only. */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TAVX_CONVERTER_VERSION 1u
#define TAVX_CONVERTER_ENTRY "TavxGetConverter"

/* Receives one binary game record; returns non-zero to go on, 0 to stop. */
typedef int (*TavxRecordSink)(void* context, const void* record, uint32_t length);

typedef struct TAVXCONVERTER {
    uint32_t version; /* TAVX_CONVERTER_VERSION */
    const char* name;
    /* Non-zero when the module reads the file at path. */
    int (*accepts)(const char* path);
    /* Hands every game of the file to sink in order; 0 on success, else a library error code. */
    int (*readGames)(const char* path, TavxRecordSink sink, void* context);
} TAVXCONVERTER;

typedef const TAVXCONVERTER* (*TavxGetConverterFn)(void);

#ifdef __cplusplus
}
#endif
