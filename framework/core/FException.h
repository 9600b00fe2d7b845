#pragma once
// The framework's error for language exceptions: a code and a message of at
// most 255 bytes, cut where a character ends. The GUI loop catches it and
// shows its message.

#include <cstdint>

class FException
{
public:
    static constexpr int32_t kMaxMessage = 255;

    FException(int32_t code, const char* message);
    virtual ~FException() = default;

    int32_t getCode() const { return code; }
    const char* getMessage() const { return message; }

private:
    int32_t code;
    char message[kMaxMessage + 1];
};
