// SPDX-License-Identifier: EUPL-1.2
// Builds a question database from an SQL text: make-db IN.sql OUT.db
// The database is written under a temporary name and renamed at the end, so a failed
// run never leaves a half-built file behind.
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

bool build(const std::string& sql, const fs::path& target) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(target.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        std::fprintf(stderr, "make-db: cannot create %s: %s\n", target.c_str(), sqlite3_errmsg(db));
        sqlite3_close(db);
        return false;
    }
    char* error = nullptr;
    const std::string script = "BEGIN;\n" + sql + "\nCOMMIT;\n";
    const bool ok = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &error) == SQLITE_OK;
    if (!ok) {
        std::fprintf(stderr, "make-db: %s\n", error ? error : "unknown SQLite error");
        sqlite3_free(error);
    }
    return sqlite3_close(db) == SQLITE_OK && ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-db IN.sql OUT.db\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "make-db: cannot read %s\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();

    const fs::path target = argv[2];
    fs::path temp = target;
    temp += ".tmp";
    std::error_code ec;
    fs::remove(temp, ec);
    if (!build(text.str(), temp)) {
        fs::remove(temp, ec);
        return 1;
    }
    fs::rename(temp, target, ec);
    if (ec) {
        std::fprintf(stderr, "make-db: cannot rename to %s: %s\n", target.c_str(), ec.message().c_str());
        fs::remove(temp, ec);
        return 1;
    }
    return 0;
}
