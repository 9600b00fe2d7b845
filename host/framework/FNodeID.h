#pragma once
// Identifies a node by the chain of names from the top of its tree down to
// it: records of a "CONT" marker, the name's length with its zero, and the
// name, in big-endian numbers.

#include "framework/core/FMemoryStream.h"
#include "framework/core/FString.h"

class FNodeID : public FMemoryStream
{
    CM_DECLARE_REGISTERED_CLASS(FNodeID, FMemoryStream)
public:
    static constexpr uint32_t kMarker = 0x434F4E54; // "CONT"

    FNodeID();
    // Rewinds the source and copies all its bytes; the same byte order.
    FNodeID(const FNodeID& other);
    FNodeID& operator=(const FNodeID&) = delete;
    ~FNodeID() override;

    // The names joined by backslashes, the top one only with `withTop`;
    // appended to `out`. False when the data do not start with a marker in
    // either byte order.
    bool getPath(FString& out, bool withTop);
    bool equals(const FNodeID& other) const;
};
