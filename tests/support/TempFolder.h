#pragma once
// A fresh folder under the test temp folder, removed with its contents after the test.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

class TempFolder {
public:
    TempFolder() : TempFolder(::testing::TempDir()) {}
    // A fresh folder under base.
    explicit TempFolder(const std::string& base)
    {
        std::string pattern = base + (base.empty() || base.back() != '/' ? "/" : "") + "qs_test_XXXXXX";
        if (mkdtemp(pattern.data())) m_path = pattern;
    }
    // Where the tests of a busy disk make their folders: test.sh keeps the
    // other tests' folders in memory (TEST_TMPDIR), so that another program's
    // writes to the disk slow them not, and names a folder on the disk in
    // QS_TEST_DISK_TMPDIR.
    static std::string OnDisk()
    {
        const char* disk = std::getenv("QS_TEST_DISK_TMPDIR");
        return disk && *disk ? disk : ::testing::TempDir();
    }
    ~TempFolder()
    {
        if (m_path.empty()) return;
        std::error_code ignored;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

    void Write(const std::string& name, const std::string& content) const
    {
        std::ofstream(m_path + "/" + name, std::ios::binary) << content;
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream f(m_path + "/" + name, std::ios::binary);
        if (!f) return "<missing>";
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }

private:
    std::string m_path;
};
