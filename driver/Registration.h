#pragma once
// Registration of the driver: its COM class and its entry among the
// system's ASIO drivers, plus the per-user copy of that entry.

#include <cstdint>

// Result codes: 0, or the step that failed.
inline constexpr std::int32_t kRegModuleNotFound = -101;
inline constexpr std::int32_t kRegEmptyFileName = -102;
inline constexpr std::int32_t kRegClassIdText = -103;
inline constexpr std::int32_t kRegClassIdConversion = -104;
inline constexpr std::int32_t kRegNoStore = -105;
inline constexpr std::int32_t kRegWriteFailed = -106;

// The name the driver was registered under before.
inline constexpr const char* kFormerDriverKeyName = "Ombrel";

std::int32_t registerServer();
std::int32_t unregisterServer();
std::int32_t registerUserAsioKey();
std::int32_t unregisterUserAsioKey();

// The exports' behaviour: S_OK, or 0xFFFFFFFF after the message.
std::int32_t driverRegisterServer();
std::int32_t driverUnregisterServer();
