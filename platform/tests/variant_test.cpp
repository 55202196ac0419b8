/*
 * Drives Variant::changeType through a table of source values, target types and expected statuses.
 * On success the output must carry the target type and the expected value; on failure the output
 * must keep its previous value. A second test checks that as<T> returns the converted value or
 * throws StatusError with the conversion's status.
 */
#include "zw/variant.h"

#include <gtest/gtest.h>

#include "zw/dispatch.h"

namespace zw {
namespace {

using T = Variant::Type;

TEST(Variant, ConversionsFollowAutomationRules) {
    struct Case {
        Variant from;
        T to;
        Status status;
        Variant expected;  // only checked on success
    };
    // Worked examples: "2.5" gives 2, "3.5" gives 4 and -2.5 gives -2 (ties go to the even
    // neighbor). "3000000000" exceeds the Int maximum of 2147483647, and 40000 and 70000 exceed
    // the Short maximum of 32767, while -32768 still fits. 1/3 prints 15 significant digits. true
    // converts to -1 and to "True".
    const Case cases[] = {
        // text to numbers: blanks around are fine, anything else is a mismatch
        {Variant("12"), T::Int, S_OK, Variant(12)},
        {Variant(" -7 "), T::Int, S_OK, Variant(-7)},
        {Variant("+3"), T::Int, S_OK, Variant(3)},
        {Variant("2.5"), T::Int, S_OK, Variant(2)},  // half to even
        {Variant("3.5"), T::Int, S_OK, Variant(4)},
        {Variant("12abc"), T::Int, DISP_E_TYPEMISMATCH, {}},
        {Variant(""), T::Int, DISP_E_TYPEMISMATCH, {}},
        {Variant("++1"), T::Int, DISP_E_TYPEMISMATCH, {}},
        {Variant("nan"), T::Double, DISP_E_TYPEMISMATCH, {}},
        {Variant("3000000000"), T::Int, DISP_E_OVERFLOW, {}},
        {Variant("1e3"), T::Int, S_OK, Variant(1000)},
        {Variant("0.25"), T::Double, S_OK, Variant(0.25)},
        {Variant("40000"), T::Short, DISP_E_OVERFLOW, {}},
        {Variant("-32768"), T::Short, S_OK, Variant(std::int16_t{-32768})},
        // numbers to text
        {Variant(42), T::String, S_OK, Variant("42")},
        {Variant(std::int16_t{-5}), T::String, S_OK, Variant("-5")},
        {Variant(0.1), T::String, S_OK, Variant("0.1")},
        {Variant(1.0 / 3), T::String, S_OK, Variant("0.333333333333333")},
        {Variant(12.0), T::String, S_OK, Variant("12")},
        {Variant(1e20), T::String, S_OK, Variant("1E+20")},
        // booleans: true is -1 and "True"
        {Variant(true), T::Int, S_OK, Variant(-1)},
        {Variant(false), T::String, S_OK, Variant("False")},
        {Variant(true), T::String, S_OK, Variant("True")},
        {Variant(" TRUE "), T::Bool, S_OK, Variant(true)},
        {Variant("0"), T::Bool, S_OK, Variant(false)},
        {Variant("yes"), T::Bool, DISP_E_TYPEMISMATCH, {}},
        {Variant(2), T::Bool, S_OK, Variant(true)},
        // doubles to integers round half to even and check the range
        {Variant(-2.5), T::Int, S_OK, Variant(-2)},
        {Variant(1e10), T::Int, DISP_E_OVERFLOW, {}},
        {Variant(70000), T::Short, DISP_E_OVERFLOW, {}},
        // empty reads as zero, false and ""
        {Variant(), T::Int, S_OK, Variant(0)},
        {Variant(), T::String, S_OK, Variant("")},
        {Variant(), T::Bool, S_OK, Variant(false)},
        // bytes only to bytes
        {Variant(Bytes{1, 2}), T::String, DISP_E_TYPEMISMATCH, {}},
        {Variant(Bytes{1, 2}), T::Bytes, S_OK, Variant(Bytes{1, 2})},
        {Variant("ab"), T::Bytes, DISP_E_TYPEMISMATCH, {}},
        {Variant(5), T::Object, DISP_E_TYPEMISMATCH, {}},
    };
    for (const auto& c : cases) {
        std::string from;
        // The text is used only to label the trace, so the conversion status is ignored.
        c.from.toString(from);
        SCOPED_TRACE(std::string(typeName(c.from.type())) + " '" + from + "' to " + typeName(c.to));
        // 999 is a sentinel: a failed conversion must leave it untouched.
        Variant out(999);
        EXPECT_EQ(c.from.changeType(c.to, out), c.status);
        if (c.status == S_OK) {
            // Comparing the type separately catches a value that compares equal but carries the
            // wrong type.
            EXPECT_EQ(out.type(), c.to);
            EXPECT_EQ(out, c.expected);
        } else {
            EXPECT_EQ(out, Variant(999)) << "output changed on failure";
        }
    }
}

// as<T> reports failure by throwing, not through a returned status.
TEST(Variant, AsThrowsTheConversionStatus) {
    EXPECT_EQ(Variant("17").as<std::int32_t>(), 17);
    EXPECT_EQ(Variant(17).as<std::string>(), "17");
    try {
        (void)Variant("x").as<double>();
        FAIL() << "no exception";
    } catch (const StatusError& e) {
        EXPECT_EQ(e.status(), DISP_E_TYPEMISMATCH);
    }
}

}  // namespace
}  // namespace zw
