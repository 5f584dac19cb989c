// Recorded frame files: round trip and the errors of broken files.
#include "FrameFile.h"
#include "FrameGenerator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

class FrameFile : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kalmera-frames-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::remove(path().c_str());
        rmdir(dir_.c_str());
    }
    std::string path() const { return dir_ + "/frames.kmfr"; }
    void writeRaw(const std::string& bytes) const {
        std::ofstream out(path(), std::ios::binary);
        out << bytes;
    }
    std::string dir_;
};

TEST_F(FrameFile, RoundTripsFramesByteForByte) {
    std::vector<std::vector<uint8_t>> frames;
    const auto specs = kalmera::scenario("palm-and-finger", 12, 9);
    ASSERT_TRUE(specs);
    for (const auto& spec : *specs) frames.push_back(kalmera::encodeFrame(spec));
    frames.push_back({0x76, 1, 31});  // broken frames are recorded as they are
    frames.push_back({});
    ASSERT_EQ(kalmera::writeFrameFile(path(), frames), "");
    std::vector<std::vector<uint8_t>> back;
    ASSERT_EQ(kalmera::readFrameFile(path(), back), "");
    EXPECT_EQ(back, frames);
}

TEST_F(FrameFile, BrokenFilesAreRefusedWithAReason) {
    const std::string head("KMFR\x01\x00\x00\x00", 8);
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "not a frame file"},
        {"other magic", std::string("KMFX\x01\x00\x00\x00", 8), "not a frame file"},
        {"version 2", std::string("KMFR\x02\x00\x00\x00", 8), "unsupported frame file version"},
        {"half a length", head + std::string("\x05\x00", 2), "truncated length of frame 0"},
        {"short frame", head + std::string("\x05\x00\x00\x00\x76\x01", 6), "truncated frame 0"},
        {"huge claim", head + std::string("\xFF\xFF\xFF\x7F", 4), "claims 2147483647 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeRaw(c.bytes);
        std::vector<std::vector<uint8_t>> frames;
        const std::string error = kalmera::readFrameFile(path(), frames);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    std::vector<std::vector<uint8_t>> frames;
    EXPECT_NE(kalmera::readFrameFile(dir_ + "/missing.kmfr", frames).find("cannot open"), std::string::npos);
}

}  // namespace
