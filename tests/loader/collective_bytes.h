// collective_bytes.h: builds collective and zip bytes by hand and reads
// files back, for the format, writer and loading tests.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kiv/paths.h"
#include "loader/collective_internal.h"
#include "support/bundle_host.h"

namespace collective_bytes {

inline std::string be32(uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; i++)
        s[(size_t)i] = (char)(v >> (24 - 8 * i));
    return s;
}

inline uint32_t read32(const std::string& s, size_t at)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4; i++)
        v = (v << 8) | (unsigned char)s.at(at + i);
    return v;
}

inline std::string chunk(const std::string& tag, const std::string& payload)
{
    return tag + be32((uint32_t)(8 + payload.size())) + payload;
}

inline std::string num(const std::string& tag, uint32_t v) { return chunk(tag, be32(v)); }

inline std::string text(const std::string& tag, const std::string& s)
{
    std::string payload = s + '\0';
    while (payload.size() % 4)
        payload += '\0';
    return chunk(tag, payload);
}

// A whole file: header, the data, then the directory made of these chunks.
inline std::string collective(const std::string& data, const std::string& directory_payload)
{
    uint64_t at = 16 + data.size();
    std::string header = "kv@c" + be32(16) + be32((uint32_t)(at >> 32)) + be32((uint32_t)at);
    return header + data + chunk("dlst", directory_payload);
}

inline std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void spit(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string le16(uint32_t v) { return std::string{(char)v, (char)(v >> 8)}; }
inline std::string le32(uint32_t v) { return le16(v) + le16(v >> 16); }

inline uint32_t crc32_of(const std::string& data)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : data) {
        crc ^= c;
        for (int k = 0; k < 8; k++)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

struct Member {
    std::string name;
    std::string data;
    uint32_t mode;        // unix mode with its type bits
    int64_t stated = -1;  // the unpacked size the archive claims; -1: the data's own
};

// A stored (uncompressed) zip archive, laid out by hand so that any name,
// any mode and any claimed size can be put in it.
inline std::string zip_of(const std::vector<Member>& members)
{
    std::string local, central;
    for (const auto& m : members) {
        uint32_t crc = crc32_of(m.data);
        uint32_t at = (uint32_t)local.size();
        uint32_t size = m.stated < 0 ? (uint32_t)m.data.size() : (uint32_t)m.stated;
        std::string common = le16(20) + le16(0) + le16(0) + le16(0) + le16(0) + le32(crc) +
                             le32((uint32_t)m.data.size()) + le32(size) +
                             le16((uint32_t)m.name.size()) + le16(0);
        local += le32(0x04034b50) + common + m.name + m.data;
        central += le32(0x02014b50) + le16(0x0300 | 20) + common + le16(0) + le16(0) + le16(0) +
                   le32(m.mode << 16) + le32(at) + m.name;
    }
    std::string end = le32(0x06054b50) + le16(0) + le16(0) + le16((uint32_t)members.size()) +
                      le16((uint32_t)members.size()) + le32((uint32_t)central.size()) +
                      le32((uint32_t)local.size()) + le16(0);
    return local + central + end;
}

}  // namespace collective_bytes

// Tests of zipped externals need the "kivzlib" bundle, which this binary
// must be able to host.
#define REQUIRE_ZIP_CLASS()                                                               \
    do {                                                                                  \
        if (kivzlib_load() != 0) {                                                        \
            if (!binary_serves_as_libkiv())                                               \
                GTEST_SKIP() << "this test binary cannot host the kivzlib bundle (it "    \
                                "does not export the plug-in interface for libkiv.so)";   \
            FAIL() << "the kivzlib class did not load";                                  \
        }                                                                                 \
    } while (0)
