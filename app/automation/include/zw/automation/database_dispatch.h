#pragma once
// An open database's member table, served as IDispatch for macros: FindFirstGame,
// FindNextGame and LoadGame in their interface order, then the further members
// (SaveGame, DeleteGame, Save, GameCount, Path). Calls after the database closed
// answer E_UNEXPECTED.
#include <QPointer>

#include "zw/automation/database_automation.h"
#include "zw/com_object.h"
#include "zw/dispatch.h"

namespace zw {

class DatabaseDispatch : public ComObject<DispatchImpl<DatabaseDispatch, IDispatch>> {
  public:
    explicit DatabaseDispatch(DatabaseAutomation& database) : db_(&database) {}
    static const DispatchTable<DatabaseDispatch>& dispatchTable();
    DatabaseAutomation* database() const { return db_.data(); }

  private:
    QPointer<DatabaseAutomation> db_;
};

}  // namespace zw
