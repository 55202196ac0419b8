// A converter for a line format "ZWTESTCONV" followed by lines "White|Black|Event".
#include <fstream>
#include <string>

#include "tag_records.h"
#include "zw/tavxbase/converter.h"

namespace {

// Returns 1 only when the first line is exactly the marker; an empty or unreadable file gives 0.
int accepts(const char* path) {
    std::ifstream in(path);
    std::string first;
    return std::getline(in, first) && first == "ZWTESTCONV";
}

int readGames(const char* path, TavxRecordSink sink, void* context) {
    std::ifstream in(path);
    std::string line;
    // Skips the marker line; each later line becomes one game split at its first two '|'.
    std::getline(in, line);
    while (std::getline(in, line)) {
        zw::tavx::testsupport::RecordSpec spec;
        const auto a = line.find('|');
        const auto b = line.find('|', a + 1);
        spec.white = line.substr(0, a);
        spec.black = line.substr(a + 1, b - a - 1);
        spec.event = line.substr(b + 1);
        const auto record = zw::tavx::testsupport::makeRecord(spec);
        // A sink that returns false stops the read, and readGames returns -16.
        if (!sink(context, record.data(), static_cast<std::uint32_t>(record.size()))) return -16;
    }
    return 0;
}

// TavxGetConverter hands out this table, with the version, a name and the two functions above.
const TAVXCONVERTER kConverter = {TAVX_CONVERTER_VERSION, "test lines", accepts, readGames};

}  // namespace

extern "C" __attribute__((visibility("default"))) const TAVXCONVERTER* TavxGetConverter() {
    return &kConverter;
}
