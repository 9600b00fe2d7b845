#include "sampler/import/UsfLog.h"

#include <cstdarg>

namespace {

int users = 0;
FILE* output = nullptr;
int indent = 0;

} // namespace

UsfLog::UsfLog()
{
    ++users;
}

UsfLog::~UsfLog()
{
    if (--users == 0)
        closeOutput();
}

void UsfLog::trace(const char* format, ...) const
{
    if (!output)
        return;
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // The formatted line is written as text, never used as a format again.
    std::fprintf(output, "%*s%s\r\n", indent, "", line);
    std::fflush(output);
}

void UsfLog::setIndent(int blanks)
{
    if (blanks >= 0 && blanks < 128)
        indent = blanks;
}

int UsfLog::getIndent()
{
    return indent;
}

bool UsfLog::openOutput(const char* path)
{
    closeOutput();
    output = path ? std::fopen(path, "ab") : nullptr;
    return output != nullptr;
}

bool UsfLog::hasOutput()
{
    return output != nullptr;
}

int UsfLog::getUserCount()
{
    return users;
}

void UsfLog::closeOutput()
{
    if (output)
        std::fclose(output);
    output = nullptr;
}
