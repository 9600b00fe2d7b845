#pragma once
// The host's record of one loaded plug-in: its module, its AEffect, and the
// dispatcher calls the rest of the host makes, with the program and bank
// files it saves and loads.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/vst/Vst2.h"

class PluginModule;
class VstPlugEditorWind;
class ByteReader;
class ByteWriter;

// Four-character codes, the first character in the most significant byte.
constexpr int32_t fourCC(const char (&text)[5])
{
    return int32_t(uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16
                   | uint32_t(uint8_t(text[2])) << 8 | uint32_t(uint8_t(text[3])));
}

class PluginInstance
{
public:
    static constexpr int32_t kVendorIndex = fourCC("qmCA");

    PluginInstance();
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);
    // The framework's idle: effIdle when the plug-in asked for it.
    void onIdle();

    int32_t getNumInputs() const;
    int32_t getNumOutputs() const;
    int32_t getNumPrograms() const;
    bool canProcessReplacing() const;
    void processReplacing(float** inputs, float** outputs, int32_t frames);
    void process(float** inputs, float** outputs, int32_t frames);

    int32_t setProgram(int32_t n);
    void setProgramName(int32_t index, const char* name);
    int32_t getProgramName(std::string& name);
    void setSampleRate(float rate);
    void setBlockSize(int32_t frames);
    void resume();
    void suspend();
    bool isSuspended() const { return suspended; }
    bool canDo(const char* text);
    // The name the plug-in gives itself (effGetEffectName), else its module's.
    std::string getEffectName();
    // Whether the plug-in is of Kestrel's own maker (its vendor string is
    // Kestrel's, alone or as the first word).
    bool isOwnMakers();
    // Vendor-specific call with the index qmCA.
    intptr_t vendorCall(int32_t value, float opt);
    bool getOutputName(std::string& name, int32_t n);
    bool isOutputStereo(int32_t n);
    // Whether the plug-in answers for output n's pin at all.
    bool describesOutput(int32_t n);
    int32_t getOutputChannelCount(int32_t n);
    void getSpeakerName(std::string& name, int32_t n, int32_t channel);

    // Program and bank files. The file commands answer 1 done, 0 nothing
    // chosen or refused, -1 the file could not be opened or written.
    int32_t saveProgramFile(const std::string& path);
    int32_t loadProgramFile(const std::string& path);
    int32_t saveBankFile(const std::string& path);
    int32_t loadBankFile(const std::string& path);
    void writeProgram(ByteWriter& out);
    void writeProgramChunk(ByteWriter& out);
    void writeBank(ByteWriter& out);
    void writeBankChunk(ByteWriter& out);
    int32_t readProgram(ByteReader& in);
    int32_t readProgramChunk(ByteReader& in);
    int32_t readBank(ByteReader& in);
    int32_t readBankChunk(ByteReader& in);

    // Any thread (the plug-in may ask from its audio thread): the editor's new
    // size, applied by the editor window on its next idle.
    void requestEditorSize(int32_t width, int32_t height)
    {
        requestedEditorSize.store(uint32_t(uint16_t(width)) << 16 | uint16_t(height));
    }
    uint32_t takeRequestedEditorSize() { return requestedEditorSize.exchange(0); }

    std::unique_ptr<PluginModule> module;
    vst::AEffect* effect = nullptr;
    int32_t moduleIndex = 0;
    int32_t position = 0;
    VstPlugEditorWind* editorWindow = nullptr;
    uintptr_t editorHandle = 0;
    std::string name;
    bool receivesMidi = false;
    bool needsIdle = false;

private:
    bool usesChunks() const;
    vst::VstPinProperties outputProperties(int32_t n);
    // The patch check: accepted or not.
    bool checkPatch(bool bank, int32_t version, int32_t fxID, int32_t fxVersion, int32_t elements);
    // Tells the user that the file was refused as another plug-in's.
    void tellRefused(const std::string& path, bool bank) const;
    // A file read whole that holds no program or bank the plug-in took.
    void tellNotLoaded(const std::string& path, bool bank) const;
    // The plug-in refused the chunk of the file being read.
    void tellDataRefused(const std::string& path, bool bank);
    // After a read that loaded nothing: why, unless the plug-in tells it itself.
    void tellWhyNotLoaded(const std::string& path, bool bank);
    // effSetChunk; false (and dataRefused) when the plug-in refused the data.
    bool passChunk(int32_t index, const uint8_t* data, int32_t size);
    bool patchRefused = false; // the patch check refused a record of the file being read
    bool dataRefused = false;
    bool chunkThrew = false; // effSetChunk threw instead of answering
    void writeName(ByteWriter& out);

    bool suspended = true;
    std::atomic<uint32_t> requestedEditorSize{0};
};
