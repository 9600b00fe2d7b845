#pragma once
// The handler of "file" URLs: the URL's path, unescaped, names a file of the
// native file system (file:///a/b%20c.wav is /a/b c.wav), opened for reading.

#include <cstdint>

#include "framework/foundation/FUrlHandler.h"

class FUrlFileHandler : public FUrlHandler
{
    CM_DECLARE_REGISTERED_CLASS(FUrlFileHandler, FUrlHandler)

public:
    explicit FUrlFileHandler(FUrl* url = nullptr) : FUrlHandler(url) {}
    // A copy starts idle.
    FUrlFileHandler(const FUrlFileHandler& other) : FUrlHandler(other) {}

    bool open() override;
    bool close() override;
    int64_t getLength() const override { return length; }

    static FUrlHandler* create(FUrl* url);

private:
    int64_t length = 0;
};
