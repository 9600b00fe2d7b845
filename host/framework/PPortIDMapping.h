#pragma once
// What lets a connection that names a port by its id text find a port that
// is missing or offered under another id: stored id mappings (kept in the
// "Port Setup" file) and port descriptors that recognise a port by its kind
// and names.

#include "framework/core/FString.h"
#include "framework/core/CmObject.h"

class PPort;

// Sends one port id text to another.
class PPortIDMapping : public CmObject
{
    CM_DECLARE_CLASS(PPortIDMapping, CmObject)

public:
    PPortIDMapping() = default;
    PPortIDMapping(const char* source, const char* dest) : sourceID(source), destID(dest) {}
    PPortIDMapping(const PPortIDMapping& other) = default;

    // "SourceID" and "DestID"; an item without either is refused.
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    const FString& getSourceID() const { return sourceID; }
    const FString& getDestID() const { return destID; }

private:
    FString sourceID;
    FString destID;
};

class PPortDescriptor : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(PPortDescriptor, CmObject)

public:
    PPortDescriptor() = default;
    PPortDescriptor(const PPortDescriptor& other) = default;

    // A descriptor without a valid id text is not stored.
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    // The port is the one described: same direction and kind (and subtype
    // when one is given), and its name, user name or system name agrees.
    bool matches(PPort* port) const;

    FString id;
    FString type;
    FString subtype;
    FString systemName;
    FString userName;
    FString role;
};
