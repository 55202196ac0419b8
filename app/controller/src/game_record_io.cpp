/*
 * Saves, loads and inspects game objects. It prefers the component interfaces and falls back to
 * this process's own CPartitur when a game object does not offer them. createGame supplies the
 * object. saveGameRecord and loadGameRecord move its record as bytes through a memory stream.
 * isChess960Game and bookGameText read its tags and start position so that an opening book learns
 * the variant.
 */
#include "zw/controller/game_record_io.h"

#include "zw/chess/castling.h"
#include "zw/chess/notation.h"
#include "zw/component.h"
#include "zw/partitur/partitur.h"
#include "zw/persist_stream.h"
#include "zw/stream.h"

namespace zw {

ComPtr<IPartitur4> createGame() {
    ComPtr<IPartitur4> game;
    // A registered component is taken when it can be created; otherwise the in-process
    // implementation is used.
    if (createInstance(CLSID_Partitur6, game) == S_OK && game) return game;
    return ComPtr<IPartitur4>(CPartitur::create().get());
}

Status saveGameRecord(IPartitur4* game, std::string* out) {
    if (!game || !out) return E_POINTER;
    ComPtr<IPersistStreamInit> persist;
    if (game->queryInterface(IPersistStreamInit::IID, persist.putVoid()) == S_OK && persist) {
        auto stream = MemoryStream::create();
        // On a failed save the status is returned and out is left untouched.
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

bool isChess960Game(IPartitur4* game) {
    if (!game) return false;
    if (auto* local = dynamic_cast<CPartitur*>(game)) return local->chess960();
    // Another game object: its tag section says so, or castling by rook files does.
    std::string pgn;
    if (game->GetPGNSpecial(0x12, &pgn) == S_OK) {
        std::size_t at = 0;
        while ((at = pgn.find("[Variant \"", at)) != std::string::npos) {
            // 10 is the length of the opening [Variant " so at now points at the variant name; the
            // search resumes from there, so each Variant tag is checked in turn.
            at += 10;
            const std::size_t end = pgn.find('"', at);
            if (end != std::string::npos && chess::isChess960Name(pgn.substr(at, end - at)))
                return true;
        }
    }
    std::string fen;
    CHSBRD b{};
    chess::CastlingFiles files{};
    // As a last resort, a start position that the standard reader refuses but the X-FEN reader
    // accepts counts as Chess960.
    return game->get_StartPosition(&fen) == S_OK && chess::readFen(fen, b) != 0 &&
           chess::readFen960(fen, b, files) == 0;
}

std::string bookGameText(IPartitur4* game) {
    std::string text;
    if (!game) return text;
    game->GetPGNSpecial(14, &text);
    // The tag is added only when the text has no Variant tag, so a book reading it sees the
    // variant without getting a second tag.
    if (isChess960Game(game) && text.find("[Variant ") == std::string::npos)
        text.insert(0, "[Variant \"Chess960\"]\n");
    return text;
}

}  // namespace zw
