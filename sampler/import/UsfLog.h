#pragma once
// The debug trace shared by the importer library, the importers and the raw
// drive source. Nothing opens an output in the product, so a trace call costs
// a test of one pointer; a debugging build may open one with openOutput.

#include <cstdio>

class UsfLog
{
public:
    UsfLog();
    virtual ~UsfLog();

    void trace(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    // 0..127 blanks in front of each line; other values are ignored.
    static void setIndent(int blanks);
    static int getIndent();

    // Appends trace lines to the file; false when it cannot be opened.
    static bool openOutput(const char* path);
    static bool hasOutput();
    static int getUserCount();

private:
    static void closeOutput();
};
