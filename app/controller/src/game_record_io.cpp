#include "zw/controller/game_record_io.h"

#include "zw/component.h"
#include "zw/partitur/partitur.h"
#include "zw/persist_stream.h"
#include "zw/stream.h"

namespace zw {

ComPtr<IPartitur4> createGame() {
    ComPtr<IPartitur4> game;
    if (createInstance(CLSID_Partitur6, game) == S_OK && game) return game;
    return ComPtr<IPartitur4>(CPartitur::create().get());
}

Status saveGameRecord(IPartitur4* game, std::string* out) {
    if (!game || !out) return E_POINTER;
    ComPtr<IPersistStreamInit> persist;
    if (game->queryInterface(IPersistStreamInit::IID, persist.putVoid()) == S_OK && persist) {
        auto stream = MemoryStream::create();
        const Status s = persist->Save(stream.get(), false);
        if (s != S_OK) return s;
        const auto bytes = stream->bytes();
        out->assign(bytes.begin(), bytes.end());
        return S_OK;
    }
    // This process's game object, until it answers for its stream form.
    if (auto* local = dynamic_cast<CPartitur*>(game)) return local->saveRecord(out);
    return E_NOINTERFACE;
}

Status loadGameRecord(IPartitur4* game, const std::string& bytes) {
    if (!game) return E_POINTER;
    ComPtr<IPersistStreamInit> persist;
    if (game->queryInterface(IPersistStreamInit::IID, persist.putVoid()) == S_OK && persist) {
        auto stream = MemoryStream::create({bytes.begin(), bytes.end()});
        return persist->Load(stream.get());
    }
    if (auto* local = dynamic_cast<CPartitur*>(game)) return local->loadRecord(bytes);
    return E_NOINTERFACE;
}

}  // namespace zw
