// okris-cli run as a script runs it, in a folder of the test's own.
#pragma once

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/capture_test_support.h"

namespace okris::test_support {

struct CliRun {
    int exit_status = -1;
    std::string out, err;
};

inline std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// `program` in OKRIS_BIN_DIR with `args`, from `folder`, in the C locale.
inline CliRun RunProgram(const TempFolder& folder, const std::string& program,
                         const std::vector<std::string>& args) {
    std::string command = "cd " + Quoted(folder.path().string()) +
                          " && env -u LC_ALL -u LC_NUMERIC -u LANG LC_ALL=C " +
                          Quoted(std::string(OKRIS_BIN_DIR "/") + program);
    for (const std::string& a : args) command += " " + Quoted(a);
    command += " >" + Quoted(folder / ".stdout") + " 2>" + Quoted(folder / ".stderr");
    const int status = std::system(command.c_str());
    CliRun run;
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFile(folder / ".stdout");
    run.err = ReadFile(folder / ".stderr");
    std::filesystem::remove(folder / ".stdout");
    std::filesystem::remove(folder / ".stderr");
    return run;
}

// The table's lines without their first column, the reception time.
inline std::vector<std::string> RowsWithoutTime(const std::string& table) {
    std::vector<std::string> rows;
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);)
        rows.push_back(line.substr(std::min(line.find(';'), line.size())));
    return rows;
}

}  // namespace okris::test_support
