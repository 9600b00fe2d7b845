/*
 * Drives RegistryStore through registry values and checks both what it returns and what it leaves
 * stored. The fixture registers the driver and opens the store on the driver's key before every
 * test; from there a test writes raw values, lets the store read them, and reads them back. Device
 * records pass through loadPortList, which ties each to a key by its portId, and only then through
 * loadPortOrder, which sorts by those ids. Steps within a test build on the values left by earlier
 * ones, so their order matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "driver/ComServer.h"
#include "driver/Registration.h"
#include "driver/RegistryStore.h"
#include "platform/Text.h"
#include "tests/support/TempHome.h"

namespace {

// Equal ids give equal guids and names, so a second call stands for the same device found again.
// Alias, block factor and active state are not set here; tests that expect them see what the store
// filled in.
PortRecord device(std::uint32_t id, std::uint16_t kind = kPortKindPlayback)
{
    PortRecord r = makeZeroedRecord();
    r.guid.data1 = 0x5EED0000u + id;
    std::snprintf(r.deviceName, sizeof r.deviceName, "Device %u", unsigned(id));
    r.kind = kind;
    r.emulation = 2;
    r.maxChannels = 2;
    r.format = {2, 44100, 16};
    r.bufferSize = 2048;
    return r;
}

class RegistryStoreTest : public ::testing::Test
{
protected:
    // Registration comes first because open looks the driver up by its class id and answers an
    // error for an id that is not registered.
    void SetUp() override
    {
        ASSERT_EQ(registerServer(), 0);
        ASSERT_EQ(store.open(kDriverClassId, "software\\asio"), 0);
    }

    // A null sub means the driver's own key. The start value 0xee is none of the expected ones, so
    // a read that stores nothing cannot pass for a valid 0 or 1.
    std::uint8_t readByte(const char* sub, const char* name)
    {
        std::uint8_t value = 0xee;
        EXPECT_EQ(store.readValue(sub, name, platform::kRegBinary, &value, 1), 0) << name;
        return value;
    }
    std::uint32_t readDword(const char* sub, const char* name)
    {
        std::uint32_t value = 0xeeeeeeee;
        EXPECT_EQ(store.readValue(sub, name, platform::kRegDword, &value, 4), 0) << name;
        return value;
    }

    // Declared before the store, so it is built first and outlives it.
    testsupport::TempHome home;
    RegistryStore store{platform::RegistryRoot::CurrentUser};
};

} // namespace

TEST_F(RegistryStoreTest, OpensOnTheDriversKeyAndFindsItsServer)
{
    EXPECT_EQ(store.currentName(), "ASIO Ombrel");
    EXPECT_EQ(store.classIdText(), platform::toLowerText(platform::guidToString(kDriverClassId)));
    EXPECT_FALSE(store.serverPath().empty());
    RegistryStore unknown(platform::RegistryRoot::CurrentUser);
    EXPECT_EQ(unknown.open(platform::Guid{1, 2, 3, {}}, "software\\asio"), std::int32_t(0xFE310301u));
}

TEST_F(RegistryStoreTest, FirstRunWritesDefaultsAndKeepsTheSameReferenceAfter)
{
    std::int32_t rate = 0;
    // The returned flags lack kSettingInstalled although the call itself stores Installed as 1:
    // the flag tells what was found, not what was written. That is why the second read differs
    // from the first by just this bit.
    const std::uint32_t first = store.readGlobalSettings("1.0", rate);
    EXPECT_EQ(first, kSettingEmulCapture | kSettingFullDuplex | kSettingOutputsFirst);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(readByte(nullptr, "Emulmode"), 2);
    EXPECT_EQ(readByte(nullptr, "Installed"), 1);
    EXPECT_EQ(readByte(nullptr, "Full Duplex"), 1);
    EXPECT_EQ(readByte(nullptr, "Init Order"), 0);
    EXPECT_EQ(readByte(nullptr, "TruncateDeviceName"), 0);
    // What the first run used is what it stores: the second run syncs alike.
    EXPECT_EQ(readByte(nullptr, "Sync Method"), 0);
    EXPECT_EQ(readDword(nullptr, "SampleRate"), 44100u);
    EXPECT_EQ(store.readAlert(), 0u);
    EXPECT_EQ(readDword(nullptr, "Alert"), 0u);
    // The first read also creates the two keys that hold the devices.
    EXPECT_TRUE(store.exists("Inputs"));
    EXPECT_TRUE(store.exists("Outputs"));
    const std::uint32_t second = store.readGlobalSettings("1.0", rate);
    EXPECT_EQ(second, first | kSettingInstalled);

    // The word replaces all the switches, it does not add to them: passing only the sync bit turns
    // full duplex and outputs first off, which the mask on the next read shows.
    store.writeGlobalSettings(kSettingSyncToInputs, 48000);
    const std::uint32_t third = store.readGlobalSettings("1.0", rate);
    EXPECT_EQ(third & (kSettingSyncToInputs | kSettingFullDuplex | kSettingOutputsFirst), kSettingSyncToInputs);
    EXPECT_EQ(rate, 48000);
    // Stored as an unsigned 0xFFFFFFFB, read back as -5; a rate like that gives way to the
    // default.
    store.writeDword(nullptr, "SampleRate", std::uint32_t(-5));
    store.readGlobalSettings("1.0", rate);
    EXPECT_EQ(rate, 44100);
}

TEST_F(RegistryStoreTest, NewDevicesTakeTheNextFreeIdAndKeepIt)
{
    PortRecordList list;
    list.kind = kPortKindPlayback;
    list.records = {device(1), device(2)};
    store.loadPortList(kDirectionOutput, list);
    EXPECT_STREQ(list.records[0].portId, "DS_0000");
    EXPECT_STREQ(list.records[1].portId, "DS_0001");
    // A third device joins while the first is unplugged; the first keeps its key.
    PortRecordList later;
    later.kind = kPortKindPlayback;
    // Device 2 is absent but its key still holds number 1. Device 3, though listed first,
    // therefore gets number 2, and device 1 is found again under number 0.
    later.records = {device(3), device(1)};
    store.loadPortList(kDirectionOutput, later);
    EXPECT_STREQ(later.records[0].portId, "DS_0002");
    EXPECT_STREQ(later.records[1].portId, "DS_0000");
    // The same name with another id is another device.
    PortRecord twin = device(1);
    // Only the guid changes, the name stays. Numbers 0 to 2 are taken, so this twin gets 3.
    twin.guid.data1 ^= 0xff;
    std::uint16_t index = 0;
    EXPECT_EQ(store.findPortIndex(kDirectionOutput, twin, index), 0);
    EXPECT_EQ(index, 3);
}

TEST_F(RegistryStoreTest, DeviceSettingsOutsideTheirRangeFallBack)
{
    // The first four fields are what the registry holds before the read, the want fields what the
    // record must hold after it.
    struct Case
    {
        std::uint16_t kind;
        std::uint8_t channels;
        std::uint32_t buffer;
        std::int32_t latency;
        std::uint16_t wantChannels;
        std::uint32_t wantBuffer;
        std::int32_t wantLatency;
        std::uint32_t storedBuffer; // a refused buffer size stays as the user set it
    };
    // A refused offset becomes 0 and is not moved to the nearest bound. With 1024 samples playback
    // reaches down to -2048, so -3000 turns into 0; capture reaches down only to -1024, so -1025
    // does too. Channel counts that do not suit the stereo device become 2.
    const Case cases[] = {
        {kPortKindPlayback, 2, 64, 0, 2, 64, 0, 64},                // small buffers are the device's to refuse
        {kPortKindPlayback, 2, 100, 0, 2, 100, 0, 100},
        {kPortKindPlayback, 2, 16, 0, 2, 2048, 0, 16},              // below 32: refused, kept
        {kPortKindPlayback, 2, 20000, 0, 2, 2048, 0, 20000},        // above 16384
        {kPortKindPlayback, 2, 1024, -3000, 2, 1024, 0, 1024},      // below -2 x buffer
        {kPortKindPlayback, 2, 1024, -2048, 2, 1024, -2048, 1024},  // the lowest allowed
        {kPortKindCapture, 2, 1024, -1025, 2, 1024, 0, 1024},       // capture: -1 x buffer
        {kPortKindCapture, 2, 1024, 2048, 2, 1024, 2048, 1024},
        {kPortKindPlayback, 1, 512, 0, 2, 512, 0, 512},             // one channel on a stereo device
        {kPortKindPlayback, 9, 512, 0, 2, 512, 0, 512},
    };
    // Each case takes a new id and so a key of its own, untouched by the values of the case
    // before.
    std::uint32_t id = 100;
    for (const Case& c : cases) {
        const int direction = c.kind == kPortKindCapture ? kDirectionInput : kDirectionOutput;
        PortRecord record = device(id++, c.kind);
        // The id has to be assigned first, since the key written next is named after it.
        ASSERT_EQ(store.assignPortId(direction, record), 0);
        store.writePortRecord(direction, record);
        const std::string key = std::string(direction == kDirectionInput ? "Inputs\\" : "Outputs\\") + record.portId;
        // These overwrite the valid values that writePortRecord has just stored.
        store.writeByte(key.c_str(), "Audio Channel", c.channels);
        store.writeDword(key.c_str(), "Buffersize [Sample]", c.buffer);
        store.writeDword(key.c_str(), "Latency", std::uint32_t(c.latency));
        testing::internal::CaptureStderr();
        store.readPortStatus(direction, record);
        const std::string said = testing::internal::GetCapturedStderr();
        // A refused size is told, naming the size and the device.
        EXPECT_EQ(said.find(std::to_string(c.buffer) + " samples is not supported for \"" + record.deviceName) !=
                      std::string::npos,
                  c.storedBuffer != c.wantBuffer)
            << said;
        EXPECT_EQ(record.channels, c.wantChannels) << record.portId;
        EXPECT_EQ(record.bufferSize, c.wantBuffer) << record.portId;
        EXPECT_EQ(record.latency, c.wantLatency) << record.portId;
        // The record came without a block factor or an alias: the first gets its default, the
        // second the device's name.
        EXPECT_EQ(record.blockFactor, 2u);
        EXPECT_STREQ(record.aliasName, record.deviceName);
        // Corrected channels and offsets are written back, a refused buffer size is not: with
        // 20000 the record works with 2048 while the registry keeps 20000.
        EXPECT_EQ(readByte(key.c_str(), "Audio Channel"), c.wantChannels);
        EXPECT_EQ(readDword(key.c_str(), "Buffersize [Sample]"), c.storedBuffer);
        EXPECT_EQ(std::int32_t(readDword(key.c_str(), "Latency")), c.wantLatency);
    }
}

TEST_F(RegistryStoreTest, DeviceOrderSurvivesWithIdsAbove64)
{
    // Seventy devices known from before: the next ones get ids past 0x40,
    // where a lost bit 6 would name another device.
    for (std::uint32_t i = 0; i < 70; ++i) {
        // Ids from 1000 keep these guids apart from those of devices 1 to 4 below.
        PortRecord known = device(1000 + i);
        // In the byte form the top bit stands for the DS_ family and the low seven bits for the
        // number: 0x80 | 69 is 0xC5, or DS_0069.
        RegistryStore::makePortId(std::uint8_t(0x80 | i), known.portId, nullptr);
        store.writePortRecord(kDirectionOutput, known);
    }
    PortRecordList list;
    list.kind = kPortKindPlayback;
    list.records = {device(1), device(2), device(3)};
    store.loadPortList(kDirectionOutput, list);
    ASSERT_STREQ(list.records[0].portId, "DS_0070");
    ASSERT_STREQ(list.records[2].portId, "DS_0072");
    // The new order is devices 3, 1, 2. The braces copy the records before the assignment replaces
    // the old ones, and device 1 now sits at index 1, where the next line marks it active.
    list.records = {list.records[2], list.records[0], list.records[1]};
    list.records[1].active = 1;
    store.savePortOrder(list, true);
    std::uint8_t order[96] = {};
    ASSERT_EQ(store.readValue("Outputs", "DSOUND Ports", platform::kRegBinary, order, sizeof order), 0);
    // Number 72 is 0x48, and with the family bit 0xC8. Without bit 6 it would be 0x88, which names
    // DS_0008.
    EXPECT_EQ(order[0], 0xC8);
    EXPECT_EQ(order[1], 0xC6);
    EXPECT_EQ(order[2], 0xC7);

    PortRecordList fresh;
    fresh.kind = kPortKindPlayback;
    fresh.records = {device(1), device(2), device(3), device(4)}; // 4 is new: it follows the saved ones
    // The new records carry no ids yet; this finds their keys again by device, and loadPortOrder
    // needs those ids to match the saved bytes.
    store.loadPortList(kDirectionOutput, fresh);
    ASSERT_EQ(store.loadPortOrder(fresh), 0);
    ASSERT_EQ(fresh.records.size(), 4u);
    EXPECT_EQ(fresh.records[0].guid, device(3).guid);
    EXPECT_EQ(fresh.records[1].guid, device(1).guid);
    EXPECT_EQ(fresh.records[2].guid, device(2).guid);
    EXPECT_EQ(fresh.records[3].guid, device(4).guid);
    EXPECT_EQ(fresh.records[1].active, 1); // the state came back with the key
    EXPECT_EQ(fresh.records[0].active, 0);
}

TEST_F(RegistryStoreTest, OrderBytesOfMissingKeysAreSkipped)
{
    PortRecordList list;
    list.kind = kPortKindPlayback;
    list.records = {device(1), device(2), device(3)};
    store.loadPortList(kDirectionOutput, list);
    const std::uint8_t order[] = {0x81, 0x90, 0x80, 0x01}; // DS_0001, DS_0016 (none), DS_0000, MME_0001 (none)
    store.writeBinary("Outputs", "DSOUND Ports", order, sizeof order);
    ASSERT_EQ(store.loadPortOrder(list), 0);
    // The two bytes without a key leave no gap: DS_0001 comes first, DS_0000 second, and device 3,
    // which no byte names, follows at the end.
    EXPECT_EQ(list.records[0].guid, device(2).guid);
    EXPECT_EQ(list.records[1].guid, device(1).guid);
    EXPECT_EQ(list.records[2].guid, device(3).guid);
}

TEST_F(RegistryStoreTest, VersionCheckClearsValuesOfEarlierVersions)
{
    EXPECT_EQ(store.checkSettingsVersion("1.0"), 1); // nothing stored yet
    std::int32_t rate = 0;
    // Sets up the stored settings, so that the version written next replaces the current one.
    store.readGlobalSettings("1.0", rate);
    store.writeString(nullptr, "Version", "0.5");
    store.writeDword("Outputs", "Last Port", 1);
    store.writeDword("Inputs", "Audio Buffer", 1);
    EXPECT_EQ(store.checkSettingsVersion("1.0"), 0);
    // This code is the answer for a value that does not exist; for one that does, valueSize gives
    // its bytes, 4 for a dword.
    EXPECT_EQ(store.valueSize("Outputs", "Last Port"), std::int32_t(0xFE330308u));
    EXPECT_EQ(store.valueSize("Inputs", "Audio Buffer"), std::int32_t(0xFE330308u));
    store.writeString(nullptr, "Version", "0.09");
    store.writeDword("Outputs", "Last Port", 1);
    EXPECT_EQ(store.checkSettingsVersion("1.0"), 0);
    EXPECT_EQ(store.valueSize("Outputs", "Last Port"), 4); // that old: left alone
}
