/*
 * Creates the two objects an import needs, the game object and the book manager. Before each is
 * created, its shared library in the program folder is registered if that file exists.
 * createComponents returns an empty string when both objects exist, otherwise the message to show.
 * registerConverters registers the converter modules listed in the user's registry and returns how
 * many succeeded.
 */
#include "zw/transfol/components.h"

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "zw/app_identity.h"
#include "zw/component.h"
#include "zw/known_folders.h"
#include "zw/registry.h"
#include "zw/tavxbase/tavxbase.h"
#include "zw/transfol/messages.h"

namespace zw::transfol {

namespace {

// The servers beside the program are registered first, as the main program does
// with its module list, so that the objects come from the same build.
template <class T>
Status create(const Clsid& clsid, const char* server, ComPtr<T>& out) {
    // For example, a program folder /opt/zw with server "libfolianto.so" gives
    // /opt/zw/libfolianto.so.
    const auto library = programFolder() / server;
    std::error_code ec;
    // When the file is missing, no registration is tried. When registration fails, it is only
    // logged and creation is still attempted, so a server registered elsewhere can still serve.
    if (std::filesystem::is_regular_file(library, ec)) {
        const Status reg = registerServer(library);
        if (failed(reg))
            std::cerr << "transfol: registering " << library << ": " << statusText(reg) << '\n';
    }
    return createInstance(clsid, out);
}

}  // namespace

std::string createComponents(Components& out) {
    // The game object comes first; if it fails, the book manager is never tried.
    Status s = create(CLSID_Partitur6, "libpartitur.so", out.game);
    if (failed(s)) {
        std::cerr << "transfol: game object: " << statusText(s) << '\n';
        return text::kNoGameObject;
    }
    s = create(folianto::CLSID_ZWFolianto6, "libfolianto.so", out.books);
    if (failed(s)) {
        std::cerr << "transfol: book manager: " << statusText(s) << '\n';
        return text::kNoBookManager;
    }
    // The empty string is the success value callers test for.
    return {};
}

int registerConverters() {
    const AppIdentity id = appIdentity();
    // snprintf truncates a key path longer than 511 characters rather than overflowing.
    char path[512];
    std::snprintf(path, sizeof path, text::kConvertersKey, id.company.c_str(),
                  id.application.c_str());
    RegKey key;
    // A missing key is no error: nothing is registered and 0 is returned.
    if (failed(currentUser().openKey(path, key))) return 0;
    int registered = 0;
    for (int n = 1; n <= 4; ++n) {
        std::string module;
        // Values "Mod1" to "Mod4" are read; a missing or empty one is skipped without ending the
        // loop.
        if (failed(key.getString("Mod" + std::to_string(n), module)) || module.empty()) continue;
        std::uint32_t format = 0;
        if (RegisterDataFormat(module.c_str(), &format) == TAVX_OK)
            ++registered;
        else
            std::cerr << "transfol: converter " << module
                      << " not registered: " << TavxErrorText(TavxErrorOf(GetErrorCode())) << '\n';
    }
    // Counts only modules whose RegisterDataFormat returned TAVX_OK.
    return registered;
}

}  // namespace zw::transfol
