// What a start makes of the log a process left: the names its batch
// changes brought to the state after the batch from every state a cut can
// leave, and a log that names anything but the runner's own changes below
// its folders followed in nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Base/Console.h"
#include "Host/Host_Log.h"
#include "Host/Host_SafeFile.h"
#include "Host/Host_SafeFileJournal.h"
#include "Host/Host_SafeFileReplay.h"
#include "support/SaveAreaStates.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
namespace fs = std::filesystem;

std::string s_warnings;

// A save area (dir/save/Game), a temporary-files folder and a place outside
// both, the journal's folder, and the records of a log kept with their names.
class Disk {
public:
    Disk()
    {
        fs::create_directories(Area());
        fs::create_directories(m_dir / "tmp");
        fs::create_directories(m_dir / "out");
        fs::create_directories(Journal());
        m_dir.Write("out/v.txt", "outside");
        s_warnings.clear();
        Host_SetWarningSink([](const char* text) { s_warnings += text; });
        Host_SetLogSink([](const char* text) { s_warnings += text; });
    }
    ~Disk()
    {
        Host_SetWarningSink(Console_HostWarn);
        Host_SetLogSink(Console_HostLog);
    }
    std::string Area() const { return m_dir / "save/Game"; }
    std::string Temporary() const { return m_dir / "tmp"; }
    std::string Journal() const { return m_dir / "journal"; }
    std::string Outside() const { return m_dir / "out"; }
    std::string operator/(const std::string& name) const { return Area() + "/" + name; }

    void File(const std::string& name, const std::string& bytes) const
    {
        fs::create_directories(fs::path(*this / name).parent_path());
        std::ofstream(*this / name, std::ios::binary) << bytes;
    }
    void Folder(const std::string& name) const { fs::create_directories(*this / name); }
    void Link(const std::string& from, const std::string& to) const { fs::create_hard_link(*this / from, *this / to); }
    void Move(const std::string& from, const std::string& to) const { fs::rename(*this / from, *this / to); }
    void Remove(const std::string& name) const { fs::remove_all(*this / name); }

    static HostSafeFileIdentity Identity(const std::string& path)
    {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) return {};
        if (S_ISDIR(st.st_mode)) return {uint64_t(st.st_dev), uint64_t(st.st_ino), 0, 0};
        return {uint64_t(st.st_dev), uint64_t(st.st_ino), uint64_t(st.st_size),
                int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    }
    HostSafeFileIdentity Of(const std::string& name) const { return Identity(*this / name); }

    // A record whose names are kept by the disk for as long as it lives.
    void Add(uint8_t kind, const std::string& target, const std::string& source, const std::string& stage,
             HostSafeFileIdentity file, HostSafeFileIdentity prior = {}, uint8_t area = kHostSafeFileSaveArea)
    {
        m_names.push_back(target);
        m_names.push_back(source);
        m_names.push_back(stage);
        m_kinds.push_back({kind, area, file, prior});
    }
    // A save whose waiting name is beside its target (or at held, a path in the area).
    void Save(const std::string& target, const std::string& stage, HostSafeFileIdentity prior = {},
              const std::string& held = "")
    {
        const std::string folder = target.find('/') == std::string::npos ? "" : target.substr(0, target.rfind('/') + 1);
        Add(kHostSafeFileSave, target, "", stage, Of(held.empty() ? folder + stage : held), prior);
    }
    void Clear()
    {
        m_names.clear();
        m_kinds.clear();
    }

    // The log of the records added, in the journal's folder as name, of the
    // save area and temporary-files folder given ("": these).
    void WriteLog(const std::string& name, uint64_t sequence = 1, const std::string& area = "",
                  const std::string& temporary = "") const
    {
        const int fd = open((Journal() + "/" + name).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        static HostSafeFileLogWriter writer;
        HostSafeFileLog_Begin(writer, fd, area.empty() ? Area().c_str() : area.c_str(),
                              temporary.empty() ? Temporary().c_str() : temporary.c_str());
        for (size_t i = 0; i < m_kinds.size(); ++i) {
            HostSafeFileRecord record;
            record.kind = m_kinds[i].kind;
            record.area = m_kinds[i].area;
            record.target = m_names[3 * i].c_str();
            record.targetLength = m_names[3 * i].size();
            record.source = m_names[3 * i + 1].c_str();
            record.sourceLength = m_names[3 * i + 1].size();
            record.stage = m_names[3 * i + 2].c_str();
            record.stageLength = m_names[3 * i + 2].size();
            record.file = m_kinds[i].file;
            record.prior = m_kinds[i].prior;
            HostSafeFileLog_Add(writer, record);
        }
        EXPECT_EQ(HostSafeFileLog_End(writer, sequence), 0);
        close(fd);
    }
    // A start: the journal's folder replayed.
    void Start() const { HostSafeFileReplay_Folder(Journal().c_str(), Area().c_str(), Temporary().c_str()); }

    // The save area as the game sees it, and the runner's names left in it.
    SaveAreaState State() const { return SaveArea_Read(Area()); }
    std::vector<std::string> Leftovers() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(Area()))
            if (entry.path().filename().string().find(".qssave") != std::string::npos) names.push_back(entry.path());
        return names;
    }

private:
    struct Kind {
        uint8_t kind, area;
        HostSafeFileIdentity file, prior;
    };
    TempFolder m_dir;
    std::vector<std::string> m_names;
    std::vector<Kind> m_kinds;
};

const char kT1[] = ".x.txt.1-01.qssave", kT2[] = ".x.txt.1-02.qssave", kL1[] = ".f.1-03.qssave", kL2[] = ".f.1-04.qssave",
           kL3[] = ".f.1-05.qssave", kH[] = ".d.1-06.qssave", kHidden[] = ".d.1-07.qssave";

struct CutCase {
    const char* name;
    std::function<void(Disk&)> batch;  // the disk before the batch, its waiting names, and its log's records
    std::vector<std::function<void(Disk&)>> cuts;  // what a cut may have left of the batch's changes
    SaveAreaState after;
};
}  // namespace

// Each batch, cut at each of the states a cut can leave of its changes
// (with each folder's changes kept or not), is found whole at the start:
// a replay never makes a change twice, never removes what a later change
// of the batch put at a name, and leaves none of its waiting names.
TEST(HostSafeFileReplay, EveryCutOfABatchIsFinishedByTheNextStart)
{
    const auto none = [](Disk&) {};
    const CutCase cases[] = {
        {"a save",
         [](Disk& d) {
             d.File("x.txt", "old");
             d.File(kT1, "new");
             d.Save("x.txt", kT1, d.Of("x.txt"));
         },
         {none, [](Disk& d) { d.Move(kT1, "x.txt"); }},
         {{"x.txt", "new"}}},
        // Saved, deleted and saved again: the delete replayed must not take the second save.
        {"a name saved, deleted and saved again",
         [](Disk& d) {
             d.File("x.txt", "old");
             d.File(kT1, "first");
             d.File(kT2, "second");
             const HostSafeFileIdentity old = d.Of("x.txt"), first = d.Of(kT1);
             d.Save("x.txt", kT1, old);
             d.Add(kHostSafeFileDelete, "x.txt", "", "", first);
             d.Save("x.txt", kT2, old);
         },
         {none, [](Disk& d) { d.Move(kT1, "x.txt"); },
          [](Disk& d) {
              d.Move(kT1, "x.txt");
              d.Remove("x.txt");
          },
          [](Disk& d) {
              d.Move(kT1, "x.txt");
              d.Remove("x.txt");
              d.Move(kT2, "x.txt");
          }},
         {{"x.txt", "second"}}},
        // Its second name, made in the target's folder before the log, keeps
        // the file whichever folder's change the disk kept.
        {"a file moved between two folders",
         [](Disk& d) {
             d.File("a/f", "f");
             d.Folder("b");
             d.Link("a/f", std::string("b/") + kL1);
             d.Add(kHostSafeFileRename, "b/f", "a/f", kL1, d.Of("a/f"));
         },
         {none,
          [](Disk& d) { d.Link("a/f", "b/f"); },  // the target's folder kept the rename, the source's not
          [](Disk& d) { d.Remove("a/f"); },       // the source's folder kept it, the target's not
          [](Disk& d) { d.Move("a/f", "b/f"); }},
         {{"a", kSaveAreaFolder}, {"b", kSaveAreaFolder}, {"b/f", "f"}}},
        // a and b swapped through t, each rename's file held at its own second name.
        {"two files swapped through a third name",
         [](Disk& d) {
             d.File("a", "A");
             d.File("b", "B");
             d.Link("a", kL1);
             d.Link("b", kL2);
             d.Link("a", kL3);
             d.Add(kHostSafeFileRename, "t", "a", kL1, d.Of("a"));
             d.Add(kHostSafeFileRename, "a", "b", kL2, d.Of("b"));
             d.Add(kHostSafeFileRename, "b", "t", kL3, d.Of("a"));
         },
         {none, [](Disk& d) { d.Move("a", "t"); },
          [](Disk& d) {
              d.Move("a", "t");
              d.Move("b", "a");
          },
          [](Disk& d) {
              d.Move("a", "t");
              d.Move("b", "a");
              d.Move("t", "b");
          }},
         {{"a", "B"}, {"b", "A"}}},
        {"a folder made and a file saved in it",
         [](Disk& d) {
             d.Folder(kH);
             d.File(std::string(kH) + "/" + kT1, "x");
             d.Add(kHostSafeFileMakeFolder, "d", "", kH, d.Of(kH));
             d.Save("d/x.txt", kT1, {}, std::string(kH) + "/" + kT1);
         },
         {none, [](Disk& d) { d.Move(kH, "d"); },
          [](Disk& d) {
              d.Move(kH, "d");
              d.Move(std::string("d/") + kT1, "d/x.txt");
          }},
         {{"d", kSaveAreaFolder}, {"d/x.txt", "x"}}},
        {"a folder destroyed and made again",
         [](Disk& d) {
             d.File("d/in.txt", "in");
             d.Folder(kH);
             d.Add(kHostSafeFileDestroyFolder, "d", "", kHidden, d.Of("d"));
             d.Add(kHostSafeFileMakeFolder, "d", "", kH, d.Of(kH));
         },
         {none, [](Disk& d) { d.Move("d", kHidden); },
          [](Disk& d) {
              d.Move("d", kHidden);
              d.Move(kH, "d");
          }},
         {{"d", kSaveAreaFolder}}},
    };
    for (const CutCase& c : cases) {
        for (size_t cut = 0; cut < c.cuts.size(); ++cut) {
            SCOPED_TRACE(std::string(c.name) + ", cut " + std::to_string(cut));
            Disk disk;
            c.batch(disk);
            disk.WriteLog("1-00.pass");
            c.cuts[cut](disk);
            disk.Start();
            EXPECT_EQ(SaveArea_Describe(disk.State()), SaveArea_Describe(c.after));
            EXPECT_EQ(disk.Leftovers(), std::vector<std::string>{});
            EXPECT_FALSE(fs::exists(disk.Journal() + "/1-00.pass"));
            EXPECT_EQ(s_warnings, "");
            // A start cut short after it finished the batch replays the same log to the same state.
            disk.WriteLog("1-00.pass");
            disk.Start();
            EXPECT_EQ(SaveArea_Describe(disk.State()), SaveArea_Describe(c.after));
            EXPECT_EQ(s_warnings, "");
        }
    }
}

namespace {
struct ForgedCase {
    const char* name;
    std::function<void(Disk&)> log;
};
}  // namespace

// A log whose records name anything but the runner's own changes below its
// folders is followed in nothing it names so: each such record is left out
// with a line in the log, and no file inside or outside the save area goes.
TEST(HostSafeFileReplay, AForgedLogRemovesNothing)
{
    const ForgedCase cases[] = {
        {"a name that climbs out", [](Disk& d) { d.Add(kHostSafeFileDelete, "../../out/v.txt", "", "", Disk::Identity(d.Outside() + "/v.txt")); }},
        {"a full path", [](Disk& d) { d.Add(kHostSafeFileDelete, d.Outside() + "/v.txt", "", "", Disk::Identity(d.Outside() + "/v.txt")); }},
        {"one name twice", [](Disk& d) { d.Add(kHostSafeFileRename, "keep.txt", "keep.txt", kL1, d.Of("keep.txt")); }},
        {"a dotted name twice", [](Disk& d) { d.Add(kHostSafeFileRename, "keep.txt", "./keep.txt", kL1, d.Of("keep.txt")); }},
        {"a link that leads out",
         [](Disk& d) {
             fs::create_directory_symlink(d.Outside(), d / "ln");
             d.Add(kHostSafeFileDelete, "ln/v.txt", "", "", Disk::Identity(d.Outside() + "/v.txt"));
         }},
        {"a game's file as the waiting name",
         [](Disk& d) { d.Add(kHostSafeFileSave, "keep.txt", "", "other.txt", d.Of("other.txt"), d.Of("keep.txt")); }},
        {"another temporary-files folder",
         [](Disk& d) {
             std::ofstream(d.Temporary() + "/v.txt") << "v";
             d.Add(kHostSafeFileDelete, "v.txt", "", "", Disk::Identity(d.Temporary() + "/v.txt"), {},
                   kHostSafeFileTemporaryFolder);
         }},
        {"a kind of change no runner writes", [](Disk& d) { d.Add(9, "keep.txt", "", "", d.Of("keep.txt")); }},
    };
    for (const ForgedCase& c : cases) {
        SCOPED_TRACE(c.name);
        Disk disk;
        disk.File("keep.txt", "keep");
        disk.File("other.txt", "other");
        c.log(disk);
        disk.WriteLog("1-00.pass", 1, "", disk.Outside());
        disk.Start();
        fs::remove(disk / "ln");
        EXPECT_EQ(SaveArea_Describe(disk.State()), "keep.txt=keep other.txt=other ");
        EXPECT_TRUE(fs::exists(disk.Outside() + "/v.txt"));
        EXPECT_EQ(fs::exists(disk.Temporary() + "/v.txt"), std::string(c.name) == "another temporary-files folder");
        EXPECT_NE(s_warnings.find("Error! the save journal"), std::string::npos) << s_warnings;
    }
}

// Of the logs in the journal's folder, a start follows the last whole one
// of each process that no longer holds it (by its lock, never by its id),
// and removes them; a log of another save area is left for its own start.
TEST(HostSafeFileReplay, AStartFollowsTheLastWholeLogOfEachEndedProcess)
{
    Disk disk;
    const std::vector<std::string> names = {"a", "b", "c", "d", "e", "f", "g"};
    for (const std::string& name : names) disk.File(name, name);
    const auto log = [&](const std::string& file, const std::string& removed, uint64_t sequence = 1,
                         const std::string& area = "") {
        disk.Clear();
        disk.Add(kHostSafeFileDelete, removed, "", "", disk.Of(removed));
        disk.WriteLog(file, sequence, area);
    };
    log("1-0.pass", "a");
    log("2-0.pass", "b");
    const int held = open((disk.Journal() + "/2-0.pass").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    log("3-0.pass", "c");
    {
        std::fstream torn(disk.Journal() + "/3-0.pass", std::ios::in | std::ios::out | std::ios::binary);
        torn.seekp(60);
        torn.put('!');
    }
    log("4-0.pass", "d", 1);
    log("4-0.end", "e", 2);
    log("5-0.pass", "f");
    const int retired = open((disk.Journal() + "/5-0.pass").c_str(), O_RDWR | O_CLOEXEC);
    HostSafeFileLog_Retire(retired);
    close(retired);
    log("6-0.end", "a");
    log("7-0.pass", "g", 1, disk.Outside());
    disk.Start();
    close(held);
    EXPECT_EQ(SaveArea_Describe(disk.State()), "b=b c=c d=d f=f g=g ");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(disk.Journal())) left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"2-0.pass", "7-0.pass"}));
    EXPECT_NE(s_warnings.find("holds no whole batch"), std::string::npos) << s_warnings;
}

// A journal's folder that lies in the save area or the temporary-files
// folder (where a game could write it) is refused, with a line in the log:
// nothing there is followed, and no log is kept.
TEST(HostSafeFileReplay, AJournalInAFolderTheGameMayWriteIsRefused)
{
    Disk disk;
    disk.File("keep.txt", "keep");
    for (const std::string& folder : {disk.Area() + "/j", disk.Temporary() + "/j"}) {
        SCOPED_TRACE(folder);
        fs::create_directories(folder);
        disk.Clear();
        disk.Add(kHostSafeFileDelete, "keep.txt", "", "", disk.Of("keep.txt"));
        disk.WriteLog("1-0.pass");
        fs::rename(disk.Journal() + "/1-0.pass", folder + "/1-0.pass");
        s_warnings.clear();
        Host_SafeFile_Start(disk.Area().c_str(), disk.Temporary().c_str(), folder.c_str());
        EXPECT_TRUE(fs::exists(disk / "keep.txt"));
        EXPECT_NE(s_warnings.find("lies in"), std::string::npos) << s_warnings;
        fs::remove_all(folder);
    }
}

}  // namespace QS_FILE_ID
