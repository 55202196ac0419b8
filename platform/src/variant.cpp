#include "zw/variant.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "zw/ascii_text.h"
#include "zw/dispatch.h"

namespace zw {
namespace {

// Numeric text: surrounding blanks allowed, one leading '+' allowed, nothing else.
Status parseNumber(std::string_view text, double& out) {
    text = trimmed(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // After one '+' is stripped, a second one ("++5") or nothing left ("+" or only blanks) is a
    // mismatch. from_chars itself refuses a leading '+' but accepts '-', which is why only '+' is
    // removed by hand.
    if (text.empty() || text.front() == '+') return DISP_E_TYPEMISMATCH;
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // A magnitude beyond double such as "1e400" is reported as overflow, not as a mismatch.
    if (ec == std::errc::result_out_of_range) return DISP_E_OVERFLOW;
    // Trailing text as in "12abc" leaves end short of the text's end, so a partial parse is
    // refused.
    if (ec != std::errc() || end != text.data() + text.size()) return DISP_E_TYPEMISMATCH;
    if (!std::isfinite(v)) return DISP_E_TYPEMISMATCH;  // "inf" and "nan" are not numbers here
    out = v;
    return S_OK;
}

Status roundToInt(double d, std::int32_t& out) {
    // Unlike parseNumber, non-finite doubles count as overflow here.
    if (!std::isfinite(d)) return DISP_E_OVERFLOW;
    const double r = std::nearbyint(d);  // default rounding mode: half to even
    // The range check is made on the rounded value, so the cast below is always in range:
    // 2147483647.4 rounds to 2147483647 and passes, while 2147483647.5 rounds to the even
    // 2147483648 and overflows.
    if (r < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
        r > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return DISP_E_OVERFLOW;
    out = static_cast<std::int32_t>(r);
    return S_OK;
}

std::string formatDouble(double d) {
    char buf[64];
    // General format with 15 significant digits gives "0.1" for 0.1 and "1e+20" for 1e20, and the
    // loop below makes the latter "1E+20".
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 15);
    if (ec != std::errc()) return "0";
    std::string s(buf, end);
    for (char& c : s)
        if (c == 'e') c = 'E';
    return s;
}

}  // namespace

// The fallback "?" is reached only for a value outside the listed enumerators.
const char* typeName(Variant::Type t) {
    switch (t) {
        case Variant::Type::Empty:
            return "empty";
        case Variant::Type::Bool:
            return "bool";
        case Variant::Type::Int:
            return "int";
        case Variant::Type::Short:
            return "short";
        case Variant::Type::Double:
            return "double";
        case Variant::Type::String:
            return "string";
        case Variant::Type::Object:
            return "object";
        case Variant::Type::Bytes:
            return "bytes";
    }
    return "?";
}

Status Variant::toDouble(double& out) const {
    switch (type()) {
        case Type::Empty:
            out = 0;
            return S_OK;
        case Type::Bool:
            // True converts to -1, not 1; toInt does the same.
            out = std::get<bool>(v_) ? -1.0 : 0.0;
            return S_OK;
        case Type::Int:
            out = std::get<std::int32_t>(v_);
            return S_OK;
        case Type::Short:
            out = std::get<std::int16_t>(v_);
            return S_OK;
        case Type::Double:
            out = std::get<double>(v_);
            return S_OK;
        case Type::String:
            // Text can fail with mismatch or overflow, and out is left unchanged in both cases.
            return parseNumber(std::get<std::string>(v_), out);
        // Object and Bytes have no numeric form.
        default:
            return DISP_E_TYPEMISMATCH;
    }
}

Status Variant::toInt(std::int32_t& out) const {
    switch (type()) {
        case Type::Empty:
            out = 0;
            return S_OK;
        case Type::Bool:
            out = std::get<bool>(v_) ? -1 : 0;
            return S_OK;
        case Type::Int:
            out = std::get<std::int32_t>(v_);
            return S_OK;
        case Type::Short:
            out = std::get<std::int16_t>(v_);
            return S_OK;
        case Type::Double:
            // 41.5 becomes 42 and 42.5 also becomes 42, by half-to-even rounding.
            return roundToInt(std::get<double>(v_), out);
        case Type::String: {
            // Whole numbers are read exactly; anything else goes through double.
            const std::string_view t = trimmed(std::get<std::string>(v_));
            std::string_view digits = t;
            // Strips one '+' because integer from_chars refuses it; the condition below rejects a
            // second one.
            if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
            std::int64_t whole = 0;
            // Parsing into 64 bits lets "3000000000" be seen as too large for int32 and reported
            // as overflow, instead of failing the parse.
            auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), whole);
            // Only a clean full integer parse takes the exact path. "12.7" and "1e3" stop early
            // and fall through to the double route, giving 13 and 1000.
            if (!digits.empty() && digits.front() != '+' && ec == std::errc() &&
                end == digits.data() + digits.size()) {
                if (whole < std::numeric_limits<std::int32_t>::min() ||
                    whole > std::numeric_limits<std::int32_t>::max())
                    return DISP_E_OVERFLOW;
                out = static_cast<std::int32_t>(whole);
                return S_OK;
            }
            // Text with more digits than int64 holds also lands here; it still parses as a double
            // and then fails in roundToInt with overflow.
            double d = 0;
            if (Status s = parseNumber(t, d); failed(s)) return s;
            return roundToInt(d, out);
        }
        default:
            return DISP_E_TYPEMISMATCH;
    }
}

Status Variant::toShort(std::int16_t& out) const {
    std::int32_t v = 0;
    // Going through toInt first gives shorts all of its rules (rounding, text, true as -1); then
    // 40000 overflows while -32768 fits.
    if (Status s = toInt(v); failed(s)) return s;
    if (v < std::numeric_limits<std::int16_t>::min() ||
        v > std::numeric_limits<std::int16_t>::max())
        return DISP_E_OVERFLOW;
    out = static_cast<std::int16_t>(v);
    return S_OK;
}

Status Variant::toBool(bool& out) const {
    if (type() == Type::Bool) {
        out = std::get<bool>(v_);
        return S_OK;
    }
    // Only "true" and "false" match here, in any case and after trimming. Text such as "1" or
    // "yes" falls through to numeric parsing, where "yes" is a mismatch.
    if (type() == Type::String) {
        const std::string_view t = trimmed(std::get<std::string>(v_));
        if (equalsIgnoreCase(t, "true")) {
            out = true;
            return S_OK;
        }
        if (equalsIgnoreCase(t, "false")) {
            out = false;
            return S_OK;
        }
    }
    double d = 0;
    if (Status s = toDouble(d); failed(s)) return s;
    // Nonzero means true: "0.0" gives false and "-2" gives true, and Empty gives false.
    out = d != 0;
    return S_OK;
}

Status Variant::toString(std::string& out) const {
    switch (type()) {
        case Type::Empty:
            out.clear();
            return S_OK;
        case Type::Bool:
            // These words match case-insensitively in toBool, so a Bool converted to text and back
            // keeps its value.
            out = std::get<bool>(v_) ? "True" : "False";
            return S_OK;
        case Type::Int:
            out = std::to_string(std::get<std::int32_t>(v_));
            return S_OK;
        case Type::Short:
            out = std::to_string(std::get<std::int16_t>(v_));
            return S_OK;
        case Type::Double:
            out = formatDouble(std::get<double>(v_));
            return S_OK;
        case Type::String:
            out = std::get<std::string>(v_);
            return S_OK;
        default:
            return DISP_E_TYPEMISMATCH;
    }
}

Status Variant::toBytes(Bytes& out) const {
    // Only Bytes converts to Bytes.
    if (type() != Type::Bytes) return DISP_E_TYPEMISMATCH;
    out = std::get<Bytes>(v_);
    return S_OK;
}

Status Variant::toObject(ComPtr<IUnknown>& out) const {
    // Empty becomes a null object with success, and toDispatch relies on this to return a null
    // dispatch pointer for Empty.
    if (type() == Type::Empty) {
        out.reset();
        return S_OK;
    }
    if (type() != Type::Object) return DISP_E_TYPEMISMATCH;
    out = std::get<Object>(v_).p;
    return S_OK;
}

Status Variant::toDispatch(ComPtr<IDispatch>& out) const {
    ComPtr<IUnknown> obj;
    if (Status s = toObject(obj); failed(s)) return s;
    // A null object from Empty gives a null dispatch pointer and S_OK.
    if (!obj) {
        out.reset();
        return S_OK;
    }
    ComPtr<IDispatch> d;
    if (Status s = obj->queryInterface(IDispatch::IID, d.putVoid()); failed(s)) return s;
    // A success status that still leaves the pointer null is treated as a missing interface.
    if (!d) return E_NOINTERFACE;
    out = std::move(d);
    return S_OK;
}

Status Variant::changeType(Type t, Variant& out) const {
    // Each conversion default-constructs the target type and calls the matching to* member through
    // the member pointer. Only on success does it replace out with a Variant built from the
    // result, so out is untouched whenever the conversion fails.
    auto convert = [&](auto value, auto fn) -> Status {
        if (Status s = (this->*fn)(value); failed(s)) return s;
        out = Variant(std::move(value));
        return S_OK;
    };
    switch (t) {
        case Type::Empty:
            // Every value converts to Empty, discarding what was held.
            out = Variant();
            return S_OK;
        case Type::Bool:
            return convert(false, &Variant::toBool);
        case Type::Int:
            return convert(std::int32_t{}, &Variant::toInt);
        case Type::Short:
            return convert(std::int16_t{}, &Variant::toShort);
        case Type::Double:
            return convert(0.0, &Variant::toDouble);
        case Type::String:
            return convert(std::string(), &Variant::toString);
        case Type::Object:
            return convert(ComPtr<IUnknown>(), &Variant::toObject);
        case Type::Bytes:
            return convert(Bytes(), &Variant::toBytes);
    }
    // Reached only for a Type value outside the enumerators.
    return DISP_E_TYPEMISMATCH;
}

}  // namespace zw
