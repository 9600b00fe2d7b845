#pragma once
// Questions the code under test asks through the alert hook, kept for the
// test to look at and answered with the first button; and whole files as
// text, for tests that check what was written.

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/persistence/FAlertHook.h"

namespace testsupport {

inline std::vector<std::string>& recordedAlerts()
{
    static std::vector<std::string> alerts;
    return alerts;
}

inline int32_t recordAlert(const char* message, const char*, const char*, const char*, bool*)
{
    recordedAlerts().emplace_back(message ? message : "");
    return 1;
}

// From now on questions are recorded (the record starts empty).
inline void recordAlerts()
{
    recordedAlerts().clear();
    setQuestionAlertFunction(&recordAlert);
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace testsupport
