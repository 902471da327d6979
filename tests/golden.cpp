// SPDX-License-Identifier: MIT
// Runs one transcript case: feeds CASE.in to the program and compares its
// output with CASE.out byte for byte and its exit status with CASE.status
// (0 where that file is missing). Nothing may appear on standard error.
//
// With DEGREESWAPPER_UPDATE_CASES=1 in the environment, the expected files
// are rewritten from what the program does, for after a deliberate change.

#include "child.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

static std::string read_file(std::filesystem::path const& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

static void write_file(std::filesystem::path const& path, std::string const& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

int main(int argc, char** argv)
{
    if (argc < 3 || !take_program_command(argc - 1, argv + 1)) {
        std::cerr << "usage: golden CASE [--slowdown=N] [RUNNER...] PROGRAM\n";
        return 2;
    }
    std::filesystem::path base = argv[1];
    auto with_extension = [&](char const* extension) { return std::filesystem::path(base.string() + extension); };

    ChildResult result = run_child({ .input = read_file(with_extension(".in")) });
    if (result.timed_out) {
        std::cerr << "the program did not finish in time\n";
        return 1;
    }

    char const* update = std::getenv("DEGREESWAPPER_UPDATE_CASES");
    if (update && std::string(update) == "1") {
        write_file(with_extension(".out"), result.out);
        if (result.status == 0)
            std::filesystem::remove(with_extension(".status"));
        else
            write_file(with_extension(".status"), std::to_string(result.status) + "\n");
        std::cerr << "updated " << base.filename().string() << "\n";
        return 0;
    }

    bool passed = true;
    std::string expected = read_file(with_extension(".out"));
    if (result.out != expected) {
        std::cerr << difference(expected, result.out) << "\n";
        passed = false;
    }
    int expected_status = 0;
    if (std::filesystem::exists(with_extension(".status")))
        expected_status = std::stoi(read_file(with_extension(".status")));
    if (result.status != expected_status) {
        std::cerr << "exit status " << result.status << ", expected " << expected_status << "\n";
        passed = false;
    }
    if (!result.err.empty()) {
        std::cerr << "standard error is not empty: " << escape(result.err) << "\n";
        passed = false;
    }
    return passed ? 0 : 1;
}
