// Writing the product's entry in Windows' list of installed programs.
#pragma once

#include "install/install_layout.h"

// Writes the entry of the installation `layout` under HKEY_LOCAL_MACHINE\kAppsEntryKey, over the
// values of an earlier one. True when every value is written; otherwise false, each failed step
// traced with its error code (values written before it stay). Any thread.
bool RegisterAppsEntry(const InstallLayout& layout);
