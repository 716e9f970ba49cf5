// SPDX-License-Identifier: EUPL-1.2
// The tool's exit codes, as docs/JET.md and its --help list them.
#pragma once

namespace wortava::importmdb {

enum Exit : int {
    Ok = 0,
    Usage = 1,
    SourceUnreadable = 2,
    NotAccess = 3,
    Damaged = 4,
    MissingContent = 5,
    TargetExists = 6,
    CannotWrite = 7,
    Locked = 8,
    LimitReached = 9,
};

inline constexpr const char* kTool = "wortava-import-mdb";

} // namespace wortava::importmdb
