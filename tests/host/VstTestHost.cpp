/*
 * Plays the host for a VST 2 plug-in in tests: it loads the module, drives the effect through its
 * dispatcher, renders audio and shows the editor in an X11 window. Calls to the plug-in go through
 * dispatch, except for those in unload and the audio call in render. Calls from the plug-in arrive
 * in the static callback, which finds the host object and passes them to answer; there they are
 * logged for the tests and answered from the host's settable fields. The usual order is load,
 * start, then MIDI, rendering or the editor, and unload at the end.
 */
#include "tests/host/VstTestHost.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {
// The host that is calling an entry right now: the effect has no record yet
// through which the callback could find it.
thread_local VstTestHost* tLoadingHost = nullptr;
} // namespace

VstTestHost::VstTestHost()
{
    timeInfo.sampleRate = 44100.0;
    timeInfo.tempo = 120.0;
    timeInfo.timeSigNumerator = 4;
    timeInfo.timeSigDenominator = 4;
    // The flags say which fields the plug-in may use; tempo and time signature count only because
    // their bits are set.
    timeInfo.flags = vst::kVstTempoValid | vst::kVstTimeSigValid | vst::kVstPpqPosValid;
}

VstTestHost::~VstTestHost()
{
    unload();
}

// Tries the environment variable first, then looks for dist/Tessel.so in the program's folder and
// each one above it, short of the root. For /work/build/tests/host it checks /work/build/tests,
// /work/build and /work.
std::string VstTestHost::defaultModulePath()
{
    if (const char* path = std::getenv("TESSEL_MODULE"); path && *path)
        return path;
    // With an error code the file system calls do not throw. If the link cannot be read, the path
    // is empty and the loop does not run.
    std::error_code failed;
    std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe", failed).parent_path();
    for (; !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
        const auto candidate = dir / "dist" / "Tessel.so";
        if (std::filesystem::exists(candidate, failed))
            return candidate.string();
    }
    // A name without a slash makes dlopen search the library path instead of the current folder.
    return "Tessel.so";
}

// Returns false with the reason in error_. A module that opened but has no usable entry stays in
// module_ until the next unload, which closes it.
bool VstTestHost::load(const std::string& path)
{
    unload();
    // Kept mapped after dlclose: the module's process-wide objects stay
    // reachable, so the leak checker sees what the plug-in itself leaks.
    module_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!module_) {
        const char* why = dlerror();
        error_ = why ? why : "dlopen failed";
        return false;
    }
    auto entry = reinterpret_cast<vst::PluginEntry>(dlsym(module_, "VSTPluginMain"));
    // The older entry name, tried only when the newer one is absent.
    if (!entry)
        entry = reinterpret_cast<vst::PluginEntry>(dlsym(module_, "main"));
    if (!entry) {
        error_ = "no entry";
        return false;
    }
    // The plug-in may call back while its entry is still running, before there is an effect to
    // carry the host pointer. Being per thread, the variable does not mix up hosts loading at the
    // same time on different threads.
    tLoadingHost = this;
    effect_ = entry(&VstTestHost::callback);
    tLoadingHost = nullptr;
    if (!effect_ || effect_->magic != vst::kEffectMagic) {
        error_ = "entry gave no effect";
        // Cleared so that unload does not call the dispatcher of something that is not an effect.
        effect_ = nullptr;
        return false;
    }
    // From here on the callback finds this host through the effect, whichever thread it is called
    // on.
    effect_->user = this;
    return true;
}

// Goes from the inside out: the effect is switched off and closed first, while its parent window
// and its code still exist, then the window goes, then the module. Calling it again, or with
// nothing loaded, does nothing.
void VstTestHost::unload()
{
    // A host may end the plug-in with its editor open: effClose alone.
    if (effect_ && owned_) {
        effect_->dispatcher(effect_, vst::effMainsChanged, 0, 0, nullptr, 0.0f);
        effect_->dispatcher(effect_, vst::effClose, 0, 0, nullptr, 0.0f);
    }
    effect_ = nullptr;
    // Back to the default, so the next effect loaded is closed by this host.
    owned_ = true;
    closeWindow();
    if (module_) {
        dlclose(module_);
        module_ = nullptr;
    }
}

// Needs a loaded effect. effClose makes the plug-in delete itself, so the pointer is dropped at
// once, and a later unload does not close it a second time.
intptr_t VstTestHost::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    const intptr_t result = effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
    if (opcode == vst::effClose)
        effect_ = nullptr;
    return result;
}

void VstTestHost::start(float sampleRate, int32_t blockSize)
{
    // Set before effOpen, since the plug-in may already ask for the time or the sample rate while
    // opening.
    timeInfo.sampleRate = sampleRate;
    dispatch(vst::effOpen);
    dispatch(vst::effSetSampleRate, 0, 0, nullptr, sampleRate);
    dispatch(vst::effSetBlockSize, 0, blockSize);
    // Processing is switched on last, once rate and block size are known.
    dispatch(vst::effMainsChanged, 0, 1);
}

void VstTestHost::changeSampleRate(float sampleRate)
{
    timeInfo.sampleRate = sampleRate;
    // The rate may change only while processing is off, hence off, set and on again.
    dispatch(vst::effMainsChanged, 0, 0);
    dispatch(vst::effSetSampleRate, 0, 0, nullptr, sampleRate);
    dispatch(vst::effMainsChanged, 0, 1);
}

std::string VstTestHost::text(int32_t opcode, int32_t index, std::size_t bufferSize)
{
    // Filled with a marker so a write past the VST size shows.
    std::vector<char> buffer(bufferSize, '\x7f');
    // A plug-in that ignores the opcode leaves this zero, and the result is an empty string
    // instead of markers. The buffer size must be at least 1.
    buffer[0] = 0;
    dispatch(opcode, index, 0, buffer.data());
    return std::string(buffer.data(), strnlen(buffer.data(), bufferSize));
}

intptr_t VstTestHost::sendMidi(const std::vector<Midi>& events)
{
    // Sized once and not grown afterwards: the list below holds pointers to these elements. Both
    // vectors live until dispatch has returned.
    std::vector<vst::VstMidiEvent> midi(events.size());
    // Room for the header and one pointer per event, because the pointer array runs on past the
    // end of the declared struct.
    std::vector<char> list(sizeof(vst::VstEvents) + events.size() * sizeof(vst::VstEvent*));
    auto* header = reinterpret_cast<vst::VstEvents*>(list.data());
    header->numEvents = int32_t(events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        midi[i] = {};
        midi[i].type = vst::kVstMidiType;
        midi[i].byteSize = 24;
        midi[i].deltaFrames = events[i].frame;
        midi[i].flags = 1;
        midi[i].midiData[0] = char(events[i].status);
        midi[i].midiData[1] = char(events[i].data1);
        midi[i].midiData[2] = char(events[i].data2);
        header->at(i) = reinterpret_cast<vst::VstEvent*>(&midi[i]);
    }
    return dispatch(vst::effProcessEvents, 0, 0, header);
}

void VstTestHost::render(int32_t frames)
{
    // Filled with 1, not 0, so a channel the plug-in fails to write is not mistaken for silence.
    outputs_.assign(size_t(effect_->numOutputs), std::vector<float>(size_t(frames), 1.0f));
    std::vector<float*> outs;
    for (auto& channel : outputs_)
        outs.push_back(channel.data());
    // The extra entry keeps the array pointer valid for a plug-in without inputs.
    std::vector<float*> ins(size_t(effect_->numInputs) + 1, nullptr);
    effect_->processReplacing(effect_, ins.data(), outs.data(), frames);
    // Moved on only after the call, so during the block the plug-in sees the position of its first
    // frame. Two blocks of 512 start at 0 and 512.
    timeInfo.samplePos += frames;
}

// Returns what the plug-in answers to effEditOpen. Without an X display the editor is still
// opened, with a null parent.
intptr_t VstTestHost::openEditor()
{
    vst::ERect* rect = nullptr;
    // The rectangle belongs to the plug-in, so it is copied; if none is given, the previous one
    // stays in use.
    if (dispatch(vst::effEditGetRect, 0, 0, &rect) && rect)
        editorRect = *rect;
    if (!display_)
        display_ = XOpenDisplay(nullptr);
    auto* d = static_cast<Display*>(display_);
    if (!d)
        return dispatch(vst::effEditOpen, 0, 0, nullptr);
    // X refuses a window of width or height 0, so an empty rectangle becomes 1 by 1.
    const int width = std::max(1, editorRect.right - editorRect.left);
    const int height = std::max(1, editorRect.bottom - editorRect.top);
    if (!window_) {
        window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 10, unsigned(width), unsigned(height), 0, 0,
                                      0x808080);
        XStoreName(d, Window(window_), "VstTestHost");
        // Where we ask, also under a window manager: placed by its own rules,
        // a window opened beside another may sit so low that the full layout
        // leaves the screen, and X refuses to read a window partly off it.
        XSizeHints hints{};
        hints.flags = USPosition;
        hints.x = 10;
        hints.y = 10;
        // Set before mapping, because the window manager reads the hints when the window is
        // mapped.
        XSetWMNormalHints(d, Window(window_), &hints);
        XMapWindow(d, Window(window_));
    } else {
        XResizeWindow(d, Window(window_), unsigned(width), unsigned(height));
    }
    // The plug-in may use its own X connection, so the server must know the window before its id
    // is handed over.
    XSync(d, False);
    return dispatch(vst::effEditOpen, 0, 0, reinterpret_cast<void*>(window_));
}

void VstTestHost::idleEditor()
{
    dispatch(vst::effEditIdle);
    if (auto* d = static_cast<Display*>(display_))
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
        }
}

void VstTestHost::closeEditor()
{
    // The effect may already be gone after effClose. Otherwise the editor closes first, while its
    // parent window still exists.
    if (effect_)
        dispatch(vst::effEditClose);
    closeWindow();
}

// The window goes before the connection it was made on. Both members are cleared, so repeated
// calls are harmless.
void VstTestHost::closeWindow()
{
    auto* d = static_cast<Display*>(display_);
    if (d && window_)
        XDestroyWindow(d, Window(window_));
    window_ = 0;
    if (d)
        XCloseDisplay(d);
    display_ = nullptr;
}

// Leaves width and height untouched when it returns false.
bool VstTestHost::editorWindowSize(int32_t& width, int32_t& height) const
{
    auto* d = static_cast<Display*>(display_);
    XWindowAttributes a{};
    if (!d || !window_ || !XGetWindowAttributes(d, Window(window_), &a))
        return false;
    width = a.width;
    height = a.height;
    return true;
}

// Gives the pixels row by row, without the bits above the lower 24: in a window 640 wide, the
// pixel at x 5, y 2 has index 2 * 640 + 5 = 1285. An empty result means no picture.
std::vector<uint32_t> VstTestHost::captureEditor(int32_t& width, int32_t& height) const
{
    std::vector<uint32_t> pixels;
    auto* d = static_cast<Display*>(display_);
    if (!editorWindowSize(width, height))
        return pixels;
    XSync(d, False);
    // A window the window manager has not yet grown or placed on the screen
    // cannot be read: no picture this time, rather than Xlib ending the process.
    static bool refused;
    // Static because Xlib takes a plain function pointer and the lambda can capture nothing; it
    // keeps its value between calls, hence the reset.
    refused = false;
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) {
        refused = true;
        return 0;
    });
    XImage* image = XGetImage(d, Window(window_), 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    // X reports errors late, so they are all collected before the previous handler returns.
    XSync(d, False);
    XSetErrorHandler(previous);
    if (!image || refused) {
        if (image)
            XDestroyImage(image);
        return pixels;
    }
    pixels.resize(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            pixels[size_t(y) * size_t(width) + size_t(x)] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
    XDestroyImage(image);
    return pixels;
}

intptr_t VstTestHost::callback(vst::AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    // The effect's own record comes first; the loading host serves only until load has stored the
    // pointer. With neither, just the version question gets a real answer.
    VstTestHost* host = effect && effect->user ? static_cast<VstTestHost*>(effect->user) : tLoadingHost;
    if (!host)
        return opcode == vst::audioMasterVersion ? 2400 : 0;
    return host->answer(opcode, index, value, ptr, opt);
}

// Turns a file request into one line of text that tests can compare. The fixed-size fields are
// read with strnlen, as they need not end in a zero.
void VstTestHost::describeSelector(const char* when, const vst::VstFileSelect& select)
{
    std::string seen = std::string(when) + " command " + std::to_string(select.command) + " title \"" +
                       std::string(select.title, strnlen(select.title, sizeof select.title)) + "\" types";
    for (int32_t i = 0; select.fileTypes && i < select.nbFileTypes; ++i) {
        const vst::VstFileType& type = select.fileTypes[i];
        seen += " " + std::string(type.name, strnlen(type.name, sizeof type.name)) + "|" +
                std::string(type.macType, strnlen(type.macType, sizeof type.macType)) + "|" +
                std::string(type.dosType, strnlen(type.dosType, sizeof type.dosType)) + "|" +
                std::string(type.unixType, strnlen(type.unixType, sizeof type.unixType));
    }
    // Reading the whole buffer catches one freed too early.
    if (select.returnPath && select.sizeReturnPath > 0)
        seen += " buffer " + std::to_string(strnlen(select.returnPath, size_t(select.sizeReturnPath)));
    selectorSeen.push_back(seen);
}

size_t VstTestHost::timesSeen(int32_t opcode)
{
    // The plug-in may call the host from several threads, so the log is read under the same lock
    // that answer writes it with.
    std::lock_guard<std::mutex> hold(seenLock_);
    return size_t(std::count(opcodesSeen.begin(), opcodesSeen.end(), opcode));
}

intptr_t VstTestHost::answer(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    {
        // Held only for the log entry. A handler called below may use timesSeen or make the
        // plug-in call back, and either would deadlock on a lock still held.
        std::lock_guard<std::mutex> hold(seenLock_);
        opcodesSeen.push_back(opcode);
    }
    switch (opcode) {
    case vst::audioMasterVersion: return version;
    case vst::audioMasterIdle:
        ++masterIdles;
        if (onMasterIdle)
            onMasterIdle();
        return 0;
    case vst::audioMasterSizeWindow: {
        // Here index is the width and value the height. The request is logged even when it is then
        // refused for lack of a window or a positive size.
        sizeRequests.emplace_back(index, int32_t(value));
        auto* d = static_cast<Display*>(display_);
        if (!d || !window_ || index <= 0 || value <= 0)
            return 0;
        XResizeWindow(d, Window(window_), unsigned(index), unsigned(value));
        XSync(d, False);
        return 1;
    }
    case vst::audioMasterAutomate:
        automated.emplace_back(index, opt);
        // Keeps the order of the edit calls, which the separate list of values cannot show: one
        // gesture on parameter 3 reads b 3, a 3, e 3.
        editLog.emplace_back('a', index);
        return 0;
    case vst::audioMasterBeginEdit: editLog.emplace_back('b', index); return 0;
    case vst::audioMasterEndEdit: editLog.emplace_back('e', index); return 0;
    // Points at the host's own member, so the plug-in sees later changes too, and the host must
    // outlive its use.
    case vst::audioMasterGetTime: return reinterpret_cast<intptr_t>(&timeInfo);
    case vst::audioMasterGetSampleRate: return intptr_t(timeInfo.sampleRate);
    case vst::audioMasterGetCurrentProcessLevel: return processLevel;
    case vst::audioMasterGetVendorString:
        std::strncpy(static_cast<char*>(ptr), vendor.c_str(), vst::kMaxVendorStrLen - 1);
        return 1;
    case vst::audioMasterGetProductString:
        std::strncpy(static_cast<char*>(ptr), product.c_str(), vst::kMaxProductStrLen - 1);
        return 1;
    case vst::audioMasterGetVendorVersion: return 1;
    case vst::audioMasterCanDo:
        for (const std::string& text : canDos)
            if (ptr && text == static_cast<const char*>(ptr))
                return 1;
        return 0;
    case vst::audioMasterOpenFileSelector: {
        auto* select = static_cast<vst::VstFileSelect*>(ptr);
        if (!select)
            return 0;
        // Logged before any refusal, so tests can also inspect requests that were turned down.
        describeSelector("open", *select);
        if (selectorRefuses)
            return 0;
        if (select->command == vst::kVstMultipleFilesLoad) {
            // A copy, so the pointers given out stay valid until the close call even if a test
            // changes selectorPaths meanwhile.
            selectorPathStore_ = selectorPaths;
            selectorArray_.clear();
            for (std::string& path : selectorPathStore_)
                selectorArray_.push_back(path.data());
            // The two switches let a test play a faulty host, for example a count of 3 with a null
            // array. An override of 0 means the true count.
            select->returnMultiplePaths = selectorNullArray ? nullptr : selectorArray_.data();
            select->nbReturnPath = selectorCountOverride ? selectorCountOverride : int32_t(selectorArray_.size());
            return 1;
        }
        if (selectorPaths.empty() || !select->returnPath || select->sizeReturnPath <= 0)
            return 0;
        const std::string& path = selectorPaths.front();
        const size_t room = size_t(select->sizeReturnPath);
        if (selectorFillsWholeBuffer) {
            // Repeats the path with no closing zero: "/a.x" in a buffer of 6 gives "/a.x/a". The
            // plug-in must therefore limit its own reading.
            for (size_t i = 0; i < room; ++i)
                select->returnPath[i] = path[i % path.size()];
        } else {
            std::strncpy(select->returnPath, path.c_str(), room - 1);
        }
        return 1;
    }
    case vst::audioMasterCloseFileSelector: {
        auto* select = static_cast<vst::VstFileSelect*>(ptr);
        ++selectorCloses;
        // Described before the lists are cleared, while everything the request points to should
        // still be alive.
        if (select)
            describeSelector("close", *select);
        selectorArray_.clear();
        selectorPathStore_.clear();
        return 1;
    }
    case vst::audioMasterEditFile:
        if (ptr)
            editFileTexts.emplace_back(static_cast<const char*>(ptr));
        return 1;
    case vst::audioMasterGetChunkFile: {
        // Like our own host: the whole zeroed path buffer is copied out.
        if (!ptr || chunkFile.empty())
            return 0;
        char path[vst::kChunkFileBufferSize] = {};
        std::strncpy(path, chunkFile.c_str(), sizeof path - 1);
        // The plug-in's buffer must hold the full kChunkFileBufferSize bytes, however short the
        // path is.
        std::memcpy(ptr, path, sizeof path);
        return 1;
    }
    default: return 0;
    }
}
