#pragma once
// Told of each program, bank or content file the editor has written. The
// browser sits above the editor, so it installs its listener here at
// start-up: a folder it shows then lists the new file at once.

class IFileWrittenListener
{
public:
    // `path` is the file's native path; GUI thread only.
    virtual void fileWritten(const char* path) = 0;

    static void install(IFileWrittenListener* listener);
    // Tells the installed listener, if any.
    static void announce(const char* path);

protected:
    ~IFileWrittenListener() = default;
};
