#pragma once
// One game database in one SQLite file: records as blobs beside their search keys.
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "key_query.h"
#include "record_packing.h"
#include "zw/tavxbase/tavxbase.h"

namespace zw::tavx {

// Marks our files: the SQLite header's application id ("ZWDB").
inline constexpr std::uint32_t kApplicationId = 0x5A574442;
// 2: records may be kept deflated (column `packed`); files of version 1 are read as
// they are and take the column when first opened for writing.
inline constexpr int kSchemaVersion = 2;

// True when the first bytes of a file are the header of one of our databases.
bool isOurHeader(std::span<const std::uint8_t> header);

class Store {
  public:
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // The file's header has been checked; the schema is checked here.
    static int open(const std::string& path, bool readWrite, std::unique_ptr<Store>& out);
    // The file exists and is empty (created exclusively by the caller).
    static int create(const std::string& path, const std::string& description,
                      std::unique_ptr<Store>& out);
    // A private database in memory, filled by a converter.
    static int createInMemory(const std::string& description, std::unique_ptr<Store>& out);

    int add(std::span<const std::uint8_t> record, std::uint32_t& id);
    // All records in one transaction, or none; ids receives their pointers.
    int addAll(std::span<const std::span<const std::uint8_t>> records,
               std::vector<std::uint32_t>& ids);
    int update(std::uint32_t id, std::span<const std::uint8_t> record);
    int remove(std::uint32_t id);
    int read(std::uint32_t id, std::vector<std::uint8_t>& record);
    int exists(std::uint32_t id);                      // 0 when it does, TAVX_E_POINTER when not
    int next(std::uint32_t after, std::uint32_t& id);  // 0, or TAVX_END_OF_INDEX
    // Up to `max` ids after `after`, in order, appended to `ids`.
    int nextMany(std::uint32_t after, std::uint32_t max, std::vector<std::uint32_t>& ids);
    // Every game's id in order, read from an index rather than from the records.
    int allIds(std::vector<std::uint32_t>& ids);
    int search(const SqlQuery& query, std::vector<std::uint32_t>& ids);
    int info(TAVXDBINFO& info);
    int compress(TavxProgressFn progress);
    int reindex(TavxProgressFn progress);
    // TAVX_OK, or TAVX_E_INVALID_DATA after reporting each problem found.
    int check(TavxProgressFn progress, TavxReportFn report, void* context);
    // Changes whenever this connection has changed the games.
    std::uint64_t localVersion() const { return localChanges_; }

    // Groups adds into one transaction (converter imports only).
    int begin();
    int commit();
    void rollback();

  private:
    explicit Store(sqlite3* db) : db_(db) {}
    int setUp(bool readWrite);
    int limitLog();
    int createSchema(const std::string& description);
    int error(const char* what);
    int exec(const char* sql);
    int touch(bool deleted);
    // `packed`: the record packed already (empty: kept as it is), or none to pack it here.
    int insert(std::span<const std::uint8_t> record, std::uint32_t& id,
               const std::vector<std::uint8_t>* packed = nullptr);
    // Binds the record to `index` and whether it is packed to `index + 1`.
    void bindRecord(sqlite3_stmt* s, int index, std::span<const std::uint8_t> record,
                    const std::vector<std::uint8_t>* packed = nullptr);
    // The record of a row's (data, packed) columns; false when it cannot be unpacked.
    bool recordOf(sqlite3_stmt* s, int column, std::vector<std::uint8_t>& record);
    int upgrade();
    sqlite3_stmt* statement(const char* sql);

    sqlite3* db_;
    std::vector<std::pair<const char*, sqlite3_stmt*>> statements_;
    std::uint64_t localChanges_ = 0;
    bool inBatch_ = false;
    bool packedColumn_ = true;  // false for a version-1 file read as it stands
    RecordPacker packer_;
    // A read-only open made the log files; closing hands them back (see open).
    std::string tidyPath_;
};

}  // namespace zw::tavx
