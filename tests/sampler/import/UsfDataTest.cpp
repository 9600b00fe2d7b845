/*
 * Checks the byte sources of the sampler import against files whose compared bytes follow from
 * their position, so a read from the wrong place shows as wrong content. A test writes its file
 * into a temporary folder, opens it through UsfDataFile or UsfDataDisk and compares what it reads
 * with the same formula. Order matters in the cluster test: the table is patched into the image
 * before it is opened, then loaded, and only then is the chain set.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sampler/import/UsfData.h"
#include "tests/support/TempHome.h"

namespace {

// Mixing in the higher bytes of the position keeps blocks apart: position 0 gives 0, but 256 gives
// 1 and 32768 gives 128. The low byte alone would repeat every 256 bytes and hide a read that is
// off by a whole block.
uint8_t pattern(uint64_t at)
{
    return uint8_t(at ^ (at >> 8) ^ (at >> 16));
}

std::string writePattern(const testsupport::TempDir& dir, const char* name, size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = pattern(i);
    const std::string path = dir.path() + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

bool matches(const uint8_t* bytes, size_t n, uint64_t at)
{
    for (size_t i = 0; i < n; ++i)
        if (bytes[i] != pattern(at + i))
            return false;
    return true;
}

} // namespace

TEST(UsfData, PositionsAddBaseAndImageOffset)
{
    // No file is opened, as the position is plain arithmetic: 2048 from the base and 100 from the
    // seek leave 307200 for the image offset.
    UsfDataFile data;
    data.setImageOffset();
    data.setBase(2048);
    data.seek(100);
    EXPECT_EQ(data.getPosition(), 309348);
}

TEST(UsfData, FileReadsAcrossBlocksAndAnswersShortReads)
{
    testsupport::TempDir dir;
    const std::string path = writePattern(dir, "file.bin", 40000);
    UsfDataFile data;
    ASSERT_TRUE(data.open(path.c_str()));
    EXPECT_EQ(data.getSize(), 40000);
    const struct
    {
        int64_t at;
        int32_t n;
        bool ok;
        int32_t valid;
    } cases[] = {
        {32718, 100, true, 100},  // across the first block's end
        {0, 40000, true, 40000},  // the whole file
        {39950, 100, false, 50},  // past the end: what was there is copied
        {40000, 1, false, 0},
        {12, 0, true, 0},
    };
    for (const auto& c : cases) {
        // The extra byte gives the zero-length row a real buffer to point at.
        std::vector<uint8_t> buffer(size_t(c.n) + 1, 0xEE);
        EXPECT_EQ(data.readAt(c.at, buffer.data(), 1, c.n), c.ok) << c.at;
        EXPECT_TRUE(matches(buffer.data(), size_t(c.valid), uint64_t(c.at))) << c.at;
    }

    uint8_t items[6];
    // Swapping works within each item, not over the whole read: with three items of 2 bytes, the
    // file's bytes 0, 1, 2, 3 arrive as 1, 0, 3, 2.
    data.setSwapBytes(true);
    ASSERT_TRUE(data.readAt(0, items, 2, 3));
    for (int i = 0; i < 6; i += 2) {
        EXPECT_EQ(items[i], pattern(uint64_t(i + 1)));
        EXPECT_EQ(items[i + 1], pattern(uint64_t(i)));
    }

    char text[8];
    EXPECT_FALSE(data.readString(text, 0));
    EXPECT_FALSE(data.readString(text, -3));

    UsfDataFile missing;
    EXPECT_FALSE(missing.open((dir.path() + "/none").c_str()));
    EXPECT_FALSE(missing.readAt(0, items, 1, 1));
}

TEST(UsfData, BlockSizeOnlyWithinItsRangeAndFromTheNextOpen)
{
    testsupport::TempDir dir;
    const std::string path = writePattern(dir, "file.bin", 20000);
    UsfDataFile data;
    // 2048 and 4095 are too small, 65537 and 131072 too large; a refused size leaves the current
    // one as it was.
    for (int32_t size : {2048, 131072, 4095, 65537})
        data.setBlockSize(size);
    EXPECT_EQ(data.getBlockSize(), UsfDataFile::kDefaultBlockSize);
    data.setBlockSize(4096);
    EXPECT_EQ(data.getBlockSize(), 4096);
    ASSERT_TRUE(data.open(path.c_str()));
    uint8_t buffer[300];
    // Positions 4000 to 4299 cross the end of a 4096-byte block, with 96 bytes before it and 204
    // after.
    ASSERT_TRUE(data.readAt(4000, buffer, 1, 300));
    EXPECT_TRUE(matches(buffer, 300, 4000));
}

TEST(UsfData, ClusterChainMapsPositions)
{
    // Clusters of 2048 bytes, data from 65536; the file starts at cluster 5,
    // whose FAT entry leads to cluster 9, whose entry 0xFFFF goes on in place.
    testsupport::TempDir dir;
    const int64_t dataStart = 65536, clusterSize = 2048;
    std::string path = writePattern(dir, "disk.img", size_t(dataStart + 16 * clusterSize));
    {
        const int fd = ::open(path.c_str(), O_WRONLY);
        uint16_t fat[16] = {};
        fat[5] = 9;
        fat[9] = 0xFFFF;
        fat[10] = 1;   // a free cluster in a chain
        fat[11] = 400; // beyond the table
        // The table takes the first 32 bytes of the image, well before the data area, so the
        // pattern still holds from 65536 on.
        ASSERT_EQ(pwrite(fd, fat, sizeof fat, 0), ssize_t(sizeof fat));
        ::close(fd);
    }
    UsfDataFile data;
    ASSERT_TRUE(data.open(path.c_str()));
    ASSERT_TRUE(data.loadClusterTable(0, 16, int32_t(clusterSize)));
    // Clusters are numbered from 2 at the start of the data, so cluster 5 lies 3 clusters in, at
    // 71680, and cluster 9 lies 7 in, at 79872.
    const int64_t fileStart = dataStart + 3 * clusterSize;
    data.setClusterChain(fileStart, dataStart);

    std::vector<uint8_t> buffer(3000);
    data.seek(fileStart + 2050);
    ASSERT_TRUE(data.read(buffer.data(), 1, 1));
    EXPECT_EQ(buffer[0], pattern(uint64_t(dataStart + 7 * clusterSize + 2)));

    // One read has to be split at the cluster's end: 2048 - 1000 = 1048 bytes come from cluster 5
    // and the other 1952 from the start of cluster 9.
    data.seek(fileStart + 1000);
    ASSERT_TRUE(data.read(buffer.data(), 1, 3000));
    EXPECT_TRUE(matches(buffer.data(), 1048, uint64_t(fileStart + 1000)));
    EXPECT_TRUE(matches(buffer.data() + 1048, 1952, uint64_t(dataStart + 7 * clusterSize)));

    data.seek(fileStart + 2 * clusterSize + 5); // after 9 comes 10, in place
    ASSERT_TRUE(data.read(buffer.data(), 1, 4));
    EXPECT_TRUE(matches(buffer.data(), 4, uint64_t(dataStart + 8 * clusterSize + 5)));

    for (int64_t step : {3, 4, 400}) { // through entry 1, entry 400, and past the table
        data.seek(fileStart + step * clusterSize);
        EXPECT_FALSE(data.read(buffer.data(), 1, 4)) << step;
    }
}

TEST(UsfData, MediaOfThreeGigabytesReadAtTheirEnd)
{
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/large.img";
    const uint64_t end = 3ull << 30;
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        // Just these 8 KiB around the 3 GiB mark are written, which still makes the file's size
        // end + 4096. The mark, 3221225472, is beyond a signed 32-bit position, whose limit is
        // 2147483647.
        std::vector<uint8_t> tail(8192);
        for (size_t i = 0; i < tail.size(); ++i)
            tail[i] = pattern(end - 4096 + i);
        ASSERT_EQ(pwrite(fd, tail.data(), tail.size(), off_t(end - 4096)), ssize_t(tail.size()));
        ::close(fd);
    }
    UsfDataFile file;
    ASSERT_TRUE(file.open(path.c_str()));
    EXPECT_EQ(file.getSize(), int64_t(end + 4096));
    uint8_t buffer[64];
    ASSERT_TRUE(file.readAt(int64_t(end) - 10, buffer, 1, 64));
    EXPECT_TRUE(matches(buffer, 64, end - 10));

    // The same image as a drive: sector reads at 64-bit positions.
    UsfDataDisk disk(nullptr);
    ASSERT_TRUE(disk.open(path.c_str()));
    EXPECT_EQ(disk.getSize(), int64_t(end + 4096));
    ASSERT_TRUE(disk.readAt(int64_t(end) - 10, buffer, 1, 64));
    EXPECT_TRUE(matches(buffer, 64, end - 10));

    // At the medium's end: failure and a zeroed buffer.
    std::fill(std::begin(buffer), std::end(buffer), 0xEE);
    EXPECT_FALSE(disk.readAt(int64_t(end + 4096), buffer, 1, 16));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(buffer[i], 0);
    EXPECT_FALSE(disk.readAt(int64_t(end + 4090), buffer, 1, 16));
}

TEST(UsfData, DiskReadsAcrossSectors)
{
    testsupport::TempDir dir;
    const std::string path = writePattern(dir, "small.img", 10000);
    UsfDataDisk disk(nullptr);
    ASSERT_TRUE(disk.open(path.c_str()));
    uint8_t buffer[5000];
    ASSERT_TRUE(disk.readAt(4000, buffer, 1, 5000));
    EXPECT_TRUE(matches(buffer, 5000, 4000));
    ASSERT_TRUE(disk.readAt(9990, buffer, 1, 10)); // the last, partial sector
    EXPECT_TRUE(matches(buffer, 10, 9990));
    // readAt has left the position behind the bytes it read, at 10000, and readByte goes on from
    // there. The -1 cannot be confused with a byte, which is 0 to 255.
    EXPECT_EQ(disk.readByte(), -1); // at the end now
    UsfDataDisk none(nullptr);
    EXPECT_FALSE(none.open((dir.path() + "/missing").c_str()));
    EXPECT_FALSE(none.readAt(0, buffer, 1, 4));
}
