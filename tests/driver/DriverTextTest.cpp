/*
 * Checks how the driver turns codes and locales into text, with no device or dialog involved. The
 * tests share no state; those that need texts build a LanguageModule from the choice that
 * chooseLanguage makes for a locale, then hand it to errorText or errorMessage. A module may also
 * be absent, and errorMessage must still answer then. The port codes built at the end close the
 * circle: one of them is a code whose full message is checked earlier.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "driver/DriverUtilities.h"
#include "driver/LanguageModule.h"
#include "driver/SoundCardPort.h"

TEST(DriverText, ErrorCodeDisplay)
{
    // The code prints as three hex groups: the top three digits, the next one, and the low four.
    // Each group keeps its leading zeros, so 0x1234 reads 000-0-1234.
    const struct
    {
        std::uint32_t code;
        const char* text;
    } cases[] = {
        {0xFE12004Du, "FE1-2-004D"},
        {0x1234u, "000-0-1234"},
        {0xFFA50044u, "FFA-5-0044"},
        {0u, "000-0-0000"},
    };
    for (const auto& c : cases) {
        char out[16];
        formatErrorCode(out, sizeof out, c.code);
        EXPECT_STREQ(out, c.text);
    }
    // Five bytes hold four characters and the ending zero.
    char small[5];
    formatErrorCode(small, sizeof small, 0xFE12004Du);
    EXPECT_STREQ(small, "FE1-"); // cut to the buffer, still ended
}

TEST(DriverText, CopyBoundedAlwaysEndsTheText)
{
    char out[8];
    // The filler makes a missing end visible: without a zero in the eighth byte the comparison
    // would run on past the seven digits that fit.
    std::memset(out, 'x', sizeof out);
    copyBounded("0123456789", out, sizeof out);
    EXPECT_STREQ(out, "0123456");
    copyBounded("abc", out, sizeof out);
    EXPECT_STREQ(out, "abc");
    // A null source leaves the target alone, so the text of the previous call is still there.
    copyBounded(nullptr, out, sizeof out);
    EXPECT_STREQ(out, "abc");
    fillBytes(out, 'z', 3);
    EXPECT_EQ(std::string(out, 3), "zzz");
    fillBytes(out, 'q', -1);
    const char* text = "Full Duplex";
    // These compare addresses, not texts: the match starts at the D, five characters in. The
    // search minds upper and lower case.
    EXPECT_EQ(findText(text, "Dup"), text + 5);
    EXPECT_EQ(findText(text, "dup"), nullptr);
    // A cut never splits a character.
    char field[4];
    // In UTF-8 the ö takes two bytes. A size of 3 leaves two bytes before the ending zero, enough
    // for the a and only half of the ö, so the ö goes entirely.
    copyBounded("aöb", field, 3);
    EXPECT_STREQ(field, "a");
}

TEST(DriverText, LanguageFromTheLocale)
{
    // Language decides, not region: fr_CA gets the one French dialog. The language part must match
    // as a whole, or dev would pass for de. English, unknown names and null share 2048 with offset
    // 0.
    const struct
    {
        const char* locale;
        std::uint16_t dialog;
        std::int32_t offset;
    } cases[] = {
        {"de_DE.UTF-8", 1031, 3000}, {"es_ES", 3082, 7000}, {"fr_CA.UTF-8", 1036, 4000}, {"it", 1040, 6000},
        {"ja_JP.UTF-8", 1041, 0},    {"nl_BE", 1043, 5000}, {"en_GB.UTF-8", 2048, 0},    {"C", 2048, 0},
        {"dev", 2048, 0},            {nullptr, 2048, 0},
    };
    for (const auto& c : cases) {
        const LanguageChoice choice = chooseLanguage(c.locale);
        EXPECT_EQ(choice.dialogLanguage, c.dialog) << (c.locale ? c.locale : "null");
        EXPECT_EQ(choice.stringOffset, c.offset) << (c.locale ? c.locale : "null");
    }
}

TEST(DriverText, MessagesInEnglishAndGerman)
{
    std::unique_ptr<LanguageModule> english;
    std::unique_ptr<LanguageModule> german;
    std::unique_ptr<LanguageModule> japanese;
    ASSERT_EQ(LanguageModule::create(english, chooseLanguage("en_US")), 0);
    ASSERT_EQ(LanguageModule::create(german, chooseLanguage("de_DE")), 0);
    ASSERT_EQ(LanguageModule::create(japanese, chooseLanguage("ja_JP")), 0);
    EXPECT_EQ(english->stringCount(), 42);
    EXPECT_STREQ(english->getString(27), "Errorcode");
    EXPECT_STREQ(german->getString(27), "Fehlercode");
    EXPECT_STREQ(japanese->getString(27), "Errorcode"); // Japanese dialogs, English texts
    // Number 43 lies past the 42 strings; the answer is a readable text naming the number, not
    // null.
    EXPECT_STREQ(english->getString(43), "The requested string could not be found. -> String ID: 43");

    EXPECT_EQ(errorMessage(english.get(), 0xffa50044u),
              "ASIO Ombrel Driver:\nDevice could not be opened.\nErrorcode: FFA-5-0044");
    EXPECT_EQ(errorMessage(german.get(), 0xffa50044u),
              "ASIO Ombrel Driver:\nDas Gerät konnte nicht geöffnet werden.\nFehlercode: FFA-5-0044");
    // Without the module only memory failures have a text.
    EXPECT_EQ(errorMessage(nullptr, 0xfe310001u),
              "ASIO Ombrel Driver:\nThere is not enough memory.\nErrorcode: FE3-1-0001");
    EXPECT_EQ(errorMessage(nullptr, 0xfe210108u),
              "ASIO Ombrel Driver:\nLanguage DLL could not be loaded. There is not enough memory.\nErrorcode: FE2-1-0108");
    EXPECT_EQ(errorMessage(nullptr, 0xfe230209u),
              "ASIO Ombrel Driver:\nNo error info available !\nErrorcode: FE2-3-0209");
    // Long texts are cut to what the host's buffer holds.
    EXPECT_LE(errorMessage(english.get(), 0xfe220604u).size(), 123u);
}

TEST(DriverText, ErrorTextsByCode)
{
    // The table holds string numbers rather than texts, so rewording a string does not break it.
    // Several codes may share one string, as the two that lead to 21 do.
    std::unique_ptr<LanguageModule> english;
    ASSERT_EQ(LanguageModule::create(english, chooseLanguage("en")), 0);
    const struct
    {
        std::uint32_t code;
        int text;
    } cases[] = {
        {0xfe12004eu, 39}, {0xfe12004du, 38}, {0xfe1e0600u, 23}, {0xfe220603u, 29}, {0xfe220604u, 30},
        {0xfe230209u, 26}, {0xff950044u, 20}, {0xfe970008u, 22}, {0xfea80009u, 21}, {0xffa8000du, 21},
        {0xfea10003u, 26}, {0xfe100016u, 28}, {0xfe110703u, 28}, {0xfe120700u, 33},
    };
    for (const auto& c : cases) {
        char text[1024];
        errorText(english.get(), c.code, text, sizeof text);
        EXPECT_STREQ(text, english->getString(c.text)) << std::hex << c.code;
    }
    char text[256];
    // Code 0 has a text of its own, apart from the one for codes without information.
    errorText(english.get(), 0, text, sizeof text);
    EXPECT_STREQ(text, "Undefined Error !");
}

TEST(DriverText, PortErrorCodesNameOneCauseEach)
{
    const std::uint32_t operations[] = {portop::kOpen,         portop::kCreateDevice, portop::kCreateChannelBuffers,
                                        portop::kCreateBuffer, portop::kReleaseBuffer, portop::kArm,
                                        portop::kStart,        portop::kStop,          portop::kSetFormat,
                                        portop::kGetPosition,  portop::kClose,         portop::kSetBufferSize};
    // Twelve operations in two directions, all with the same result 0x2, must give 24 different
    // codes; insert reports false on the first repeat.
    std::set<std::int32_t> seen;
    for (bool capture : {true, false})
        for (std::uint32_t op : operations)
            EXPECT_TRUE(seen.insert(portError(capture, op, 0x2)).second)
                << (capture ? "capture " : "playback ") << op;
    // The result passed in comes back in the low digits: 0x44 as 0044, 0x8 as 0008.
    EXPECT_EQ(portError(false, portop::kCreateBuffer, 0x44, true), std::int32_t(0xffa50044u));
    EXPECT_EQ(portError(true, portop::kStart, 0x8), std::int32_t(0xfe980008u));
}
