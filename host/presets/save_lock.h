// One save into an INI file at a time. A save reads the file, lets the
// plug-in add its section to a copy and puts the copy in the file's place;
// two saves that overlap would each put back the file as they read it and
// lose the other's section. The file itself is no place for a lock, since
// it is replaced by another file (and may not exist yet); the directory it
// lies in (with symbolic links followed) stays, so every save of the file,
// by any process, waits on a lock there. Locks of this kind are advisory:
// other programs that change the file take no part.
#pragma once

#include <string>

#include "host/files/unique_fd.h"

namespace sorvanta::host {

class SaveLock {
public:
    // Waits until no other save into `path`'s directory holds the lock.
    // Throws HostError naming the directory when it cannot be locked.
    explicit SaveLock(const std::string& path);

private:
    UniqueFd directory_;  // closing it releases the lock
};

} // namespace sorvanta::host
