// Files we write are read by libsndfile and sox with the same format, rate,
// channels and samples; files they write are read by us to the same samples.
// The tools are installed with the project's dependencies: a missing one is a
// failure, not a skip.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sndfile.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "sampler/files/AIFFFileHandler.h"
#include "sampler/files/AudioFile.h"
#include "tests/sampler/files/AudioFileTestSupport.h"
#include "tests/support/TempHome.h"

// POSIX leaves the declaration of environ to the program. It is handed to posix_spawn so that the
// tools run with this process's environment.
extern char** environ;

using namespace audiotest;

namespace {

// An absolute path, because posix_spawn does not search PATH for the program the way posix_spawnp
// does.
constexpr const char* kSox = "/usr/bin/sox";

// Runs a program with a fixed argument list (no shell); its standard output
// goes to `outputFile` when one is given. The exit status, or -1.
int runTool(const std::vector<std::string>& arguments, const std::string& outputFile = std::string())
{
    // argv holds pointers into the caller's strings, so `arguments` has to stay unchanged until
    // the spawn is done. The cast is needed because posix_spawn takes pointers to non-const char.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The redirection happens in the child: the file is opened there as descriptor 1, and this
    // process keeps its own standard output. O_TRUNC matters because one scratch file serves
    // several calls, and a shorter answer would otherwise keep the tail of a longer one.
    if (!outputFile.empty())
        posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself. After a failure there is no child to wait for,
    // so waitpid must not run.
    if (spawned != 0)
        return -1;
    int status = 0;
    // A tool killed by a signal has no exit status and gives -1 as well; WEXITSTATUS has a meaning
    // only once WIFEXITED is true.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Returns what the tool printed without the line ends at its tail, so a printed "44100" and a
// newline equal std::to_string(44100). A failed run returns a text that equals no number, which
// makes the caller's comparison fail visibly.
std::string toolOutput(const std::vector<std::string>& arguments, const std::string& scratch)
{
    if (runTool(arguments, scratch) != 0)
        return "<failed>";
    const Bytes bytes = readFile(scratch);
    std::string text(bytes.begin(), bytes.end());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// Integer samples that reach both ends of the range, then a spread of values.
std::vector<int32_t> integerSamples(int bits, size_t count)
{
    // 64-bit arithmetic, since 1 << 31 does not fit in a signed 32-bit integer when bits is 32.
    // For 8 bits the range is -128 to 127.
    const int64_t top = (int64_t(1) << (bits - 1)) - 1;
    const int64_t bottom = -(int64_t(1) << (bits - 1));
    std::vector<int32_t> out = {int32_t(bottom), int32_t(top), 0, 1, -1, int32_t(bottom + 1), int32_t(top - 1)};
    uint32_t x = 1;
    while (out.size() < count) {
        x = x * 214013u + 2531011u;
        // The number of values in the range: 256 for 8 bits, 4294967296 for 32 bits, which needs
        // the 64-bit type. The product below has two factors under 2^32, so it fits too, and the
        // remainder added to bottom stays within bottom and top.
        const uint64_t span = uint64_t(top - bottom) + 1;
        out.push_back(int32_t(bottom + int64_t((uint64_t(x) * 2654435761u) % span)));
    }
    out.resize(count);
    return out;
}

// Starts with values that integers could not carry: 1.5 and -2.25 lie beyond full scale and 1e-30
// is far below one integer step. A path that clips or goes through integers would change them.
std::vector<float> floatSamples(size_t count)
{
    std::vector<float> out = {1.0f, -1.0f, 0.0f, 1.5f, -2.25f, 1e-30f, -0.5f, 0.999999f};
    uint32_t x = 7;
    while (out.size() < count) {
        x = x * 214013u + 2531011u;
        // The 32 random bits are taken as a signed integer and divided by 2^31, which gives values
        // from -1 to 1.
        out.push_back(float(int32_t(x)) / 2147483648.0f);
    }
    out.resize(count);
    return out;
}

// One file format of the comparison. subtype must agree with bits and isFloat, because libsndfile
// gets the subtype while our writer and the expected values are worked out from the other two.
struct Format
{
    const char* name;
    int container; // SF_FORMAT_WAV, SF_FORMAT_WAVEX, SF_FORMAT_AIFF
    int subtype;   // SF_FORMAT_PCM_U8 ...
    int bits;
    bool isFloat;
    int channels;
    int rate;
};

const Format kFormats[] = {
    {"wav u8 mono", SF_FORMAT_WAV, SF_FORMAT_PCM_U8, 8, false, 1, 22050},
    {"wav 16 stereo", SF_FORMAT_WAV, SF_FORMAT_PCM_16, 16, false, 2, 44100},
    {"wav 24 mono", SF_FORMAT_WAV, SF_FORMAT_PCM_24, 24, false, 1, 48000},
    {"wav 32 stereo", SF_FORMAT_WAV, SF_FORMAT_PCM_32, 32, false, 2, 96000},
    {"wav float stereo", SF_FORMAT_WAV, SF_FORMAT_FLOAT, 32, true, 2, 44100},
    {"wav 16 four channels", SF_FORMAT_WAV, SF_FORMAT_PCM_16, 16, false, 4, 44100},
    {"wavex 24 six channels", SF_FORMAT_WAVEX, SF_FORMAT_PCM_24, 24, false, 6, 48000},
    {"wavex float four channels", SF_FORMAT_WAVEX, SF_FORMAT_FLOAT, 32, true, 4, 48000},
    {"aiff s8 mono", SF_FORMAT_AIFF, SF_FORMAT_PCM_S8, 8, false, 1, 22050},
    {"aiff 16 stereo", SF_FORMAT_AIFF, SF_FORMAT_PCM_16, 16, false, 2, 44100},
    {"aiff 24 stereo", SF_FORMAT_AIFF, SF_FORMAT_PCM_24, 24, false, 2, 48000},
    {"aiff 32 mono", SF_FORMAT_AIFF, SF_FORMAT_PCM_32, 32, false, 1, 44100},
    {"aifc float stereo", SF_FORMAT_AIFF, SF_FORMAT_FLOAT, 32, true, 2, 44100},
    {"aiff 16 eight channels", SF_FORMAT_AIFF, SF_FORMAT_PCM_16, 16, false, 8, 32000},
};

// An odd count: 8-bit mono data is then 257 bytes and 24-bit mono data 771 bytes, both odd
// lengths, so those files need the pad byte that follows an odd chunk.
constexpr int kFrames = 257;

class AudioFileOracleTest : public ::testing::Test
{
protected:
    std::string path(const std::string& name) const { return dir.path() + "/" + name; }
    testsupport::TempDir dir;
};

bool isAiff(const Format& f)
{
    return f.container == SF_FORMAT_AIFF;
}

std::string fileName(const Format& f, int index)
{
    return "f" + std::to_string(index) + (isAiff(f) ? ".aif" : ".wav");
}

// The expected float of each sample as our readers give it.
std::vector<float> expectedFloats(const Format& f, const std::vector<int32_t>& ints, const std::vector<float>& floats)
{
    // Floats are expected back unchanged, including those beyond full scale.
    if (f.isFloat)
        return floats;
    std::vector<float> out;
    // A power of two, so the multiplication itself does not round: for 16 bits -32768 becomes
    // -1.0. Rounding comes in with float(q) alone, when a 32-bit sample needs more than 24
    // significant bits: 2147483647 becomes 2147483648.0f and ends as 1.0.
    const float scale = 1.0f / float(int64_t(1) << (f.bits - 1));
    for (int32_t q : ints)
        out.push_back(float(q) * scale);
    return out;
}

// Our writer: samples in the form writeSamples takes for the format.
bool writeOurs(const std::string& target, const Format& f, const std::vector<int32_t>& ints,
               const std::vector<float>& floats)
{
    // No file exists at the path yet, so the object starts with a WAVE handler. For AIFF the
    // handler is replaced before the setters and create() run. The object is given back with
    // release(), not delete.
    AudioFile* file = new AudioFile(VstPath(target.c_str()), 0);
    if (isAiff(f))
        file->setHandler(new AIFFFileHandler(file));
    const int bytes = (f.bits + 7) / 8;
    file->setChannelCount(int16_t(f.channels));
    file->setBitsPerSample(int16_t(f.bits));
    file->setFrameSize(int16_t(bytes * f.channels));
    file->setSampleRate(float(f.rate));
    // 0 stands for the unsigned 8-bit samples of WAVE and 1 for signed integers, which covers
    // 8-bit AIFF too.
    file->setSampleKind(f.isFloat ? AudioFile::kKindFloat : (f.bits == 8 && !isAiff(f) ? 0 : 1));
    bool ok = file->create();
    const bool big = isAiff(f);
    Bytes raw;
    std::vector<float> values;
    const size_t count = size_t(kFrames) * f.channels;
    // writeSamples takes a different form for each format: floats and 32-bit integers already in
    // the file's byte order, 16-bit integers in little-endian order for both containers, 24-bit
    // samples as floats, and 8-bit samples as the bytes to be stored.
    for (size_t i = 0; i < count; ++i) {
        if (f.isFloat) {
            uint32_t bits;
            std::memcpy(&bits, &floats[i], 4);
            big ? putBE(raw, bits, 4) : putLE(raw, bits, 4);
        } else if (f.bits == 8) {
            // WAVE bytes are biased by 128: -128 is stored as 0, 0 as 128 and 127 as 255.
            raw.push_back(uint8_t(big ? ints[i] : ints[i] + 128));
        } else if (f.bits == 16) {
            putLE(raw, uint16_t(ints[i]), 2); // native order; the writer swaps for AIFF
        } else if (f.bits == 24) {
            // A 24-bit integer fits in a float without rounding and 8388608 is 2^23, so the writer
            // can get back exactly the integer that went in.
            values.push_back(float(ints[i]) / 8388608.0f);
        } else {
            big ? putBE(raw, uint32_t(ints[i]), 4) : putLE(raw, uint32_t(ints[i]), 4);
        }
    }
    // Must follow the branches of the loop above: `values` is filled for 24-bit integers and `raw`
    // for the rest.
    void* buffer = f.bits == 24 && !f.isFloat ? static_cast<void*>(values.data()) : static_cast<void*>(raw.data());
    ok = ok && file->writeSamples(kFrames, buffer) == kFrames;
    // close() stands first so that it runs even when an earlier step failed.
    ok = file->close() && ok;
    file->release();
    return ok;
}

// Reads every frame through our reader.
std::vector<float> readOurs(const std::string& source, int expectedChannels, int expectedRate, std::string* problem)
{
    AudioFile* file = new AudioFile(VstPath(source.c_str()), 1);
    std::vector<float> out;
    // A null handler means that the file was refused. Each outcome, good or bad, goes on to the
    // release below, and a set `problem` goes with an empty result.
    if (!file->getHandler()) {
        *problem = std::string("refused: ") + file->getErrorText();
    } else if (file->getChannelCount() != expectedChannels || file->getSampleRate() != float(expectedRate)) {
        *problem = "channels " + std::to_string(file->getChannelCount()) + ", rate " +
                   std::to_string(file->getSampleRate());
    } else {
        // Asks for one frame more than the file reports, with room for it, so a reader that runs
        // past the end shows up as a larger result. A return of -1 becomes an empty vector instead
        // of a huge size.
        out.resize(size_t(file->getFrameCount() + 1) * expectedChannels);
        const int32_t read = file->readFloat(int32_t(file->getFrameCount() + 1), out.data());
        out.resize(size_t(std::max(read, 0)) * expectedChannels);
    }
    file->release();
    return out;
}

} // namespace

TEST_F(AudioFileOracleTest, FilesLibsndfileWritesReadToTheSameSamples)
{
    int index = 0;
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        const std::string target = path(fileName(f, index++));
        const size_t count = size_t(kFrames) * f.channels;
        const std::vector<int32_t> ints = integerSamples(f.bits, count);
        const std::vector<float> floats = floatSamples(count);

        SF_INFO info{};
        info.samplerate = f.rate;
        info.channels = f.channels;
        info.format = f.container | f.subtype;
        SNDFILE* out = sf_open(target.c_str(), SFM_WRITE, &info);
        ASSERT_NE(out, nullptr) << sf_strerror(nullptr);
        // libsndfile takes integers as full 32-bit values and keeps the upper bits, so each sample
        // is moved to the top of the word: the 16-bit value -32768 becomes 0x80000000. The shift
        // is done unsigned because the samples can be negative.
        if (f.isFloat) {
            ASSERT_EQ(sf_writef_float(out, floats.data(), kFrames), kFrames);
        } else {
            std::vector<int> wide;
            for (int32_t q : ints)
                wide.push_back(int(uint32_t(q) << (32 - f.bits)));
            ASSERT_EQ(sf_writef_int(out, wide.data(), kFrames), kFrames);
        }
        // Closing completes the header; the file must not be read before this.
        ASSERT_EQ(sf_close(out), 0);

        // libsndfile pads odd 8-bit AIFF data with one more frame and counts it.
        SF_INFO written{};
        SNDFILE* check = sf_open(target.c_str(), SFM_READ, &written);
        ASSERT_NE(check, nullptr);
        sf_close(check);
        std::string problem;
        const std::vector<float> got = readOurs(target, f.channels, f.rate, &problem);
        ASSERT_EQ(problem, "");
        std::vector<float> expected = expectedFloats(f, ints, floats);
        // Adds silence for a padded frame: with 258 frames counted for 257 written, one zero frame
        // is expected at the end.
        expected.resize(size_t(written.frames) * f.channels, 0.0f);
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], expected[i]) << "sample " << i;
    }
}

TEST_F(AudioFileOracleTest, FilesWeWriteReadTheSameInLibsndfileAndSox)
{
    ASSERT_EQ(access(kSox, X_OK), 0) << "sox is installed by scripts/install-deps";
    int index = 0;
    for (const Format& f : kFormats) {
        if (f.container == SF_FORMAT_WAVEX)
            continue; // we write the plain form; the extensible one is only read
        SCOPED_TRACE(f.name);
        const std::string target = path(fileName(f, index++));
        const size_t count = size_t(kFrames) * f.channels;
        const std::vector<int32_t> ints = integerSamples(f.bits, count);
        const std::vector<float> floats = floatSamples(count);
        // writeOurs has closed and released the file when it returns, so the tools below see the
        // final header.
        ASSERT_TRUE(writeOurs(target, f, ints, floats));

        SF_INFO info{};
        SNDFILE* in = sf_open(target.c_str(), SFM_READ, &info);
        ASSERT_NE(in, nullptr) << sf_strerror(nullptr);
        EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, f.container);
        EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, f.subtype);
        EXPECT_EQ(info.samplerate, f.rate);
        EXPECT_EQ(info.channels, f.channels);
        ASSERT_EQ(info.frames, kFrames);
        if (f.isFloat) {
            std::vector<float> back(count);
            ASSERT_EQ(sf_readf_float(in, back.data(), kFrames), kFrames);
            for (size_t i = 0; i < count; ++i)
                ASSERT_EQ(back[i], floats[i]) << "sample " << i;
        } else {
            std::vector<int> back(count);
            ASSERT_EQ(sf_readf_int(in, back.data(), kFrames), kFrames);
            for (size_t i = 0; i < count; ++i)
                ASSERT_EQ(back[i], int(uint32_t(ints[i]) << (32 - f.bits))) << "sample " << i;
        }
        sf_close(in);

        // sox: the header it sees and the samples, as raw 32-bit words.
        const std::string scratch = path("sox.txt");
        // With --i and one option sox prints that single header value, so the whole output can be
        // compared with a number.
        EXPECT_EQ(toolOutput({kSox, "--i", "-r", target}, scratch), std::to_string(f.rate));
        EXPECT_EQ(toolOutput({kSox, "--i", "-c", target}, scratch), std::to_string(f.channels));
        EXPECT_EQ(toolOutput({kSox, "--i", "-b", target}, scratch), std::to_string(f.bits));
        const std::string raw = path("sox.raw");
        // -D turns dithering off, which could otherwise alter the low bits. -L matches getLE32
        // below, and the raw type has no header, so the file is exactly four bytes per sample: 257
        // stereo frames give 2056 bytes.
        ASSERT_EQ(runTool({kSox, "-D", target, "-e", f.isFloat ? "floating-point" : "signed-integer", "-b", "32", "-L",
                           "-t", "raw", raw}),
                  0);
        const Bytes words = readFile(raw);
        ASSERT_EQ(words.size(), count * 4);
        for (size_t i = 0; i < count; ++i) {
            const uint32_t word = getLE32(words, 4 * i);
            if (f.isFloat) {
                // sox clips floats to the full scale and carries them through single-precision
                // arithmetic into its 32-bit integers: equal to about one 24-bit step.
                float value;
                std::memcpy(&value, &word, 4);
                // The samples beyond full scale are expected clipped: 1.5 as 1.0 and -2.25 as
                // -1.0.
                ASSERT_NEAR(value, std::clamp(floats[i], -1.0f, 1.0f), 1e-7) << "sample " << i;
            } else {
                ASSERT_EQ(word, uint32_t(ints[i]) << (32 - f.bits)) << "sample " << i;
            }
        }
    }
}

// The noise is not known in advance, so libsndfile's reading of the same file is the reference,
// and both must agree on each sample exactly.
TEST_F(AudioFileOracleTest, FilesSoxWritesReadAsLibsndfileReadsThem)
{
    ASSERT_EQ(access(kSox, X_OK), 0) << "sox is installed by scripts/install-deps";
    // The extension matters beyond the name: sox picks the container from it.
    const struct
    {
        const char* name;
        std::vector<std::string> format; // output options
        const char* extension;
        int channels;
        int rate;
    } cases[] = {
        {"wav u8", {"-e", "unsigned-integer", "-b", "8"}, "wav", 1, 11025},
        {"wav 16 stereo", {"-e", "signed-integer", "-b", "16"}, "wav", 2, 44100},
        {"wav 24 (extensible)", {"-e", "signed-integer", "-b", "24"}, "wav", 2, 48000},
        {"wav 32", {"-e", "signed-integer", "-b", "32"}, "wav", 1, 44100},
        {"wav float", {"-e", "floating-point", "-b", "32"}, "wav", 2, 44100},
        {"wav 16 six channels", {"-e", "signed-integer", "-b", "16"}, "wav", 6, 48000},
        {"aiff 8", {"-e", "signed-integer", "-b", "8"}, "aiff", 1, 22050},
        {"aiff 16 stereo", {"-e", "signed-integer", "-b", "16"}, "aiff", 2, 44100},
        {"aiff 24", {"-e", "signed-integer", "-b", "24"}, "aif", 2, 48000},
        {"aiff 32 four channels", {"-e", "signed-integer", "-b", "32"}, "aiff", 4, 44100},
        {"aifc 16", {"-e", "signed-integer", "-b", "16"}, "aifc", 2, 44100},
        {"aifc float", {"-e", "floating-point", "-b", "32"}, "aifc", 2, 44100},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = path("sox" + std::to_string(index++) + "." + c.extension);
        // The order is part of sox's syntax: global options, the input (-n, none), the output
        // options, the output name, then the effects. -R makes the noise the same in each run.
        std::vector<std::string> argv = {kSox, "-R", "-n", "-r", std::to_string(c.rate), "-c",
                                         std::to_string(c.channels)};
        argv.insert(argv.end(), c.format.begin(), c.format.end());
        // 0.02 seconds at 44100 Hz are 882 frames.
        for (const std::string& tail : {target, std::string("synth"), std::string("0.02"), std::string("whitenoise"),
                                        std::string("vol"), std::string("0.9")})
            argv.push_back(tail);
        ASSERT_EQ(runTool(argv), 0);

        SF_INFO info{};
        SNDFILE* in = sf_open(target.c_str(), SFM_READ, &info);
        ASSERT_NE(in, nullptr) << sf_strerror(nullptr);
        // By default libsndfile scales integer samples to the range -1 to 1 when reading floats,
        // the same scale as our readers use.
        std::vector<float> reference(size_t(info.frames) * info.channels);
        ASSERT_EQ(sf_readf_float(in, reference.data(), info.frames), info.frames);
        sf_close(in);
        // Without this an empty file would pass, as the comparison below would have nothing to
        // compare.
        ASSERT_GT(info.frames, 0);

        std::string problem;
        const std::vector<float> got = readOurs(target, c.channels, c.rate, &problem);
        ASSERT_EQ(problem, "");
        ASSERT_EQ(got.size(), reference.size());
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], reference[i]) << "sample " << i;
    }
}
