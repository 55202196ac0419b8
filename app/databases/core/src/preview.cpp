/*
 * Opens a database briefly to describe it: its kind, game count, header info, and white, black,
 * date, event and result of its first games (for EPD, the position goes in the event field).
 * Library files are opened read-only. Other kinds go through a TextDoc, whose count is known only
 * once its background index finishes, so the count is polled briefly. The document closes when
 * previewDatabase returns.
 */
#include "zw/databases/preview.h"

#include <chrono>
#include <thread>

#include "docs.h"
#include "zw/partitur/partitur.h"
#include "zw/tavxbase/record_fields.h"

namespace zw::db {

Preview previewDatabase(const std::filesystem::path& path, std::size_t games) {
    Preview p;
    p.kind = kindOfPath(path);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        p.error = {TAVX_FN_OPEN, TAVX_E_NOT_FOUND, path.string()};
        return p;
    }
    std::unique_ptr<DatabaseDoc> doc;
    if (p.kind == Kind::Library) {
        initLibrary();
        // Read-only: a preview must not take the writer's lock from anyone.
        const TAVXHANDLE h = OpenDataBase(path.c_str(), TAVX_OPEN_READONLY);
        if (!h) {
            const std::int64_t code = GetErrorCode();
            p.error = {TavxFunctionOf(code), TavxErrorOf(code), path.string()};
            return p;
        }
        doc = std::make_unique<LibraryDoc>(path, h, true);
    } else {
        auto text = std::make_unique<TextDoc>(path, p.kind);
        std::string why;
        if (!text->openFile(why)) {
            p.error = {TAVX_FN_OPEN, TAVX_E_NOT_FOUND, why};
            return p;
        }
        doc = std::move(text);
    }
    p.games = doc->countHint();
    // A small text file is counted at once; a long one is not waited for.
    for (int i = 0; p.games < 0 && p.kind != Kind::Library && i < 25; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        p.games = doc->countHint();
    }
    doc->info(p.info);
    std::vector<TAVXDBPTR> first;
    // The first games are read unfiltered. A search failure ends the preview with the document's
    // error.
    const int rc = doc->findMany(false, 0, games, first);
    if (rc < 0) {
        p.error = doc->lastError();
        return p;
    }
    CPartitur game;
    for (TAVXDBPTR ptr : first) {
        // A game that fails to load is left out, so first may hold fewer games than pointers
        // found.
        if (!doc->loadGame(ptr, game)) continue;
        PreviewGame g;
        std::int16_t result = 0;
        if (p.kind == Kind::Epd) {
            game.get_Position(&g.event);
        } else {
            game.get_White(&g.white);
            game.get_Black(&g.black);
            game.get_Date(&g.date);
            game.get_Event(&g.event);
            game.get_Result(&result);
            g.result = tavx::resultText(result);
        }
        p.first.push_back(std::move(g));
    }
    return p;
}

}  // namespace zw::db
