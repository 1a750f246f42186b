// Bringing a game set up to date from the update servers: the manifest interpreter bound to the
// fetcher, the pack unpacker, the state files and the report channel.
#pragma once

#include <string>

#include "update/interpreter.h"

// One pass over the manifest manifestName + ".cfg" fetched from primaryBaseUrl (or
// secondaryBaseUrl once the process uses the secondary server) into destFolder, which ends in a
// separator. The starter's files are named from starterName ("rudedav-e"). Returns a PassResult or the
// code of a failed line (interpreter.h); kPassUnreadable also when the pass ran out of memory,
// which leaves manifest and history as they were. Reports "ena:" values with WM_STARTER_ENA;
// the fetcher reports transfers. Update worker thread only.
int UpdateGameSet(const std::string& destFolder, const std::string& primaryBaseUrl, const std::string& secondaryBaseUrl,
                  const std::string& manifestName, int reportTag, int gateThreshold, const std::string& extensions,
                  const std::string& starterName);

// The launcher launcherName (relative to the base URLs, "rudedav-e/rudedav-e.exe") downloaded to
// localPath, for the install job when it cannot copy itself. With a public key set
// (UpdatePublicKey) the download counts only when it matches the launcher line of the signed top
// manifest manifestName + ".cfg"; see FetchLauncherWith (a LauncherResult or the FetchResult of a
// failed download). Worker thread.
int FetchLauncher(const std::string& localPath, const std::string& launcherName, const std::string& manifestName);
