#pragma once
// The rows of a fuzzed media database: the input read as records, and the
// 'F' record written as a row of the files table.
//
// 'F' parent(1) folder(1) categ(4) fileTypes(4) pathLength(1) path

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "sampler/browser/SqliteDatabase.h"

namespace fuzzsupport {

struct RecordReader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool has(size_t n) const { return size - at >= n; }
    uint32_t u8() { return data[at++]; }
    int32_t i32()
    {
        uint32_t v = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
                     uint32_t(data[at + 3]) << 24;
        at += 4;
        return int32_t(v);
    }
    std::string text(size_t n)
    {
        std::string s(reinterpret_cast<const char*>(data + at), n);
        at += n;
        return s;
    }
};

// The statement every 'F' record is inserted with.
inline constexpr const char* kInsertFileRow =
    "insert into files (parent, folder, categ, fileTypes, path, filename) values (?,?,?,?,?,?)";

// Reads the rest of an 'F' record (its kind byte read) into the row; false
// when fewer than its fixed 11 bytes are left. The path is cut at the input's end.
inline bool insertFileRow(RecordReader& in, Sqlite::Statement& row, std::string& path, std::string& name)
{
    if (!in.has(11))
        return false;
    row.reset();
    row.bindInt(1, int32_t(in.u8()));
    row.bindInt(2, int32_t(in.u8() & 1));
    row.bindInt(3, in.i32());
    row.bindInt(4, in.i32());
    path = in.text(std::min<size_t>(in.u8(), in.size - in.at));
    const size_t slash = path.rfind('/');
    name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    row.bindText(5, path.data(), path.size());
    row.bindText(6, name.data(), name.size());
    row.execute();
    return true;
}

} // namespace fuzzsupport
