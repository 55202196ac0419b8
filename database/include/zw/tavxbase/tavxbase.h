#pragma once
/* The game-database library: a C-callable API over one SQLite file per database.
 * Each game is an opaque binary game record kept byte for byte; the players,
 * event, opening and date are read from its chunks so key-list searches are
 * index lookups. Handles are unsigned 16 (0 = none), database pointers 32-bit
 * (0 = no game). After a failure, GetErrorCode tells the function and the reason. */
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TAVX_API __attribute__((visibility("default")))

typedef uint16_t TAVXHANDLE;
typedef uint32_t TAVXDBPTR;
/* Called with a percentage during long operations; returns 0 to stop, non-zero to go on. */
typedef int (*TavxProgressFn)(int percent);

enum {
    TAVX_OPEN_READWRITE = 0x22,
    TAVX_OPEN_READONLY = 0x40,
    TAVX_INFO_SIZE = 1057,
    TAVX_KEYLIST_SIZE = 568,
    TAVX_MAX_RECORD = 65535,
    TAVX_MAX_DESCRIPTION = 1000
};

/* Results and error codes (the low 32 bits of GetErrorCode). Positive values are search results. */
enum {
    TAVX_RECORD_NOT_FOUND = 3,
    TAVX_END_OF_INDEX = 2,
    TAVX_BEGIN_OF_INDEX = 1,
    TAVX_OK = 0,
    TAVX_E_UNKNOWN = -1,
    TAVX_E_PARAMETER = -2,
    TAVX_E_EXISTS = -3,
    TAVX_E_INDEX_EXISTS = -4,
    TAVX_E_CREATE = -5,
    TAVX_E_INDEX_CREATE = -6,
    TAVX_E_HANDLES = -7,
    TAVX_E_MEMORY = -8,
    TAVX_E_HANDLE = -9,
    TAVX_E_NOT_FOUND = -10,
    TAVX_E_INDEX_NOT_FOUND = -11,
    TAVX_E_WRITE = -12,
    TAVX_E_READ = -13,
    TAVX_E_POINTER = -14,
    TAVX_E_RECORD_FORMAT = -15,
    TAVX_E_INTERRUPTED = -16,
    TAVX_E_NO_MEMORY = -17,
    TAVX_E_INDEX_READ = -18,
    TAVX_E_INDEX_WRITE = -19,
    TAVX_E_KEY_LIST = -20,
    TAVX_E_INVALID_INDEX = -21,
    TAVX_E_INVALID_DATA = -22,
    TAVX_E_ACCESS = -23,
    TAVX_E_IN_USE = -24,
    TAVX_E_FUNCTION = -25,
    TAVX_E_FULL = -26
};

/* Function codes (the high 32 bits of GetErrorCode; also the capability numbers of QueryCap). */
enum {
    TAVX_FN_NONE = 0,
    TAVX_FN_ADD = 1,
    TAVX_FN_CLOSE = 2,
    TAVX_FN_COMPRESS = 3,
    TAVX_FN_COPY = 4,
    TAVX_FN_CREATE = 5,
    TAVX_FN_DELETE = 6,
    TAVX_FN_DELETE_ABS = 7,
    TAVX_FN_EXIT = 8,
    TAVX_FN_FIND_FIRST = 9,
    TAVX_FN_FIND_LAST = 10,
    TAVX_FN_FIND_NEXT = 11,
    TAVX_FN_FIND_PREVIOUS = 12,
    TAVX_FN_GET_POINTER = 13,
    TAVX_FN_INFO = 14,
    TAVX_FN_ERROR_CODE = 15,
    TAVX_FN_GAME_SIZE = 16,
    TAVX_FN_GAME_SIZE2 = 17,
    TAVX_FN_INIT = 18,
    TAVX_FN_OPEN = 19,
    TAVX_FN_POP_POINTER = 20,
    TAVX_FN_PUSH_POINTER = 21,
    TAVX_FN_REINDEX = 22,
    TAVX_FN_READ = 23,
    TAVX_FN_READ2 = 24,
    TAVX_FN_SET_POINTER = 25,
    TAVX_FN_PROGRESS = 26,
    TAVX_FN_UPDATE = 27,
    TAVX_FN_UPDATE2 = 28,
    TAVX_FN_VALIDATE = 29,
    TAVX_FN_CREATE_EX = 30,
    TAVX_FN_OPEN_EX = 31,
    TAVX_FN_REGISTER = 32,
    TAVX_FN_QUERY_CAP = 33,
    TAVX_FN_EXT_MASKS = 34
};

/* QueryCap(-5): does the collection hold positions rather than games? */
#define TAVX_CAP_POSITIONS (-5)

/* Packed times: hour << 11 | minute << 5 | seconds / 2. */
#pragma pack(push, 1)
typedef struct TAVXDBINFO {
    uint8_t reserved0[2];
    uint8_t createdDay;
    uint8_t createdMonth;
    uint16_t createdYear;
    uint16_t createdTime;
    uint8_t changedDay;
    uint8_t changedMonth;
    uint16_t changedYear;
    uint16_t changedTime;
    uint8_t reserved14[4];
    uint32_t games;        /* 0x7FFFFFFF = unknown */
    uint32_t deletedGames; /* deleted since the last compression */
    uint8_t reserved26[6];
    char description[1025]; /* NUL-terminated, cut at a character boundary */
} TAVXDBINFO;
#pragma pack(pop)

TAVX_API int InitDataBase(int reserved1, int reserved2);
TAVX_API void ExitDataBase(void);
TAVX_API int RegisterDataFormat(const char* modulePath, uint32_t* formatId);
TAVX_API TAVXHANDLE OpenDataBase(const char* path, int mode);
TAVX_API TAVXHANDLE CreateDataBase(const char* path, const char* description, int reserved);
TAVX_API int CloseDataBase(TAVXHANDLE handle);
TAVX_API int64_t GetErrorCode(void);
TAVX_API int QueryCap(TAVXHANDLE handle, int capability);
TAVX_API int GetDataBaseInfo(TAVXHANDLE handle, void* buffer, int bufferSize);
TAVX_API int FindFirstGame(TAVXHANDLE handle, const void* keyList);
TAVX_API int FindNextGame(TAVXHANDLE handle, const void* keyList);
TAVX_API int GetCurrentDBPTR(TAVXHANDLE handle, TAVXDBPTR* pointer);
TAVX_API int SetCurrentDBPTR(TAVXHANDLE handle, TAVXDBPTR pointer);
TAVX_API int GetGameSize(TAVXHANDLE handle, uint16_t* size);
TAVX_API int ReadGame(TAVXHANDLE handle, int reserved1, int reserved2, void* buffer,
                      uint32_t bufferSize, uint16_t* length);
TAVX_API int AddGame(TAVXHANDLE handle, const void* record, uint32_t length);
/* Adds `count` records in one transaction: either every one is stored or none is.
 * `pointers` (may be null) receives each game's pointer; the last game becomes the
 * current one. Errors are reported as AddGame's. */
TAVX_API int TavxAddGames(TAVXHANDLE handle, const void* const* records, const uint32_t* lengths,
                          uint32_t count, TAVXDBPTR* pointers);
/* Up to `max` games after `after` (0: from the first) that match the key list (or
 * all), as FindNextGame would find them one by one, in one call: their pointers in
 * `pointers`, their number in `count`. The last becomes the current game. 0 when
 * at least one was found, TAVX_END_OF_INDEX when none is left. Errors as
 * FindNextGame's. */
TAVX_API int TavxFindGames(TAVXHANDLE handle, const void* keyList, TAVXDBPTR after,
                           TAVXDBPTR* pointers, uint32_t max, uint32_t* count);
TAVX_API int UpdateGame(TAVXHANDLE handle, int reserved1, int reserved2, const void* record,
                        uint32_t length);
TAVX_API int DeleteGame(TAVXHANDLE handle);
TAVX_API int DeleteGameAbs(TAVXHANDLE handle, TAVXDBPTR pointer);
TAVX_API int SetProgressFunction(TavxProgressFn progress);
TAVX_API int CompressDataBase(TAVXHANDLE handle);
TAVX_API int ReIndexDataBase(TAVXHANDLE handle);

/* Checks a database: the storage's own integrity check, every record's chunks, and
 * that the search keys agree with the records. Each problem is handed to `report`
 * (may be null) as one line of text. 0 when none was found, TAVX_E_INVALID_DATA
 * when some were (function code TAVX_FN_VALIDATE), another error when the check
 * could not run. The progress function, when installed, is called as it goes. */
typedef void (*TavxReportFn)(const char* problem, void* context);
TAVX_API int TavxCheckDataBase(TAVXHANDLE handle, TavxReportFn report, void* context);

/* The library's own texts for the codes, for command-line tools and logs. */
TAVX_API const char* TavxErrorText(int errorCode);
TAVX_API const char* TavxFunctionText(int functionCode);

static inline int TavxErrorOf(int64_t code) {
    return (int32_t)(uint32_t)((uint64_t)code & 0xFFFFFFFFu);
}
static inline int TavxFunctionOf(int64_t code) {
    return (int32_t)(uint32_t)((uint64_t)code >> 32);
}

#ifdef __cplusplus
}

#include <cstddef>
static_assert(sizeof(TAVXDBINFO) == TAVX_INFO_SIZE);
static_assert(offsetof(TAVXDBINFO, createdDay) == 2 && offsetof(TAVXDBINFO, createdMonth) == 3);
static_assert(offsetof(TAVXDBINFO, createdYear) == 4 && offsetof(TAVXDBINFO, createdTime) == 6);
static_assert(offsetof(TAVXDBINFO, changedDay) == 8 && offsetof(TAVXDBINFO, changedMonth) == 9);
static_assert(offsetof(TAVXDBINFO, changedYear) == 10 && offsetof(TAVXDBINFO, changedTime) == 12);
static_assert(offsetof(TAVXDBINFO, games) == 18 && offsetof(TAVXDBINFO, deletedGames) == 22);
static_assert(offsetof(TAVXDBINFO, description) == 32);
#endif
