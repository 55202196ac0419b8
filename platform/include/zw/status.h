#pragma once
// Status codes with the numeric values of the Windows HRESULTs that files,
// engines and scripts exchange, so they can be compared and logged as such.
#include <cstdint>
#include <string>

namespace zw {

using Status = std::int32_t;

inline constexpr Status S_OK = 0;
inline constexpr Status S_FALSE = 1;
inline constexpr Status E_NOTIMPL = static_cast<Status>(0x80004001u);
inline constexpr Status E_NOINTERFACE = static_cast<Status>(0x80004002u);
inline constexpr Status E_POINTER = static_cast<Status>(0x80004003u);
inline constexpr Status E_ABORT = static_cast<Status>(0x80004004u);
inline constexpr Status E_FAIL = static_cast<Status>(0x80004005u);
inline constexpr Status E_UNEXPECTED = static_cast<Status>(0x8000FFFFu);
inline constexpr Status E_ACCESSDENIED = static_cast<Status>(0x80070005u);
inline constexpr Status E_OUTOFMEMORY = static_cast<Status>(0x8007000Eu);
inline constexpr Status E_INVALIDARG = static_cast<Status>(0x80070057u);
inline constexpr Status CLASS_E_NOAGGREGATION = static_cast<Status>(0x80040110u);
inline constexpr Status CLASS_E_CLASSNOTAVAILABLE = static_cast<Status>(0x80040111u);
inline constexpr Status REGDB_E_CLASSNOTREG = static_cast<Status>(0x80040154u);
inline constexpr Status CO_E_DLLNOTFOUND = static_cast<Status>(0x800401F8u);
inline constexpr Status CO_E_ERRORINDLL = static_cast<Status>(0x800401F9u);
inline constexpr Status DISP_E_MEMBERNOTFOUND = static_cast<Status>(0x80020003u);
inline constexpr Status DISP_E_TYPEMISMATCH = static_cast<Status>(0x80020005u);
inline constexpr Status DISP_E_UNKNOWNNAME = static_cast<Status>(0x80020006u);
inline constexpr Status DISP_E_BADPARAMCOUNT = static_cast<Status>(0x8002000Eu);
inline constexpr Status DISP_E_EXCEPTION = static_cast<Status>(0x80020009u);
inline constexpr Status DISP_E_OVERFLOW = static_cast<Status>(0x8002000Au);
inline constexpr Status STG_E_INVALIDFUNCTION = static_cast<Status>(0x80030001u);
inline constexpr Status CONNECT_E_NOCONNECTION = static_cast<Status>(0x80040200u);

constexpr bool succeeded(Status s) { return s >= 0; }
constexpr bool failed(Status s) { return s < 0; }

// Own failure codes of an interface: severity 1, facility ITF (4).
constexpr Status makeInterfaceError(std::uint16_t code) {
    return static_cast<Status>(0x80040000u | code);
}

// 0x8007xxxx from an errno value (0 maps to S_OK).
constexpr Status statusFromErrno(int err) {
    return err == 0 ? S_OK : static_cast<Status>(0x80070000u | (static_cast<unsigned>(err) & 0xFFFFu));
}

// A readable text for logs and messages; unknown codes print as 0xXXXXXXXX.
std::string statusText(Status s);

}  // namespace zw
