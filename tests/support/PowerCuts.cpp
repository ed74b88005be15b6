#include "support/PowerCuts.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

namespace {

// A file or folder of the disk: as made, and as each model keeps it.
struct Node {
    bool folder = false;
    std::string bytes;                      // a file's, as made
    std::string strictBytes, orderedBytes;  // as view gives them
    std::map<std::string, int> names;       // a folder's, as made
    std::map<std::string, int> strictNames;
};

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
        if (op == "write") {
            if (!need(5)) return false;
            Node* node = File(f[1]);
            if (!node) return false;
            const size_t offset = Count(f[2]);
            const std::string bytes = Data(f[4], f[3]);
            if (node->bytes.size() < offset + bytes.size()) node->bytes.resize(offset + bytes.size());
            node->bytes.replace(offset, bytes.size(), bytes);
            return true;
        }
        if (op == "truncate") {
            if (!need(3)) return false;
            Node* node = File(f[1]);
            if (node) node->bytes.resize(Count(f[2]));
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
            if (Count(f[1]) & ~size_t(1)) return Fail("a rename other than one that may or may not replace: " + line);
            const int over = Find(f[3]);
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
            if (node) node->strictBytes = node->orderedBytes = m_view(node->bytes);
            return node != nullptr;
        }
        if (op == "fsyncdir") {
            if (!need(2)) return false;
            const auto at = m_byNumber.find(f[1]);
            if (at == m_byNumber.end() || !m_nodes[at->second].folder) return Fail("no folder " + f[1] + ": " + line);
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

    enum class Model { Strict, Ordered, Made };
    SaveAreaState State(Model model) const
    {
        SaveAreaState state;
        int at = m_root;
        if (at < 0) return state;
        for (const std::string& part : m_area) {
            const auto& names = Names(at, model);
            const auto found = names.find(part);
            if (found == names.end() || !m_nodes[found->second].folder) return state;
            at = found->second;
        }
        std::set<int> seen;
        Add(state, at, "", model, seen);
        FinishRename(state, at, model);
        return state;
    }

    const std::string& Error() const { return m_error; }
    bool HasRoot() const { return m_root >= 0; }

private:
    const std::map<std::string, int>& Names(int id, Model model) const
    {
        return model == Model::Strict ? m_nodes[id].strictNames : m_nodes[id].names;
    }

    // The next start finishes a rename between two folders that a cut left
    // at both names: the record written before it (in the area's root: a
    // mark, then the source and the target, each ended by a zero byte) names both, and
    // where both reach one file, the source's name goes.
    void FinishRename(SaveAreaState& state, int area, Model model) const
    {
        const auto& names = Names(area, model);
        const auto record = names.find(".rename.qssave");
        if (record == names.end() || m_nodes[record->second].folder) return;
        const Node& node = m_nodes[record->second];
        std::string bytes = model == Model::Strict    ? node.strictBytes
                                  : model == Model::Ordered ? node.orderedBytes
                                                            : m_view(node.bytes);
        constexpr char kMark[] = "qs-rename\n";
        if (bytes.rfind(kMark, 0) != 0) return;
        bytes.erase(0, sizeof kMark - 1);
        const size_t end = bytes.find('\0');
        if (end == 0 || end == std::string::npos || bytes.find('\0', end + 1) != bytes.size() - 1) return;
        const std::string source = bytes.substr(0, end), target = bytes.substr(end + 1, bytes.size() - end - 2);
        const int id = Below(area, source, model);
        if (!target.empty() && id >= 0 && !m_nodes[id].folder && id == Below(area, target, model)) state.erase(source);
    }

    // What path below the folder numbered at names under the model, or -1.
    int Below(int at, const std::string& path, Model model) const
    {
        std::istringstream parts(path);
        for (std::string part; at >= 0 && std::getline(parts, part, '/');) {
            const auto& names = Names(at, model);
            const auto found = names.find(part);
            at = found == names.end() ? -1 : found->second;
        }
        return at;
    }

    // A folder's names and below, once each: the folders a strict disk keeps may name each other.
    void Add(SaveAreaState& state, int id, const std::string& path, Model model, std::set<int>& seen) const
    {
        if (!seen.insert(id).second) return;
        for (const auto& [name, inner] : Names(id, model)) {
            if (SaveArea_Hidden(name)) continue;
            const Node& node = m_nodes[inner];
            const std::string innerPath = path + name;
            if (node.folder) {
                state[innerPath] = kSaveAreaFolder;
                Add(state, inner, innerPath + "/", model, seen);
            } else {
                state[innerPath] = model == Model::Strict    ? node.strictBytes
                                   : model == Model::Ordered ? node.orderedBytes
                                                             : m_view(node.bytes);
            }
        }
    }

    // A field's number; one that is not fails the record (and counts as 0).
    size_t Count(const std::string& field)
    {
        char* end = nullptr;
        const unsigned long long number = std::strtoull(field.c_str(), &end, 10);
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
        return m_byNumber[number] = int(m_nodes.size() - 1);
    }

    Node* File(const std::string& number)
    {
        const auto at = m_byNumber.find(number);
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
            if (m_error.empty()) Fail("no name " + path);
            return -1;
        }
        std::string leaf;
        m_nodes[Parent(path, leaf)].names.erase(leaf);
        return id;
    }

    const std::string& m_data;
    const std::function<std::string(const std::string&)>& m_view;
    std::vector<std::string> m_area;
    std::vector<Node> m_nodes;
    std::map<std::string, int> m_byNumber;
    int m_root = -1;
    std::string m_error;
};

std::string WholeFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace

PowerCutReplay PowerCuts_Replay(const std::string& record, const std::string& area,
                                const std::function<std::string(const std::string&)>& view)
{
    PowerCutReplay replay;
    const std::string data = WholeFile(record + ".data");
    Disk disk(data, area, view);
    std::istringstream lines(WholeFile(record));
    bool changing = false;
    const auto cut = [&](const std::string& after) {
        replay.cuts.push_back({after, disk.State(Disk::Model::Strict), disk.State(Disk::Model::Ordered)});
    };
    for (std::string line; std::getline(lines, line);) {
        const bool held = line.rfind("dir\t", 0) == 0 || line.rfind("file\t", 0) == 0;
        if (!held && !changing) {
            disk.KeepAll();
            cut("");
            changing = true;
        }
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
    if (!changing) {
        disk.KeepAll();
        cut("");
    }
    replay.made = disk.State(Disk::Model::Made);
    return replay;
}
