/*
 * Walks the game folder depth-first with stat, so symbolic links are followed, converts each
 * relative UTF-8 name to CP1250, and keeps the regular files whose names NameProblem accepts, each
 * with a FileStamp. Each refusal becomes one "<relative>: <why>" problem and the walk continues
 * with the siblings. CScanner keeps the folders on the current path to break link cycles, and
 * ScanGameFolder sorts the collected files by CP1250 name once the walk ends.
 */
#include "publish/source_tree.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include "publish/cp1250.h"
#include "publish/file_io.h"
#include "publish/name_rules.h"

namespace {

// Times become nanoseconds since the epoch, e.g. 1 s and 500 ns give 1000000500.
FileStamp ToStamp(const struct stat& info) {
    FileStamp stamp;
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    stamp.mtimeNs = std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.ctimeNs = std::int64_t(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    return stamp;
}

class CScanner {
public:
    CScanner(std::vector<SourceFile>& files, std::vector<std::string>& problems)
        : m_files(files), m_problems(problems) {}

    // relative is "" for the game folder itself, else "a/b/" (ends in "/").
    void Folder(const std::string& path, const std::string& relative, const struct stat& info) {
        // A symbolic link back up the tree would make the walk endless.
        const auto id = std::make_pair(info.st_dev, info.st_ino);
        // Only folders on the current path count, so a folder reached through two sibling links is
        // walked twice, but never inside itself.
        if (!m_onPath.insert(id).second) {
            Problem(relative, "is a link back to a folder above it");
            return;
        }
        std::vector<std::string> children;
        std::string error;
        if (!ListFolder(path, children, error)) Problem(relative, error);
        for (const std::string& child : children) Child(path + "/" + child, relative + child);
        // Erased on the way out, so a sibling path can reach the same folder again without being
        // taken for a loop.
        m_onPath.erase(id);
    }

private:
    void Problem(const std::string& relative, const std::string& why) {
        m_problems.push_back((relative.empty() ? std::string(".") : relative) + ": " + why);
    }

    void Child(const std::string& path, const std::string& relative) {
        std::string name, problem;
        // The whole relative path is converted, so name carries the CP1250 form of every folder
        // too.
        if (!Utf8ToCp1250(relative, name, problem)) {
            Problem(relative, "name " + problem);
            return;
        }
        struct stat info;
        // stat follows links, so a dangling link fails here.
        if (stat(path.c_str(), &info) != 0) {
            Problem(relative, std::string("cannot be read: ") + std::strerror(errno));
            return;
        }
        // For a top-level entry rfind gives npos, and npos + 1 is 0, so step is the whole name.
        const std::string step = name.substr(name.rfind('/') + 1);
        if (S_ISDIR(info.st_mode)) {
            // Refused once for the folder, not once for every file below it.
            problem = NameProblem(step);
            if (!problem.empty()) {
                Problem(relative + "/", "name " + problem);
                return;
            }
            Folder(path, relative + "/", info);
        } else if (S_ISREG(info.st_mode)) {
            // A file's whole name is checked, a folder's last step only.
            problem = NameProblem(name);
            if (!problem.empty()) {
                Problem(relative, "name " + problem);
                return;
            }
            m_files.push_back({path, relative, name, ToStamp(info)});
        } else {
            Problem(relative, "is neither a file nor a folder");
        }
    }

    std::vector<SourceFile>& m_files;
    std::vector<std::string>& m_problems;
    std::set<std::pair<dev_t, ino_t>> m_onPath;
};

}  // namespace

std::vector<SourceFile> ScanGameFolder(const std::string& gameFolder, std::vector<std::string>& problems) {
    std::vector<SourceFile> files;
    struct stat info;
    if (stat(gameFolder.c_str(), &info) != 0) {
        problems.push_back(gameFolder + ": cannot be read: " + std::strerror(errno));
        return files;
    }
    if (!S_ISDIR(info.st_mode)) {
        problems.push_back(gameFolder + ": is not a folder");
        return files;
    }
    CScanner scanner(files, problems);
    scanner.Folder(gameFolder, "", info);
    // Walk order is UTF-8 order; everything downstream sorts by the bytes players see.
    std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) { return a.name < b.name; });
    return files;
}

bool StampOf(const std::string& path, FileStamp& stamp) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return false;
    stamp = ToStamp(info);
    return true;
}
