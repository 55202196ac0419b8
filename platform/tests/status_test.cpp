/*
 * Pins the numeric values of the Status codes to the Windows HRESULT numbers. It also checks that
 * statusText gives a readable name or errno message and falls back to bare hex, and that
 * errnoStatus turns the current errno into a failing Status.
 */
#include "zw/status.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "zw/errno_status.h"

namespace zw {

TEST(Status, NumericValuesMatchTheWindowsCodes) {
    struct Case {
        Status status;
        std::uint32_t value;
    };
    // Interface errors occupy 0x8004xxxx: code 0x63 becomes 0x80040063. errno values fall under
    // 0x8007, so ENOENT (2) becomes 0x80070002.
    const Case cases[] = {
        {S_OK, 0},
        {S_FALSE, 1},
        {E_FAIL, 0x80004005u},
        {E_NOTIMPL, 0x80004001u},
        {E_POINTER, 0x80004003u},
        {E_INVALIDARG, 0x80070057u},
        {E_ACCESSDENIED, 0x80070005u},
        {E_UNEXPECTED, 0x8000FFFFu},
        {E_NOINTERFACE, 0x80004002u},
        {E_OUTOFMEMORY, 0x8007000Eu},
        {makeInterfaceError(0x63), 0x80040063u},
        {statusFromErrno(ENOENT), 0x80070002u},
    };
    for (const auto& c : cases) EXPECT_EQ(static_cast<std::uint32_t>(c.status), c.value);
    EXPECT_TRUE(failed(E_FAIL));
    // S_FALSE counts as success even though its value is nonzero.
    EXPECT_TRUE(succeeded(S_FALSE));
}

TEST(Status, EveryCodeHasAText) {
    EXPECT_EQ(statusText(E_INVALIDARG), "E_INVALIDARG: invalid argument");
    EXPECT_NE(statusText(statusFromErrno(ENOENT)).find("No such file"), std::string::npos);
    // The code is also shown in decimal: 0x64 is 100.
    EXPECT_EQ(statusText(makeInterfaceError(0x64)), "0x80040064: interface error 100");
    // A code with no name gets only its hex value.
    EXPECT_EQ(statusText(static_cast<Status>(0x80123456u)), "0x80123456");
}

// A call that fails without setting errno must still read as a failure.
TEST(Status, ErrnoOfAFailedCallIsAFailureEvenWhenZero) {
    const struct {
        int err;
        Status expected;
    } cases[] = {{ENOENT, statusFromErrno(ENOENT)},
                 {ENOSPC, statusFromErrno(ENOSPC)},
                 {0, statusFromErrno(EIO)}};
    for (const auto& c : cases) {
        errno = c.err;
        const Status s = errnoStatus("test", "read failed", "/no/such/file");
        EXPECT_EQ(s, c.expected) << c.err;
        EXPECT_TRUE(failed(s)) << c.err;
    }
}

}  // namespace zw
