// Reading and writing ".saf" archive headers.
#include "files/archive.h"

#include "files/folder_walk.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace
{

// Only runs of slashes shrink: "a///b" becomes "a/b", while a single leading or trailing slash
// stays.
std::string collapse_slashes(const char *text)
{
    std::string out;
    for (; *text; ++text) {
        if (*text == '/' && !out.empty() && out.back() == '/')
            continue;
        out += *text;
    }
    return out;
}

} // namespace

bool archive_read_header(FILE *file, std::vector<ArchiveMember> *members, size_t max_members)
{
    members->clear();
    char line[1024];
    int64_t header_length = 0;
    while (fgets(line, sizeof line, file)) {
        size_t len = strlen(line);
        // Counted before the newline is cut off, so that at the end line the total is the offset
        // of the first member's bytes.
        header_length += (int64_t)len;
        // No newline means the line overflowed the buffer or the stream ended inside it; both
        // reject the header.
        if (len == 0 || line[len - 1] != '\n')
            break;
        line[len - 1] = '\0';
        char *end;
        // strtoll sets errno on overflow but never clears it, so a stale ERANGE would reject a
        // good line.
        errno = 0;
        long long size = strtoll(line, &end, 10);
        // The first-character test refuses leading blanks, which strtoll would skip. A lone "-"
        // has no digits, so the end line also lands here.
        if (end == line || !(isdigit((unsigned char)line[0]) || line[0] == '+' || line[0] == '-')) {
            if (strcmp(line, "-") != 0)
                break;
            // End line: members follow the header back to back.
            int64_t offset = header_length;
            // For "3 a", "5 b" and "-" the header is 4 + 4 + 2 = 10 bytes, so the members start at
            // 10 and 13.
            for (ArchiveMember &m : *members) {
                if (offset > INT32_MAX)
                    goto reject;
                m.offset = (int32_t)offset;
                offset += m.size;
            }
            return true;
        }
        // A negative or oversized count cannot describe real bytes.
        if (errno == ERANGE || size < 0 || size > INT32_MAX || *end == '\0' || members->size() >= max_members)
            break;
        // The offset stays 0 until the end line, because the header length is not known before
        // then.
        members->push_back({collapse_slashes(end + 1), 0, (int32_t)size});
    }
reject:
    members->clear();
    return false;
}

bool archive_pack_folder(const std::string &folder, const std::string &archive_path, std::string *error)
{
    std::string root = folder;
    // With "data/" cut to "data", dropping root.size() + 1 characters turns "data/x/y" into "x/y".
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    std::vector<std::string> names;
    bool readable =
        walk_files(root, [&](const std::string &path, int64_t) { names.push_back(path.substr(root.size() + 1)); });
    if (!readable) {
        *error = "can't read folder '" + folder + "'";
        return false;
    }
    std::sort(names.begin(), names.end());

    std::string header;
    std::vector<std::string> contents;
    for (const std::string &name : names) {
        std::string path = root + "/" + name;
        FILE *in = fopen(path.c_str(), "rb");
        if (!in) {
            *error = "can't read '" + path + "'";
            return false;
        }
        std::string data;
        char block[65536];
        size_t got;
        while ((got = fread(block, 1, sizeof block, in)) > 0)
            data.append(block, got);
        // fread returns 0 at end of file and on error alike; ferror tells them apart and must run
        // before fclose.
        bool failed = ferror(in) != 0;
        fclose(in);
        std::string line = std::to_string(data.size()) + " " + name + "\n";
        // The 1023 bytes include the newline and, with the terminating null, just fill the
        // reader's 1024-byte buffer.
        if (failed || data.size() > INT32_MAX || line.size() > 1023 || name.find('\n') != std::string::npos) {
            *error = "can't store '" + path + "' in an archive";
            return false;
        }
        header += line;
        contents.push_back(std::move(data));
    }
    header += "-\n";

    // Writing beside the target and renaming at the end keeps a partial archive from appearing
    // under the final name.
    std::string temp = archive_path + ".tmp";
    FILE *out = fopen(temp.c_str(), "wb");
    if (!out) {
        *error = "can't write '" + temp + "'";
        return false;
    }
    bool ok = fwrite(header.data(), 1, header.size(), out) == header.size();
    for (const std::string &data : contents)
        ok = ok && fwrite(data.data(), 1, data.size(), out) == data.size();
    // fclose comes first so it runs even after a failed write, and it can report errors from
    // flushing buffered data.
    ok = (fclose(out) == 0) && ok;
    if (!ok || rename(temp.c_str(), archive_path.c_str()) != 0) {
        remove(temp.c_str());
        *error = "can't write '" + archive_path + "'";
        return false;
    }
    return true;
}
