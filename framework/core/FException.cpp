#include "framework/core/FException.h"

#include "platform/Text.h"

FException::FException(int32_t code, const char* text) : code(code)
{
    platform::copyUtf8Field(message, sizeof message, text ? text : "");
}
