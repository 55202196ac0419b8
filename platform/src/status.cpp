/*
 * Turns a status code into a readable message. Named codes get their symbol and a short
 * description. Anything else is printed in hex, with extra detail for two code families selected
 * by the upper 16 bits.
 */
#include "zw/status.h"

#include <cstdio>
#include <cstring>

namespace zw {

std::string statusText(Status s) {
    switch (s) {
        case S_OK: return "S_OK: success";
        case S_FALSE: return "S_FALSE: no";
        case E_NOTIMPL: return "E_NOTIMPL: not implemented";
        case E_NOINTERFACE: return "E_NOINTERFACE: interface not supported";
        case E_POINTER: return "E_POINTER: invalid pointer";
        case E_ABORT: return "E_ABORT: operation aborted";
        case E_FAIL: return "E_FAIL: unspecified failure";
        case E_UNEXPECTED: return "E_UNEXPECTED: catastrophic failure";
        case E_ACCESSDENIED: return "E_ACCESSDENIED: access denied";
        case E_OUTOFMEMORY: return "E_OUTOFMEMORY: out of memory";
        case E_INVALIDARG: return "E_INVALIDARG: invalid argument";
        case CLASS_E_NOAGGREGATION: return "CLASS_E_NOAGGREGATION: class does not support aggregation";
        case CLASS_E_CLASSNOTAVAILABLE: return "CLASS_E_CLASSNOTAVAILABLE: class not available";
        case REGDB_E_CLASSNOTREG: return "REGDB_E_CLASSNOTREG: class not registered";
        case CO_E_DLLNOTFOUND: return "CO_E_DLLNOTFOUND: component server not found";
        case CO_E_ERRORINDLL: return "CO_E_ERRORINDLL: component server has no entry point";
        case DISP_E_MEMBERNOTFOUND: return "DISP_E_MEMBERNOTFOUND: member not found";
        case DISP_E_TYPEMISMATCH: return "DISP_E_TYPEMISMATCH: type mismatch";
        case DISP_E_UNKNOWNNAME: return "DISP_E_UNKNOWNNAME: unknown name";
        case DISP_E_BADPARAMCOUNT: return "DISP_E_BADPARAMCOUNT: wrong number of arguments";
        case DISP_E_EXCEPTION: return "DISP_E_EXCEPTION: exception in member";
        case DISP_E_OVERFLOW: return "DISP_E_OVERFLOW: value out of range";
        case STG_E_INVALIDFUNCTION: return "STG_E_INVALIDFUNCTION: invalid stream operation";
        case CONNECT_E_NOCONNECTION: return "CONNECT_E_NOCONNECTION: no such connection";
        default: break;
    }
    char buf[96];
    const auto u = static_cast<std::uint32_t>(s);
    // For this family the low 16 bits go to strerror, so 0x80070002 prints strerror(2) after the
    // hex; snprintf cuts the text off at the 96-byte buffer.
    if ((u & 0xFFFF0000u) == 0x80070000u) {
        std::snprintf(buf, sizeof buf, "0x%08X: %s", u, std::strerror(static_cast<int>(u & 0xFFFFu)));
    } else if ((u & 0xFFFF0000u) == 0x80040000u) {
        // The second family shows only its low 16 bits, as a decimal number.
        std::snprintf(buf, sizeof buf, "0x%08X: interface error %u", u, u & 0xFFFFu);
    } else {
        std::snprintf(buf, sizeof buf, "0x%08X", u);
    }
    return buf;
}

}  // namespace zw
