#pragma once
// Runs a test under a named time zone and a user-interface language, and puts
// the process's own back afterwards.

#include "framework/foundation/FLanguage.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace timetest {

class TimeZoneScope
{
public:
    explicit TimeZoneScope(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            previous = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZoneScope()
    {
        if (previous)
            setenv("TZ", previous->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    TimeZoneScope(const TimeZoneScope&) = delete;
    TimeZoneScope& operator=(const TimeZoneScope&) = delete;

private:
    std::optional<std::string> previous;
};

// A language state of its own, active for the scope.
class LanguageScope
{
public:
    explicit LanguageScope(int32_t index) { language.setUILanguageIndex(index); }

private:
    FLanguage language;
};

} // namespace timetest
