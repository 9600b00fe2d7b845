/*
 * Saves port ids and port descriptions as attributes, and decides whether a live port is the one
 * described. A descriptor needs a valid id to be stored or matched; empty optional fields are not
 * written. matches() first excludes ports by direction, type and subtype, then accepts the first
 * name that agrees, with the role as a last resort for audio ports.
 */
#include "host/framework/PPortIDMapping.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/FAttributes.h"
#include "host/framework/PPort.h"

CM_REGISTER_CLASS(PPortDescriptor);

namespace {

// The role an audio port plays (what a descriptor's role is compared with).
class IPortRole : public FUnknown
{
public:
    static constexpr FUID kIID{0x23F43234, 0x6E324B0A, 0x818AB5AB, 0x31907A5E};

    // These four are not called here but hold getRoleText() at its place in the virtual table, so
    // their number and order must stay.
    virtual void roleOperation1() = 0;
    virtual void roleOperation2() = 0;
    virtual void roleOperation3() = 0;
    virtual void roleOperation4() = 0;
    virtual const char* getRoleText() = 0;

protected:
    ~IPortRole() = default;
};

bool sameText(const FString& a, const char* b)
{
    return a.compare(b ? b : "", kCompareDefault) == 0;
}

} // namespace

// ---- PPortIDMapping ----

bool PPortIDMapping::storeAttributes(FAttributes& attributes)
{
    attributes.setString("SourceID", sourceID.text());
    attributes.setString("DestID", destID.text());
    return true;
}

bool PPortIDMapping::restoreAttributes(FAttributes& attributes)
{
    // If "SourceID" is missing, "DestID" is not read at all.
    return attributes.getFString("SourceID", sourceID) && attributes.getFString("DestID", destID);
}

// ---- PPortDescriptor ----

bool PPortDescriptor::storeAttributes(FAttributes& attributes)
{
    if (!isValidPortID(id.text()))
        return false;
    attributes.setString("ID", id.text());
    const struct
    {
        const char* name;
        const FString& text;
    } optional[] = {{"Type", type}, {"Subtype", subtype}, {"SysName", systemName}, {"UserName", userName}, {"Role", role}};
    for (const auto& field : optional)
        if (!field.text.isEmpty())
            attributes.setString(field.name, field.text.text());
    return true;
}

bool PPortDescriptor::restoreAttributes(FAttributes& attributes)
{
    if (!attributes.getFString("ID", id))
        return false;
    // The results are ignored because storeAttributes() omits empty fields.
    attributes.getFString("Type", type);
    attributes.getFString("Subtype", subtype);
    attributes.getFString("SysName", systemName);
    attributes.getFString("UserName", userName);
    attributes.getFString("Role", role);
    return true;
}

bool PPortDescriptor::matches(PPort* port) const
{
    if (!port || !isValidPortID(id.text()))
        return false;
    // An id starting with "I|" describes an output, so an input of the same name is turned away
    // here.
    if (port->isOutput() != isOutputPortID(id.text()))
        return false;
    // The type is compared even when empty, unlike the subtype, where empty accepts any.
    if (!port->isType(type.text()))
        return false;
    if (!subtype.isEmpty() && !port->isSubtype(subtype.text()))
        return false;
    FString name;
    // Only the port name of the id counts: "I|A|Out 1" also matches an output "Out 1" of device B,
    // provided the type and subtype agree.
    if (getPortIDName(id.text(), name) && sameText(name, port->getName().text()))
        return true;
    if (!userName.isEmpty() && sameText(userName, port->getUserName().text()))
        return true;
    if (!systemName.isEmpty() && sameText(systemName, port->getSystemName().text()))
        return true;
    if (sameText(type, "audio") && !role.isEmpty()) {
        void* face = nullptr;
        if (port->queryInterface(IPortRole::kIID, &face) == kResultOk && face) {
            auto* roleFace = static_cast<IPortRole*>(face);
            const bool same = sameText(role, roleFace->getRoleText());
            // Returns the reference queryInterface() took, after the role text has been compared.
            roleFace->release();
            return same;
        }
    }
    return false;
}
