// The host's settings live in the settings store; what earlier builds left in
// the registry is taken over once, without overwriting what the store holds.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/foundation/FDefaults.h"
#include "host/app/HostSettings.h"
#include "platform/Registry.h"
#include "tests/support/TempHome.h"

namespace hostsettingstest {

using namespace platform;

// Writes values into the registry tree under HostSettings::kRoot and checks how takeOverRegistry()
// moves them into the settings store. A value is taken if its type and size fit and the store has
// none of that name; afterwards the tree is gone, so a second call returns 0. The last test needs
// no registry and covers typed reads, defaults and a refused empty section.
void putLegacy(const std::string& section, const std::string& name, uint32_t type, const void* data, uint32_t size)
{
    RegistryKey key;
    ASSERT_EQ(Registry::createKey(RegistryRoot::CurrentUser, std::string(HostSettings::kRoot) + "\\" + section,
                                  kKeyAllAccess, key),
              kRegSuccess);
    ASSERT_EQ(Registry::setValue(key, name, type, data, size), kRegSuccess);
}

// The size includes the terminating zero, as registry strings are stored: "Keys" takes 5 bytes.
void putLegacyText(const std::string& section, const std::string& name, const std::string& text)
{
    putLegacy(section, name, kRegSz, text.c_str(), uint32_t(text.size() + 1));
}

void putLegacyInt(const std::string& section, const std::string& name, int32_t value)
{
    putLegacy(section, name, kRegDword, &value, 4);
}

TEST(HostSettings, RegistryValuesAreTakenOverOnceAndTheStoreWins)
{
    testsupport::TempHome home;
    // The pool is shared by the tests of this process, and a value left there by another one would
    // win over the registry and change the count below.
    for (const char* section : {"Kestrel", "KestrelMidi", "VstPlugRouting\\Fake\\Driver"})
        getDefaultPool()->removeDefaults(section);
    ASSERT_TRUE(HostSettings::setInt("Kestrel", "Tempo", 90)); // the store's own value
    putLegacyInt("Kestrel", "Tempo", 140);
    putLegacyInt("Kestrel", "First Start", 1);
    putLegacyText("KestrelMidi", "MIDI Port", "Keys");
    putLegacyInt("VstPlugRouting\\Fake\\Driver", "Port1", 3);
    const uint8_t odd[3] = {1, 2, 3};
    putLegacy("Kestrel", "SigNumerator", kRegDword, odd, 3); // damaged: left out
    putLegacy("Kestrel", "SigDenominator", kRegBinary, odd, 3);

    // Three of six: "First Start", "MIDI Port" and "Port1". "Tempo" gives way to the store's 90, a
    // 3-byte DWORD is damaged, and a binary value is neither number nor text.
    EXPECT_EQ(HostSettings::takeOverRegistry(), 3);
    EXPECT_EQ(HostSettings::getInt("Kestrel", "Tempo"), 90);
    EXPECT_EQ(HostSettings::getInt("Kestrel", "First Start"), 1);
    EXPECT_EQ(HostSettings::getString("KestrelMidi", "MIDI Port"), std::string("Keys"));
    EXPECT_EQ(HostSettings::getInt("VstPlugRouting\\Fake\\Driver", "Port1"), 3);
    EXPECT_EQ(HostSettings::getInt("Kestrel", "SigNumerator"), std::nullopt);
    EXPECT_EQ(HostSettings::getInt("Kestrel", "SigDenominator"), std::nullopt);

    // The old tree is gone: a second start takes nothing over, and a value
    // changed since stays.
    RegistryKey gone;
    EXPECT_NE(Registry::openKey(RegistryRoot::CurrentUser, HostSettings::kRoot, kKeyRead, gone), kRegSuccess);
    HostSettings::setString("KestrelMidi", "MIDI Port", "Other");
    EXPECT_EQ(HostSettings::takeOverRegistry(), 0);
    EXPECT_EQ(HostSettings::getString("KestrelMidi", "MIDI Port"), std::string("Other"));
}

TEST(HostSettings, TypesDoNotMix)
{
    testsupport::TempHome home;
    getDefaultPool()->removeDefaults("KestrelAudio");
    EXPECT_EQ(HostSettings::getString("KestrelAudio", "ASIO Driver"), std::nullopt);
    ASSERT_TRUE(HostSettings::setString("KestrelAudio", "ASIO Driver", "ASIO Ombrel"));
    EXPECT_EQ(HostSettings::getString("KestrelAudio", "ASIO Driver"), std::string("ASIO Ombrel"));
    // The third argument comes back when the key is missing; without it, as above, the result is
    // std::nullopt.
    EXPECT_EQ(HostSettings::getInt("KestrelAudio", "Missing", 7), 7);
    EXPECT_FALSE(HostSettings::setInt("", "Key", 1));
}

} // namespace hostsettingstest

