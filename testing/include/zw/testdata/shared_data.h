#pragma once
// The real-world collections the tests and benchmarks read (PGN, EPD, perft suites,
// books) are not part of the repository: they lie in shared/data beside the checkout,
// or wherever ZW_SHARED_DATA names. A test that needs them skips, naming the folder it
// looked in; with ZW_REQUIRE_SHARED_DATA set (as CI does) it fails instead, so a
// broken lookup cannot pass as a run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#ifndef ZW_SHARED_DATA_DEFAULT
#error "ZW_SHARED_DATA_DEFAULT comes from the build (zw_add_test)"
#endif

namespace zw::testdata {

inline std::filesystem::path sharedDataDir() {
    if (const char* env = std::getenv("ZW_SHARED_DATA"); env && *env) return env;
    return ZW_SHARED_DATA_DEFAULT;
}

inline std::filesystem::path sharedData(std::string_view relative) {
    return sharedDataDir() / relative;
}

inline bool sharedDataRequired() {
    const char* env = std::getenv("ZW_REQUIRE_SHARED_DATA");
    return env && *env && std::string_view(env) != "0";
}

// Empty when every path exists; else which one is missing and where the data was sought.
inline std::string sharedDataMissing(std::initializer_list<std::filesystem::path> paths) {
    for (const auto& p : paths) {
        std::error_code ec;
        if (!std::filesystem::exists(p, ec))
            return p.string() + " is absent: no shared data in " + sharedDataDir().string() +
                   " (put shared/ beside the checkout or set ZW_SHARED_DATA to its data folder)";
    }
    return {};
}

}  // namespace zw::testdata

// Skips the test (fails it under ZW_REQUIRE_SHARED_DATA) unless every path exists.
#define ZW_NEED_SHARED_DATA(...)                                                        \
    do {                                                                                \
        const std::string zwMissing = ::zw::testdata::sharedDataMissing({__VA_ARGS__}); \
        if (!zwMissing.empty()) {                                                       \
            if (::zw::testdata::sharedDataRequired()) FAIL() << zwMissing;              \
            GTEST_SKIP() << zwMissing;                                                  \
        }                                                                               \
    } while (false)
