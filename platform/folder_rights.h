// Folders that only administrators may change.
#pragma once

#include <string>

// Creates `folder` (its parent must exist) with a protected DACL that inherits nothing from the
// parent: full control for Administrators and SYSTEM, read and execute for Users, each passed
// on to everything created inside. The rights are part of the creation, so the folder never
// exists with its parent's rights, which outside Program Files let any user replace files.
// False when the folder exists already or cannot be made (nothing changed), or when it was made
// but its rights could not be set.
bool CreateProtectedFolder(const std::string& folder);
