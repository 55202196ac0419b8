/*
 * Writes one stderr line that names the source, the failing sink's cookie, the event and the
 * reason.
 */
#include "zw/event_source.h"

#include <cstdio>

namespace zw::detail {

void logSinkFailure(std::string_view source, std::string_view event, Cookie cookie,
                    std::string_view why) {
    // The %.*s fields print each string_view by its length, so none needs a terminating NUL.
    std::fprintf(stderr, "%.*s: sink %u failed on %.*s: %.*s\n", static_cast<int>(source.size()),
                 source.data(), cookie, static_cast<int>(event.size()), event.data(),
                 static_cast<int>(why.size()), why.data());
}

}  // namespace zw::detail
