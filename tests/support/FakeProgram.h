#pragma once
// Stand-ins for the desktop's programs (xdg-open, xdg-email, ...): a script
// that writes its name and arguments, NUL-separated, to a record file and
// ends with the status found in "<record>.status" (0 without that file), so
// a test sees exactly the arguments a program got and can make it fail.

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

inline void writeRecorder(const std::string& path, const std::string& record)
{
    std::ofstream out(path);
    out << "#!/bin/sh\n"
        << "{ printf '%s\\0' \"$(basename \"$0\")\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } > '" << record
        << ".tmp'\nmv '" << record << ".tmp' '" << record << "'\n"
        << "[ -f '" << record << ".status' ] && exit \"$(cat '" << record << ".status')\"\nexit 0\n";
    out.close();
    ::chmod(path.c_str(), 0755);
}

// The next run of the recorder ends with this status.
inline void setRecorderStatus(const std::string& record, int status)
{
    std::ofstream(record + ".status") << status << "\n";
}

// The program and arguments of the last run; empty when there is no record.
inline std::vector<std::string> readRecord(const std::string& record)
{
    std::ifstream in(record, std::ios::binary);
    if (!in)
        return {};
    std::stringstream s;
    s << in.rdbuf();
    const std::string all = s.str();
    std::vector<std::string> out;
    for (size_t start = 0; start < all.size();) {
        const size_t end = all.find('\0', start);
        out.push_back(all.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out;
}

} // namespace testsupport
