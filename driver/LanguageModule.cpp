/*
 * Turns error codes and text numbers into messages in the user's language and shows them in
 * dialogs or on stderr. chooseUserLanguage picks the language, LanguageModule::create loads its
 * texts once, and errorText maps a code to a text number that getString resolves. The show
 * functions keep a MessageDialog on their own stack; messageDialogProc fills the controls from it
 * and writes the user's answer back. These functions and errorText accept a null module, so a
 * failed create can still be reported.
 */
#include "driver/LanguageModule.h"

#include <cctype>
#include <cstdio>
#include <new>
#include <cstdlib>
#include <cstring>

#include "driver/DriverUtilities.h"
#include "platform/Resources.h"
#include "platform/Text.h"
#include "platform/draw/ImageCodecs.h"
#include "platform/gui/CommonDialogs.h"
#include "platform/gui/Menu.h"

namespace {

struct StringEntry
{
    int id;
    const char* text;
};

// The string table: English at ids 1 to 42, German at 3001 to 3042.
const StringEntry kStrings[] = {
    {1, "@"},
    {2, "Sample Position"},
    {3, "DMA Block"},
    {4, "Yes"},
    {5, "No"},
    {6, "<E> "},
    {7, " (emulated)"},
    {8, "   -  Version "},
    {9, "  -  DirectX Version "},
    {10, "ASIO Ombrel"},
    {11, "Start Input First"},
    {12, "Open All Devices Before Start"},
    {13, "Input"},
    {14, "Output"},
    {15, "Full Duplex"},
    {16, "(Sync Reference)"},
    {17, "Set active"},
    {18, "Set inactive"},
    {19, "Card Options"},
    {20, "Device could not be opened."},
    {21, "Playback failed.\nThe audio system does not seem to respond.\nMaybe card does not support full duplex mode."},
    {22, "Record failed.\nThe audio system does not seem to respond. \nMaybe card does not support full duplex mode."},
    {23, "An active direct sound audio port could not be found."},
    {24, "ASIO Hexmoor Setup"},
    {25, "ASIO Ombrel Setup"},
    {26, "There is currently no info available."},
    {27, "Errorcode"},
    {28, "Sorry, communication with the Audio Card has been lost. \nPlease select Reset Devices in the Options Menu or "
         "try restarting Corvel or Windows."},
    {29, "Impossible to record audio because the Audio Input is not active.\nOpen the ASIO Ombrel Setup dialog. Make "
         "sure that a device is selected in the Input Ports section and that its check box is activated."},
    {30, "The audio output is not activated. Playing back audio is not possible.\nPlease select \"System ...\" from "
         "the audio menu and click on the ASIO Control Panel button. Make sure a device name is selected in the "
         "Output Ports section and click on the SET ACTIVE button in the Port Setup section."},
    {31, "There is not enough memory."},
    {32, "Buffer size detection aborted."},
    {33, "Sample position method does not work as it should.\nPlease check the current soundcard settings or choose "
         "DMA Block method as sync reference ."},
    {34, "Buffer size could not be detected."},
    {35, "Detect Buffer Size"},
    {36, "\nMaybe card is already allocated by another application or this device does not support full duplex "
         "mode."},
    {37, "\nThere is not enough memory to open this device."},
    {38, "This driver needs Direct Sound Version 5 or higher."},
    {39, "Direct Sound DLL could not be found. Please install DirectX first."},
    {40, "Audio Inputs are deactivated. Recording audio is not possible."},
    {41, "Audio inputs are activated. Playback audio is not possible."},
    {42, "<=>"},

    {3001, "@"},
    {3002, "Sample-Position"},
    {3003, "DMA-Block"},
    {3004, "Ja"},
    {3005, "Nein"},
    {3006, "<E> "},
    {3007, " (emuliert)"},
    {3008, "   -  Version "},
    {3009, "  -  DirectX-Version "},
    {3010, "ASIO Ombrel"},
    {3011, "Eingang zuerst starten"},
    {3012, "Alle Geräte vor dem Start öffnen"},
    {3013, "Eingang"},
    {3014, "Ausgang"},
    {3015, "Vollduplex"},
    {3016, "(Sync-Referenz)"},
    {3017, "Aktivieren"},
    {3018, "Deaktivieren"},
    {3019, "Karten-Optionen"},
    {3020, "Das Gerät konnte nicht geöffnet werden."},
    {3021, "Wiedergabe fehlgeschlagen.\nDas Audiosystem scheint nicht zu antworten.\nVielleicht unterstützt die "
           "Karte keinen Vollduplex-Betrieb."},
    {3022, "Aufnahme fehlgeschlagen.\nDas Audiosystem scheint nicht zu antworten.\nVielleicht unterstützt die Karte "
           "keinen Vollduplex-Betrieb."},
    {3023, "Es wurde kein aktiver Direct-Sound-Audioport gefunden."},
    {3024, "ASIO Hexmoor Einstellungen"},
    {3025, "ASIO Ombrel Einstellungen"},
    {3026, "Zurzeit sind keine Informationen verfügbar."},
    {3027, "Fehlercode"},
    {3028, "Die Verbindung zur Audiokarte ist leider verloren gegangen.\nBitte wählen Sie \"Reset Devices\" im "
           "Optionen-Menü oder starten Sie Corvel oder Windows neu."},
    {3029, "Audioaufnahme nicht möglich, weil der Audioeingang nicht aktiv ist.\nÖffnen Sie den Dialog ASIO Ombrel "
           "Einstellungen. Wählen Sie im Bereich Input Ports ein Gerät aus und aktivieren Sie sein Kontrollkästchen."},
    {3030, "Der Audioausgang ist nicht aktiviert. Eine Wiedergabe ist nicht möglich.\nBitte wählen Sie \"System "
           "...\" im Audio-Menü und klicken Sie auf ASIO Control Panel. Wählen Sie im Bereich Output Ports ein Gerät "
           "aus und klicken Sie im Bereich Port Setup auf AKTIVIEREN."},
    {3031, "Es ist nicht genügend Speicher vorhanden."},
    {3032, "Erkennung der Puffergröße abgebrochen."},
    {3033, "Die Sample-Position-Methode arbeitet nicht wie vorgesehen.\nBitte prüfen Sie die Einstellungen der "
           "Soundkarte oder wählen Sie die DMA-Block-Methode als Sync-Referenz."},
    {3034, "Die Puffergröße konnte nicht erkannt werden."},
    {3035, "Puffergröße erkennen"},
    {3036, "\nVielleicht wird die Karte schon von einer anderen Anwendung benutzt oder das Gerät unterstützt keinen "
           "Vollduplex-Betrieb."},
    {3037, "\nEs ist nicht genügend Speicher vorhanden, um dieses Gerät zu öffnen."},
    {3038, "Dieser Treiber benötigt Direct Sound Version 5 oder höher."},
    {3039, "Die Direct-Sound-DLL wurde nicht gefunden. Bitte installieren Sie zuerst DirectX."},
    {3040, "Die Audioeingänge sind deaktiviert. Eine Aufnahme ist nicht möglich."},
    {3041, "Die Audioeingänge sind aktiviert. Eine Wiedergabe ist nicht möglich."},
    {3042, "<=>"},
};

// Searches from the start and returns null for an id the table lacks. load relies on that null
// twice: to find the end of the English texts and to notice a missing translation.
const char* findString(int id)
{
    for (const StringEntry& entry : kStrings)
        if (entry.id == id)
            return entry.text;
    return nullptr;
}

const char* kDriverName = "ASIO Ombrel Driver";

// Maps the low 16 bits of a code to a text number that is the same in each language, so 0x4d gives
// 38. Zero means there is no specific text, and errorText then uses 26.
int lowHalfText(std::uint32_t low)
{
    switch (low) {
    case 22:
    case 0x703:
        return 28;
    case 0x4d:
        return 38;
    case 0x4e:
        return 39;
    case 0x600:
        return 23;
    case 0x603:
        return 29;
    case 0x604:
        return 30;
    case 0x700:
        return 33;
    case 0x701:
        return 34;
    case 0x702:
        return 32;
    default:
        return 0;
    }
}

} // namespace

// Two letters decide, compared case-sensitively, and the character after them must not be a
// letter: "de" and "de_DE" match, "deu" gets the default.
LanguageChoice chooseLanguage(const char* localeName)
{
    struct Row
    {
        const char* code;
        LanguageChoice choice;
    };
    // The offset is added to a text number to form a table id, so German text 20 is entry 3020.
    // The table holds only the English and German ranges: the Spanish, French, Italian and Dutch
    // offsets find nothing and load fills in English, while Japanese reads the English range
    // directly. The dialog language is still the user's own.
    static const Row rows[] = {{"de", {1031, 3000}}, {"es", {3082, 7000}}, {"fr", {1036, 4000}},
                               {"it", {1040, 6000}}, {"ja", {1041, 0}},    {"nl", {1043, 5000}}};
    // Index 2 can be read after a match, because two equal letters put the terminator there at the
    // earliest. The cast keeps isalpha defined for bytes above 127.
    if (localeName)
        for (const Row& row : rows)
            if (std::strncmp(localeName, row.code, 2) == 0 && !std::isalpha(static_cast<unsigned char>(localeName[2])))
                return row.choice;
    return {2048, 0};
}

LanguageChoice chooseUserLanguage()
{
    // The first variable that is set and not empty decides alone. With LC_ALL=pl_PL and LANG=de_DE
    // the answer is the default, not German.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return chooseLanguage(value);
    }
    return chooseLanguage(nullptr);
}

// On success out owns a loaded module, on failure it is null. Whatever it held before is destroyed
// either way.
std::int32_t LanguageModule::create(std::unique_ptr<LanguageModule>& out, LanguageChoice choice)
{
    // The nothrow form turns a failed allocation of the object into a code. errorText can word
    // 0xfe210001 without a module, as a language DLL that could not be loaded for lack of memory.
    out.reset(new (std::nothrow) LanguageModule(choice));
    if (!out)
        return std::int32_t(0xfe210001u);
    const std::int32_t result = out->load();
    if (result != 0) {
        out.reset();
        // A load status of 265 is 0x109 and comes out as 0xfe210109.
        return std::int32_t(0xfe210000u) + result;
    }
    return 0;
}

// Fills texts so that index n - 1 holds text n, which getString depends on. It appends, so it must
// run only once per module, as create does.
std::int32_t LanguageModule::load()
{
    // English ids must run from 1 without a gap. Counting stops at the first missing id, here 43,
    // so count is 42; an entry placed behind a gap would not be loaded.
    int count = 0;
    while (findString(count + 1))
        ++count;
    if (count == 0)
        return status = 265;
    texts.reserve(std::size_t(count));
    for (int i = 1; i <= count; ++i) {
        // A text this language lacks is shown in English.
        const char* text = findString(choice.stringOffset + i);
        // The English lookup cannot give null here, since i lies inside the range just counted.
        // std::string must not be built from a null pointer.
        texts.emplace_back(text ? text : findString(i));
    }
    return status = 0;
}

// The returned pointer belongs to the module. A loaded text lasts as long as the module, but the
// answer to a bad number sits in work and is overwritten by the next bad number.
const char* LanguageModule::getString(int number) const
{
    if (number < 1 || number > int(texts.size())) {
        work = "The requested string could not be found. -> String ID: " + platform::formatInt(number);
        return work.c_str();
    }
    return texts[std::size_t(number - 1)].c_str();
}

// Works in two steps: the code selects a text number, then the number is looked up in the module.
// Without a module the number is ignored and a fixed English text is chosen from the code itself.
void errorText(const LanguageModule* module, std::uint32_t code, char* buffer, std::size_t size)
{
    if (!buffer || size == 0)
        return;
    int number = 0;
    const std::uint32_t low = code & 0xffff;
    // The mask drops bit 24, so 0xfe1 and 0xff1 codes take the same case. Zero and small values
    // such as 0x4d land in case 0 and get their fixed text whether or not there is a module.
    switch (code & 0xfef00000u) {
    case 0:
        copyBounded("Undefined Error !", buffer, size);
        return;
    case 0xfe100000u:
        number = lowHalfText(low);
        break;
    case 0xfe200000u:
        // In this family only 0xfe22 codes have their low half looked up. Others, such as
        // 0xfe210109 from create, keep number 0 and end at text 26.
        if ((code & 0xffff0000u) == 0xfe220000u)
            number = lowHalfText(low);
        break;
    case 0xfe900000u:
    case 0xfea00000u: {
        // Bits 16 to 19 name the operation. 0xfe970000 is operation 7 on capture and gives text
        // 22, 0xfea80000 is operation 8 on playback and gives 21, and operation 5 gives 20 for
        // both.
        const std::uint32_t operation = (code >> 16) & 0xf;
        const bool capture = (code & 0xfef00000u) == 0xfe900000u;
        if (operation == 5)
            number = 20;
        else if (operation == 7 || operation == 8)
            number = capture ? 22 : 21;
        break;
    }
    default:
        break;
    }
    if (number == 0)
        number = 26;
    if (module) {
        copyBounded(module->getString(number), buffer, size);
        return;
    }
    // Without the module only the memory failures have a text.
    const std::uint32_t group = code & 0xfeff0000u;
    const char* text = "No error info available !";
    // Declared outside the branches because text may point into it until copyBounded has run.
    std::string composed;
    if ((group == 0xfe110000u || group == 0xfe310000u) && (low == 1 || low == 264))
        text = "There is not enough memory.";
    else if (group == 0xfe210000u) {
        composed = std::string("Language DLL could not be loaded. ") +
                   ((low == 1 || low == 264) ? "There is not enough memory." : "No error info available !");
        text = composed.c_str();
    }
    copyBounded(text, buffer, size);
}

std::string errorMessage(const LanguageModule* module, std::uint32_t code)
{
    char text[256];
    errorText(module, code, text, sizeof text);
    char display[16];
    formatErrorCode(display, sizeof display, code);
    std::string message = std::string(kDriverName) + ":\n" + text + "\n" + (module ? module->getString(27) : "Errorcode") +
                          ": " + display;
    // In English everything but the text takes 42 bytes, so a text of up to 81 bytes leaves the
    // error code whole at the end, while a longer one pushes it out. The 27 bytes of "There is not
    // enough memory." make 69 in all.
    if (message.size() > 123)
        message.resize(platform::truncatedUtf8Length(message, 123));
    return message;
}

std::int32_t LanguageModule::showDialog(std::uint32_t id, platform::DialogProc proc, platform::LParam param,
                                       platform::WindowHandle owner) const
{
    platform::DialogTemplate dialog;
    if (!platform::loadDialogTemplate(nullptr, id, choice.dialogLanguage, dialog))
        return std::int32_t(0xfe520104u);
    // Working on a copy keeps this call's owner and parameter out of the stored host settings. The
    // owner argument replaces the host's owner even when it is null.
    platform::DialogRun run = dialogHost;
    run.owner = owner;
    run.initParam = param;
    const intptr_t result = platform::runDialog(dialog, proc, run);
    // Negative results are reserved for failure, so a dialog procedure must not end its dialog
    // with a negative value: it would be reported as 0xfe520107.
    return result < 0 ? std::int32_t(0xfe520107u) : std::int32_t(result);
}

bool LanguageModule::loadBitmap(int id, platform::Bitmap& out) const
{
    const platform::EmbeddedResource* r =
        platform::findResource(nullptr, platform::ResourceName(platform::kResourceBitmap), platform::ResourceName(id));
    // The test of r comes first so that a missing resource is not read through null. The caller
    // gets false both for that and for data that cannot be decoded.
    return r && platform::decodeImage(r->data, r->size, out);
}

namespace {

// These ids must match the controls in the dialog templates. Dialogs 119 and 126 use the text and
// the box, 127 only the box, and 117 the device, info and code controls.
constexpr std::uint32_t kTextControl = 1060, kAlertBox = 1061, kDeviceControl = 1054, kInfoControl = 1055,
                        kCodeControl = 1057;

// What a message dialog shows, and whether its box was cleared.
struct MessageDialog
{
    std::vector<std::pair<std::uint32_t, std::string>> texts;
    bool hasBox = false;
    bool boxCleared = false;
};

// Shared by all four message dialogs. WM_INITDIALOG brings the MessageDialog in lParam, and the
// window's user data hands it to later messages, so the content must stay alive until the dialog
// has ended. A message before that finds current null, hence the checks below.
intptr_t messageDialogProc(platform::WindowHandle dialog, std::uint32_t message, platform::WParam wParam,
                           platform::LParam lParam)
{
    auto* current = static_cast<MessageDialog*>(platform::getUserData(dialog));
    switch (message) {
    case platform::WM_INITDIALOG:
        current = reinterpret_cast<MessageDialog*>(lParam);
        platform::setUserData(dialog, current);
        for (const auto& [id, text] : current->texts)
            platform::setDialogItemText(dialog, id, text);
        // The box starts ticked, so a user who leaves it alone is answered with boxCleared false.
        if (current->hasBox)
            platform::checkDialogButton(dialog, kAlertBox, true);
        centreWindow(nullptr, dialog, 0);
        return 1;
    case platform::WM_COMMAND: {
        // The control's id is in the low 16 bits of wParam; the upper bits are masked off.
        const std::uint32_t id = std::uint32_t(wParam & 0xffff);
        if (id == kAlertBox && current) {
            const bool ticked = platform::isDialogButtonChecked(dialog, kAlertBox);
            platform::checkDialogButton(dialog, kAlertBox, !ticked);
        } else if (id == platform::IDOK || id == platform::IDCANCEL) {
            // The window's close and Escape end it as OK does.
            if (current && current->hasBox)
                current->boxCleared = !platform::isDialogButtonChecked(dialog, kAlertBox);
            // The box has to be read before the dialog ends. The result is IDOK even for cancel,
            // because runMessageDialog takes any other value to mean that nothing was shown, and
            // the message would then go to stderr as well.
            platform::endDialog(dialog, platform::IDOK);
        }
        return 1;
    }
    default:
        return 0;
    }
}

// Shows the dialog; false when it could not be shown at all.
bool runMessageDialog(const LanguageModule& module, std::uint32_t id, MessageDialog& content)
{
    if (!platform::templateDialogsInteractive())
        return false;
    // The failure codes of showDialog differ from IDOK, so a missing template also sends the
    // caller to its stderr fallback.
    const std::int32_t result = module.showDialog(id, messageDialogProc, platform::LParam(&content));
    return result == platform::IDOK;
}

} // namespace

int showWarning(const LanguageModule* module, std::uint32_t code)
{
    char display[16];
    formatErrorCode(display, sizeof display, code);
    // Only this branch shows the code's digits; dialog 119 and the stderr line carry the text
    // alone.
    if (!module) {
        platform::messageBox(nullptr, std::string("No error info available !\nErrorcode: ") + display, kDriverName,
                             platform::MB_OK);
        return 0;
    }
    char text[1024];
    errorText(module, code, text, sizeof text);
    MessageDialog content{{{kTextControl, text}}, true};
    if (runMessageDialog(*module, 119, content))
        return content.boxCleared ? 1 : 0;
    std::fprintf(stderr, "%s: %s\n", kDriverName, text);
    return 0;
}

// Number 0 selects dialog 127, which gets no text from here; other numbers have their text put
// into dialog 126. A null module skips the dialog and goes straight to stderr.
int showMessage(const LanguageModule* module, int textNumber)
{
    MessageDialog content;
    content.hasBox = true;
    if (textNumber != 0 && module)
        content.texts.push_back({kTextControl, module->getString(textNumber)});
    if (module && runMessageDialog(*module, textNumber == 0 ? 127 : 126, content))
        return content.boxCleared ? 1 : 0;
    if (textNumber == 0)
        std::fprintf(stderr, "%s: The currently installed soundcard driver does not support Direct Sound Input. "
                             "Recording audio is not possible.\n",
                     kDriverName);
    else
        std::fprintf(stderr, "%s: The ASIO Ombrel Driver is currently running in Half Duplex Mode. %s\n", kDriverName,
                     module ? module->getString(textNumber) : "");
    return 0;
}

namespace {

// A device's own reason broken into lines the Info box shows whole: at
// spaces, and inside a path after a '/', which the box would not break.
std::string wrappedForInfo(const std::string& text)
{
    // Counted in bytes, so a two-byte UTF-8 character such as "ü" takes two of the 44.
    constexpr std::size_t kWidth = 44;
    std::string out;
    std::size_t lineStart = 0;
    std::size_t lastBreak = std::string::npos; // where the line may end in `out`
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        out += c;
        if (c == '\n') {
            lineStart = out.size();
            lastBreak = std::string::npos;
            continue;
        }
        // The position after the break character is kept, which is where the next line would
        // begin.
        if (c == ' ' || c == '/')
            lastBreak = out.size();
        // Acts when a line reaches its 45th byte and has a place to break. A longer stretch
        // without space or '/' stays whole, and the line breaks behind it as soon as such a
        // character arrives.
        if (out.size() - lineStart > kWidth && lastBreak != std::string::npos && lastBreak > lineStart) {
            // A space that ends the line goes; a '/' stays at its end.
            const bool atSpace = out[lastBreak - 1] == ' ';
            out.insert(lastBreak, "\n");
            if (atSpace)
                out.erase(lastBreak - 1, 1);
            // With "aaa bbb" lastBreak is 4; the newline replaces the space at 3 and the next line
            // starts at 4. With "aaa/bbb" the newline is put in at 4 and the line starts at 5.
            lineStart = atSpace ? lastBreak : lastBreak + 1;
            lastBreak = std::string::npos;
        }
    }
    return out;
}

} // namespace

// Fills dialog 117 with the device name, the code and a reason, which is the wrapped detail if
// there is one and otherwise the text for the code. This dialog has no box, so there is no answer
// to return.
void showPortErrorText(const LanguageModule* module, const char* deviceName, std::uint32_t code,
                       std::int32_t systemError, const std::string& detail)
{
    char text[1024];
    if (detail.empty())
        errorText(module, code, text, sizeof text);
    else
        std::snprintf(text, sizeof text, "%s", wrappedForInfo(detail).c_str());
    char display[16];
    formatErrorCode(display, sizeof display, code);
    std::string codeText = display;
    // The system's own error number follows in brackets, and zero means there is none to show.
    if (systemError != 0)
        codeText += " [" + platform::formatHex(std::uint32_t(systemError)) + "]";
    MessageDialog content{{{kDeviceControl, deviceName ? deviceName : ""}, {kCodeControl, codeText},
                           {kInfoControl, text}}};
    if (module && runMessageDialog(*module, 117, content))
        return;
    // A detail is already on stderr, so printing here would repeat it.
    if (!detail.empty())
        return;
    std::fprintf(stderr, "%s: Device: %s\nErrorcode: %s\n%s\n", kDriverName, deviceName ? deviceName : "",
                 codeText.c_str(), text);
}
