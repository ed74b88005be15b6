/*
 * Replays a record of disk changes and gives, for a power cut before the first change and after
 * each one, the files the save area would hold. Disk applies the lines and keeps each file and
 * folder both as made and as two models of a disk have stored it. Where a journal folder is given,
 * NextStart makes the disk of a cut as real files and runs the runner's replay there, so that the
 * cut shows what the next start leaves. PowerCuts_Replay drives both and stops at the first line
 * that cannot be applied.
 */
#include "support/PowerCuts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "Base/Console.h"
#include "Host/Host_Log.h"
#include "Host/Host_SafeFileJournal.h"
#include "Host/Host_SafeFileReplay.h"
#include "support/TempFolder.h"

namespace {

// A file or folder of the disk: as made, and as each model keeps it.
struct Node {
    bool folder = false;
    std::string bytes;                      // a file's, as made
    // A sync of the file sets both; a rename over another file sets the ordered bytes alone.
    std::string strictBytes, orderedBytes;  // as view gives them
    std::map<std::string, int> names;       // a folder's, as made
    // After the start these change at fsyncdir alone. The ordered model has no copy of its own,
    // since it takes the names as made.
    std::map<std::string, int> strictNames;
    // Tells Rewrite at which line a log was written, and so which file an inode number in it meant
    // then.
    size_t written = 0;                     // the record's line of its last write
};

// A node's index in m_nodes is its id and stays valid, as nodes are added but not removed.
// Unlinking drops just the name, so an unsynced folder on the strict disk can still lead to the
// node.
class Disk {
public:
    Disk(const std::string& data, const std::string& area,
         const std::function<std::string(const std::string&)>& view)
        : m_data(data), m_view(view)
    {
        std::istringstream parts(area);
        for (std::string part; std::getline(parts, part, '/');)
            if (!part.empty()) m_area.push_back(part);
    }

    // Makes the change of one line of the record; false with error set when it cannot be made.
    bool Apply(const std::string& line)
    {
        // Lines count from 1, those of the opening listing included; m_history and Node::written
        // hold these counts.
        ++m_line;
        // getline gives nothing after a closing tab, so a line whose last field is empty comes out
        // one field short and fails need.
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
        const std::string& op = f.empty() ? line : f[0];
        const auto need = [&](size_t count) {
            if (f.size() == count) return true;
            m_error = "a line of " + std::to_string(f.size()) + " fields: " + line;
            return false;
        };
        if (op == "dir" || op == "mkdir") {
            if (!need(3)) return false;
            const int id = Made(true, f[1]);
            // The root has no parent to be named in. Its line must come before the others that
            // hold a path, as Parent starts from m_root.
            if (f[2] != "/") return Name(f[2], id);
            m_root = id;
            return true;
        }
        if (op == "file") {
            if (!need(5)) return false;
            const int id = Made(false, f[1]);
            m_nodes[id].bytes = Data(f[3], f[2]);
            return Name(f[4], id);
        }
        if (op == "create" || op == "symlink") return need(3) && Name(f[2], Made(false, f[1]));
        // The fields are the file's number, the offset in it, the size and the place in the data.
        // With 7, 4, 3 and 10, the 3 data bytes from 10 on go to offset 4 of file 7.
        if (op == "write") {
            if (!need(5)) return false;
            Node* node = File(f[1]);
            if (!node) return false;
            const size_t offset = Count(f[2]);
            const std::string bytes = Data(f[4], f[3]);
            // A write past the end fills the gap with zeros: 3 bytes at offset 4 of a 2-byte file
            // make it 7 bytes long, with zeros at 2 and 3.
            if (node->bytes.size() < offset + bytes.size()) node->bytes.resize(offset + bytes.size());
            node->bytes.replace(offset, bytes.size(), bytes);
            node->written = m_line;
            return true;
        }
        if (op == "truncate") {
            if (!need(3)) return false;
            Node* node = File(f[1]);
            if (node) node->bytes.resize(Count(f[2]));
            if (node) node->written = m_line;
            return node != nullptr;
        }
        if (op == "unlink" || op == "rmdir") return need(2) && Unname(f[1]) >= 0;
        if (op == "link") {
            if (!need(3)) return false;
            const int id = Find(f[1]);
            return id >= 0 && Name(f[2], id);
        }
        if (op == "rename") {
            if (!need(4)) return false;
            // 0 and 1 pass; a value with a higher bit, such as 2, fails the record, as the code
            // below can just move a name.
            if (Count(f[1]) & ~size_t(1)) return Fail("a rename other than one that may or may not replace: " + line);
            const int over = Find(f[3]);
            // The names as made change here. Until the folders are synced, a strict disk still has
            // the old name, and under the new one the file that was replaced.
            const int id = Unname(f[2]);
            if (id < 0) return false;
            // An ordered disk puts a file's bytes renamed over another file on the disk with the rename.
            if (over >= 0 && !m_nodes[over].folder && !m_nodes[id].folder)
                m_nodes[id].orderedBytes = m_view(m_nodes[id].bytes);
            if (over >= 0) Unname(f[3]);
            return Name(f[3], id);
        }
        if (op == "fsync" || op == "fdatasync") {
            if (!need(2)) return false;
            Node* node = File(f[1]);
            // Syncing a file does not sync its name: a new file stays missing from the strict disk
            // until its folder has an fsyncdir as well.
            if (node) node->strictBytes = node->orderedBytes = m_view(node->bytes);
            return node != nullptr;
        }
        if (op == "fsyncdir") {
            if (!need(2)) return false;
            const auto at = m_byNumber.find(f[1]);
            if (at == m_byNumber.end() || !m_nodes[at->second].folder) return Fail("no folder " + f[1] + ": " + line);
            // All names of the folder are stored at once, removals included, but not the bytes
            // behind them. A file created and written but not synced then shows on the strict disk
            // as what view makes of an empty file.
            m_nodes[at->second].strictNames = m_nodes[at->second].names;
            return true;
        }
        // A file's mode is not judged.
        if (op == "chmod") return true;
        return Fail("a change not known: " + line);
    }

    // Everything the record found on the disk before its first change is kept.
    void KeepAll()
    {
        for (size_t id = 0; id < m_nodes.size(); ++id) Kept(int(id));
    }

    // Strict keeps what was synced and nothing else. Ordered has each name change at once, but
    // bytes only from a sync or a rename over another file. Made has every change so far.
    enum class Model { Strict, Ordered, Made };
    SaveAreaState State(Model model) const
    {
        SaveAreaState state;
        int at = m_root;
        if (at < 0) return state;
        // The way down uses the model's own names, so an area whose folder was not yet synced into
        // its parent gives an empty state on the strict disk. That is a result, not an error.
        for (const std::string& part : m_area) {
            const auto& names = Names(at, model);
            const auto found = names.find(part);
            if (found == names.end() || !m_nodes[found->second].folder) return state;
            at = found->second;
        }
        std::set<int> seen;
        Add(state, at, "", model, seen);
        return state;
    }

    // Everything below the root under the model, hidden names too, by path
    // (a file's other names share its node).
    struct Entry {
        int node;
        bool folder;
        std::string bytes;
    };
    std::map<std::string, Entry> Tree(Model model) const
    {
        std::map<std::string, Entry> tree;
        std::set<int> seen;
        if (m_root >= 0) Walk(tree, m_root, "", model, seen);
        return tree;
    }

    // The file or folder numbered number on the disk as the record stood at
    // line (a number freed may be given again), -1 where none was.
    int NodeAt(uint64_t number, size_t line) const
    {
        const auto at = m_history.find(std::to_string(number));
        if (at == m_history.end()) return -1;
        int node = -1;
        for (const auto& [made, id] : at->second)
            if (made <= line) node = id;
        return node;
    }
    const Node& NodeOf(int id) const { return m_nodes[size_t(id)]; }

    const std::string& Error() const { return m_error; }
    bool HasRoot() const { return m_root >= 0; }

private:
    const std::map<std::string, int>& Names(int id, Model model) const
    {
        return model == Model::Strict ? m_nodes[id].strictNames : m_nodes[id].names;
    }

    void Walk(std::map<std::string, Entry>& tree, int id, const std::string& path, Model model, std::set<int>& seen) const
    {
        if (!seen.insert(id).second) return;
        for (const auto& [name, inner] : Names(id, model)) {
            const Node& node = m_nodes[inner];
            const std::string innerPath = path + "/" + name;
            tree[innerPath] = {inner, node.folder, node.folder ? "" : Bytes(node, model)};
            if (node.folder) Walk(tree, inner, innerPath, model, seen);
        }
    }

    std::string Bytes(const Node& node, Model model) const
    {
        // The strict and ordered bytes went through m_view when they were stored; the bytes as
        // made are raw and go through it here.
        return model == Model::Strict ? node.strictBytes : model == Model::Ordered ? node.orderedBytes : m_view(node.bytes);
    }

    // A folder's names and below, once each: the folders a strict disk keeps may name each other.
    void Add(SaveAreaState& state, int id, const std::string& path, Model model, std::set<int>& seen) const
    {
        // With folder x moved from a to b and just b synced, both name it on the strict disk. It
        // is listed in both places, but its contents only where it is reached first; without this
        // check, folders that hold each other would recurse without end.
        if (!seen.insert(id).second) return;
        for (const auto& [name, inner] : Names(id, model)) {
            if (SaveArea_Hidden(name)) continue;
            const Node& node = m_nodes[inner];
            const std::string innerPath = path + name;
            if (node.folder) {
                state[innerPath] = kSaveAreaFolder;
                Add(state, inner, innerPath + "/", model, seen);
            } else {
                state[innerPath] = Bytes(node, model);
            }
        }
    }

    // A field's number; one that is not fails the record (and counts as 0).
    size_t Count(const std::string& field)
    {
        char* end = nullptr;
        const unsigned long long number = std::strtoull(field.c_str(), &end, 10);
        // The number is still returned, so Apply may go on and return true. The replay therefore
        // looks at Error() after each line as well.
        if (field.empty() || *end) Fail("not a number: " + field);
        return size_t(number);
    }

    bool Fail(const std::string& error)
    {
        m_error = error;
        return false;
    }

    bool Kept(int id)
    {
        Node& node = m_nodes[id];
        node.strictBytes = node.orderedBytes = m_view(node.bytes);
        node.strictNames = node.names;
        return true;
    }

    // A new file or folder, number its number on the disk from now on.
    int Made(bool folder, const std::string& number)
    {
        m_nodes.push_back(Node{});
        m_nodes.back().folder = folder;
        m_nodes.back().strictBytes = m_nodes.back().orderedBytes = m_view("");
        m_history[number].emplace_back(m_line, int(m_nodes.size() - 1));
        return m_byNumber[number] = int(m_nodes.size() - 1);
    }

    Node* File(const std::string& number)
    {
        const auto at = m_byNumber.find(number);
        // The pointer holds until the next Made, which may move the nodes as the vector grows.
        if (at != m_byNumber.end() && !m_nodes[at->second].folder) return &m_nodes[at->second];
        Fail("no file numbered " + number);
        return nullptr;
    }

    std::string Data(const std::string& at, const std::string& size)
    {
        const size_t from = Count(at), count = Count(size);
        if (from + count > m_data.size()) {
            Fail("bytes past the end of the record's data");
            return "";
        }
        return m_data.substr(from, count);
    }

    // The folder holding path, and its last name.
    int Parent(const std::string& path, std::string& leaf)
    {
        // "/a/b/c" gives the leaf "c" and a walk through a and b; for "/c" the walk is empty and
        // the parent is the root.
        const size_t slash = path.rfind('/');
        leaf = path.substr(slash + 1);
        int at = m_root;
        if (at < 0) {
            Fail("a change before the disk's root: " + path);
            return -1;
        }
        std::istringstream parts(path.substr(0, slash));
        for (std::string part; std::getline(parts, part, '/');) {
            if (part.empty()) continue;
            // Paths in the record are looked up in the names as made, since the changes were made
            // on the running system, not on a disk after a cut.
            const auto found = m_nodes[at].names.find(part);
            if (found == m_nodes[at].names.end() || !m_nodes[found->second].folder) {
                Fail("no folder for " + path);
                return -1;
            }
            at = found->second;
        }
        return at;
    }

    int Find(const std::string& path)
    {
        std::string leaf;
        const int parent = Parent(path, leaf);
        if (parent < 0) return -1;
        const auto found = m_nodes[parent].names.find(leaf);
        return found == m_nodes[parent].names.end() ? -1 : found->second;
    }

    bool Name(const std::string& path, int id)
    {
        std::string leaf;
        const int parent = Parent(path, leaf);
        if (parent < 0) return false;
        m_nodes[parent].names[leaf] = id;
        return true;
    }

    int Unname(const std::string& path)
    {
        const int id = Find(path);
        if (id < 0) {
            // Find may already have said that a folder on the path is missing; that message tells
            // more and is kept.
            if (m_error.empty()) Fail("no name " + path);
            return -1;
        }
        std::string leaf;
        m_nodes[Parent(path, leaf)].names.erase(leaf);
        return id;
    }

    // Held by reference, so the data and the view must outlive the disk.
    const std::string& m_data;
    const std::function<std::string(const std::string&)>& m_view;
    std::vector<std::string> m_area;
    std::vector<Node> m_nodes;
    std::map<std::string, int> m_byNumber;
    std::map<std::string, std::vector<std::pair<size_t, int>>> m_history;  // each number's files, by the line they came
    size_t m_line = 0;
    int m_root = -1;
    std::string m_error;
};

std::string WholeFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Gathers what the replay logs and warns, as the sinks set in After capture nothing. It is used
// under that function's lock.
std::string s_said;

// The runner's next start on the disk a cut leaves, where that holds a log
// of the journal to follow: the disk made in a folder of its own (each file
// once, its other names as links), each identity a log names made that of
// the file it names there, and the runner's replay run on it. Each disk so
// made once.
class NextStart {
public:
    // The slashes on both sides make IsLog match below this folder alone: for "j", "/j/x" but not
    // "/j2/x".
    NextStart(const std::string& area, const std::string& journal) : m_area(area), m_journal("/" + journal + "/") {}

    SaveAreaState After(const Disk& disk, Disk::Model model, const SaveAreaState& state, std::string& said)
    {
        const std::map<std::string, Disk::Entry> tree = disk.Tree(model);
        if (!FindsALog(tree)) return state;
        // The log's sinks and writer are the process's: one replay at a time, whatever thread asks.
        static std::mutex one;
        const std::lock_guard<std::mutex> hold(one);
        // Many cuts leave the same disk, for instance a strict one after writes that were not
        // synced. The key holds each path with its node and bytes, so that two names of one file
        // differ from two equal files.
        std::string key;
        for (const auto& [path, entry] : tree)
            key += path + "\t" + std::to_string(entry.node) + "\t" + std::to_string(entry.folder) + "\t" + entry.bytes + "\n";
        const auto done = m_done.find(key);
        if (done != m_done.end()) {
            said += done->second.second;
            return done->second.first;
        }
        // Each disk made adds one entry to m_done, so its size gives a name not used before.
        const std::string root = m_dir / std::to_string(m_done.size());
        std::filesystem::create_directory(root);
        std::map<int, std::string> made;
        // The map is sorted by path, so "/a" is made before "/a/b" needs it.
        for (const auto& [path, entry] : tree) {
            if (entry.folder) {
                std::filesystem::create_directory(root + path);
                // Folders cannot be hard-linked, so one that a strict disk names twice is made
                // twice; emplace keeps the first path as the one its identity is taken from.
                made.emplace(entry.node, root + path);
            } else if (made.count(entry.node)) {
                std::filesystem::create_hard_link(made[entry.node], root + path);
            } else {
                std::ofstream(root + path, std::ios::binary) << entry.bytes;
                made[entry.node] = root + path;
            }
        }
        // This waits until the whole tree exists: a log may name files whose paths sort after its
        // own, and their identities are read from the files made.
        for (const auto& [path, entry] : tree)
            if (IsLog(path)) Rewrite(disk, root, root + path, entry, made);
        s_said.clear();
        Host_SetWarningSink([](const char* text) { s_said += text; });
        Host_SetLogSink([](const char* text) { s_said += text; });
        HostSafeFileReplay_Folder((root + m_journal).c_str(), (root + "/" + m_area).c_str(), "");
        // The console's sinks are set by name, so a caller with sinks of its own has to set them
        // again after a replay.
        Host_SetWarningSink(Console_HostWarn);
        Host_SetLogSink(Console_HostLog);
        const SaveAreaState after = SaveArea_Read(root + "/" + m_area);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
        m_done[key] = {after, s_said};
        said += s_said;
        return after;
    }

private:
    bool IsLog(const std::string& path) const
    {
        const auto ends = [&](const std::string& end) {
            return path.size() > end.size() && path.compare(path.size() - end.size(), end.size(), end) == 0;
        };
        return path.rfind(m_journal, 0) == 0 && (ends(kHostSafeFileBatchLog) || ends(kHostSafeFileEndLog));
    }

    bool FindsALog(const std::map<std::string, Disk::Entry>& tree) const
    {
        for (const auto& [path, entry] : tree) {
            HostSafeFileLog log;
            const auto* bytes = reinterpret_cast<const uint8_t*>(entry.bytes.data());
            // A log that cannot be read, such as one whose bytes were not yet stored, does not
            // call for a replay, nor does a retired one.
            if (IsLog(path) && HostSafeFileLog_Read(bytes, entry.bytes.size(), log) && !log.retired) return true;
        }
        return false;
    }

    // The log at path written again for the disk made: its folders there,
    // and each file it names by what identifies it there (one no longer on
    // the disk by what identifies nothing).
    void Rewrite(const Disk& disk, const std::string& root, const std::string& path, const Disk::Entry& entry,
                 const std::map<int, std::string>& made) const
    {
        HostSafeFileLog log;
        if (!HostSafeFileLog_Read(reinterpret_cast<const uint8_t*>(entry.bytes.data()), entry.bytes.size(), log)) return;
        const auto identity = [&](const HostSafeFileIdentity& named) {
            // Inode 0 stands for no file and is passed on as it is.
            if (named.inode == 0) return named;
            // The number is looked up as of the log's last write, because a later file may have
            // been given the same inode.
            const auto at = made.find(disk.NodeAt(named.inode, disk.NodeOf(entry.node).written));
            struct stat st {};
            // The complement keeps a lost file's inode from becoming 0, which would read as no
            // file named.
            if (at == made.end() || lstat(at->second.c_str(), &st) != 0) return HostSafeFileIdentity{0, ~named.inode, 0, 0};
            // A folder goes by device and inode alone, as its time changes with the names made in
            // it.
            if (S_ISDIR(st.st_mode)) return HostSafeFileIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino), 0, 0};
            // The time is in nanoseconds: 2 s and 5 ns give 2000000005.
            return HostSafeFileIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino), uint64_t(st.st_size),
                                        int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
        };
        // Truncating in place keeps the log's inode and its other names; the old records are
        // already in memory.
        const int fd = open(path.c_str(), O_RDWR | O_TRUNC | O_CLOEXEC);
        // Shared by all calls, which the lock in After lets through one at a time.
        static HostSafeFileLogWriter writer;
        HostSafeFileLog_Begin(writer, fd, (root + "/" + m_area).c_str(), "");
        for (HostSafeFileRecord record : log.records) {
            record.file = identity(record.file);
            record.prior = identity(record.prior);
            HostSafeFileLog_Add(writer, record);
        }
        HostSafeFileLog_End(writer, log.sequence);
        // A retired log is written again too when another log calls for the replay, and must stay
        // retired.
        if (log.retired) HostSafeFileLog_Retire(fd);
        close(fd);
    }

    std::string m_area, m_journal;
    TempFolder m_dir;
    std::map<std::string, std::pair<SaveAreaState, std::string>> m_done;
};

}  // namespace

PowerCutReplay PowerCuts_Replay(const std::string& record, const std::string& area, const std::string& journal,
                                const std::function<std::string(const std::string&)>& view)
{
    PowerCutReplay replay;
    // Declared before disk, which keeps a reference to it.
    const std::string data = WholeFile(record + ".data");
    Disk disk(data, area, view);
    NextStart next(area, journal);
    std::istringstream lines(WholeFile(record));
    bool changing = false;
    const auto cut = [&](const std::string& after) {
        PowerCut state{after, disk.State(Disk::Model::Strict), disk.State(Disk::Model::Ordered), ""};
        if (!journal.empty()) {
            // The state taken from the model is replaced by the one after the next start; the
            // texts of both replays are joined in said.
            state.strict = next.After(disk, Disk::Model::Strict, state.strict, state.said);
            state.ordered = next.After(disk, Disk::Model::Ordered, state.ordered, state.said);
        }
        replay.cuts.push_back(state);
    };
    for (std::string line; std::getline(lines, line);) {
        // The dir and file lines at the top list what the disk already held. The first line of
        // another kind ends the listing: all of it counts as stored, and a cut with an empty name
        // is taken before that change is applied. Three changes thus give four cuts.
        const bool held = line.rfind("dir\t", 0) == 0 || line.rfind("file\t", 0) == 0;
        if (!held && !changing) {
            disk.KeepAll();
            cut("");
            changing = true;
        }
        // Both are checked, since a bad number or a range past the data sets the error without
        // making Apply return false. The cuts taken so far stay in the result.
        if (!disk.Apply(line) || !disk.Error().empty()) {
            replay.error = disk.Error();
            return replay;
        }
        if (changing) cut(line);
    }
    if (!disk.HasRoot()) {
        replay.error = "no record of the disk's root";
        return replay;
    }
    // A record without changes still gives one cut, that of the disk as found.
    if (!changing) {
        disk.KeepAll();
        cut("");
    }
    replay.made = disk.State(Disk::Model::Made);
    return replay;
}
