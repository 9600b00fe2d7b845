#pragma once
// Big-endian records in memory, as program and bank files hold them. The
// reader never reads past what it holds: a short read fails and the reader
// stays failed.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class ByteWriter
{
public:
    void putInt(int32_t value)
    {
        const uint32_t v = uint32_t(value);
        const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
        bytes.insert(bytes.end(), b, b + 4);
    }
    void putFloat(float value)
    {
        uint32_t v = 0;
        std::memcpy(&v, &value, 4);
        putInt(int32_t(v));
    }
    void putMagic(const char (&text)[5]) { bytes.insert(bytes.end(), text, text + 4); }
    void putBytes(const void* data, size_t size)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
    void putZeros(size_t size) { bytes.insert(bytes.end(), size, 0); }
    // A size field to be filled in when its record is complete.
    size_t beginSize()
    {
        putInt(0);
        return bytes.size();
    }
    // Fills the field with the number of bytes that follow it.
    void endSize(size_t mark)
    {
        const uint32_t size = uint32_t(bytes.size() - mark);
        const uint8_t b[4] = {uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)};
        std::memcpy(bytes.data() + mark - 4, b, 4);
    }

    std::vector<uint8_t> bytes;
};

class ByteReader
{
public:
    ByteReader(const uint8_t* data, size_t size) : data(data), size(size) {}
    explicit ByteReader(const std::vector<uint8_t>& bytes) : data(bytes.data()), size(bytes.size()) {}

    bool ok() const { return good; }
    size_t position() const { return pos; }
    size_t remaining() const { return size - pos; }
    int32_t getInt()
    {
        const uint8_t* b = take(4);
        return b ? int32_t(uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3])) : 0;
    }
    float getFloat()
    {
        const uint32_t v = uint32_t(getInt());
        float f = 0.0f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    bool isMagic(const char (&text)[5])
    {
        const uint8_t* b = take(4);
        return b && std::memcmp(b, text, 4) == 0;
    }
    std::string getMagic()
    {
        const uint8_t* b = take(4);
        return b ? std::string(reinterpret_cast<const char*>(b), 4) : std::string();
    }
    const uint8_t* getBytes(size_t count) { return take(count); }
    bool skip(size_t count) { return take(count) != nullptr; }
    // Moves to an absolute position inside what the reader holds.
    bool seek(size_t to)
    {
        if (to > size) {
            good = false;
            return false;
        }
        pos = to;
        return true;
    }

private:
    const uint8_t* take(size_t count)
    {
        if (!good || count > size - pos) {
            good = false;
            pos = size;
            return nullptr;
        }
        const uint8_t* p = data + pos;
        pos += count;
        return p;
    }

    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    bool good = true;
};
